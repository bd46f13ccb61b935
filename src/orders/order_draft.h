#pragma once

#include "core/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class Table;
struct Context;
struct Regional;

// The order being composed, as the order screen holds it, kept in the data folder after each change
// (pedido_em_andamento.json) so that a program killed or a power cut mid-order loses nothing. The
// screen removes it once the order is saved or cancelled.
struct DraftItem {
    QString pro_id;
    QString descricao;
    QString tab_id;
    Money qtd;
    Money vlr;
    bool operator==(const DraftItem&) const = default;
};

struct OrderDraft {
    QString pedido;
    QString cli_id;
    QString cliente; // the client's name as the screen shows it
    QString pagamento;
    QString tabela;
    QString entrega; // the delivery date as typed
    // The instalment terms and the delivery fee as typed.
    std::array<QString, 8> parcelas;
    QString taxa_entrega;
    QString observacao;
    QList<DraftItem> itens;
    // When it was written; set by gravar_rascunho.
    QDateTime gravado_em;

    // No client and no item: nothing worth keeping.
    bool vazio() const { return cli_id.isEmpty() && itens.isEmpty(); }
    bool operator==(const OrderDraft&) const = default;
};

// The visible items of tblItemVenda, in order, without moving its current row.
QList<DraftItem> itens_rascunho(const Table& tblItemVenda);

// Writes the draft whole, forced to the disk, in place of the last one; stamps gravado_em. Raises
// FileError.
void gravar_rascunho(const Context& context, OrderDraft& draft);
// The draft left by an order not finished, nothing when there is none. Raises FileError naming the
// file when it cannot be read or is not a draft.
std::optional<OrderDraft> ler_rascunho(const Context& context);
// Raises FileError when the file exists and cannot be removed.
void apagar_rascunho(const Context& context);
// Moves a damaged draft out of the way (pedido_em_andamento.danificado.json, replacing an older one)
// and returns where it went. Raises FileError.
QString por_de_lado_rascunho(const Context& context);

// "Há um pedido não concluído de <cliente> com n itens (dd/mm/aaaa hh:mm). Recuperar?"
QString pergunta_rascunho(const OrderDraft& draft);

// Whether an order of this number was saved: its copy, or its request kept to be sent, is in the
// order history.
bool pedido_usado(const Context& context, const QString& pedido);
