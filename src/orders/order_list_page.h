#pragma once

#include "store/data_source.h"
#include "store/table.h"

#include <QWidget>

class DbGrid;
class TdmDados;
struct Context;
struct OrderKey;

// The salesperson's orders, newest first, as the order history holds them: number, day, client,
// total and whether each was sent. F4 or a double-click on a row opens a PDF copy of that order; F7
// composes it again on the order screen; F8 hands its PDF to the desktop's mail program.
class OrderListPage : public QWidget {
    Q_OBJECT

public:
    OrderListPage(const Context& context, TdmDados& dados, QWidget* parent = nullptr);
    ~OrderListPage() override;

    // Reads the order history again; the order that was selected stays selected when it is still
    // there.
    void recarregar();
    // Writes the PDF copy of the selected order and hands it to the desktop's viewer.
    void abrir_pdf();
    // The selected order again, on the order screen under a new number, at today's prices.
    void repetir();
    // The selected order's PDF attached to a message for the client, in the desktop's mail program;
    // when none can take it, its folder is shown, or its path told.
    void enviar_email();

private:
    // The key of the order on the selected row; there must be one.
    OrderKey selecionado() const;

    const Context& context_;
    TdmDados& dados_;
    // The rows the grid shows, rebuilt by every reload.
    Table tblPedidos;
    DataSource dsPedidos{tblPedidos};
    DbGrid* dbgPedidos = nullptr;
};
