/*
 * Declares OrderScreen, a test fixture for the order screen Tfrm_Cad_Pedidos. SetUp runs
 * OrderTest's setup and then fills a catalogue of three clients, two price tables, three products
 * and two table prices. The static helpers drive the screen the way a user does: typing with key
 * events, clicking tool buttons and grid rows, and choosing from lists that open modally. Helpers
 * that script server replies or clear messages, such as answer_a_save, choose_client_by_code and
 * compose_order, must run before the action that sends the requests.
 */
#pragma once

#include "modal.h"
#include "order_fixture.h"
#include "order_screen_driving.h"
#include "orders/frm_cad_pedidos.h"
#include "ui/db_grid.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <tuple>
#include <utility>

// The order screen over a small catalogue, answered by a scripted server.
class OrderScreen : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        fill_catalogue(dados);
    }

    // Prices are text as the server sends them, with the regional decimal separator.
    void fill_catalogue(TdmDados& d) const
    {
        const QChar sep = context.regional.decimal_separator;
        // Prices are written with ',' and switched to the regional separator, so with '.' the text
        // "25,90" is stored as "25.90".
        auto money = [sep](const char* text) { return QString::fromLatin1(text).replace(u',', sep); };
        struct Client {
            int id;
            QString razao, fantasia, pagamento;
            int parcelas[8];
            int tab_id;
        };
        // Each client has eight term slots and a table. Client 2 uses table 2 with terms 0, 30, 0,
        // 60, client 1 has no table, and client 3 uses table 1.
        for (const Client& c : {Client{1,
                                       QStringLiteral("Padaria Sao Joao Ltda"),
                                       QStringLiteral("PADARIA SAO JOAO"),
                                       QStringLiteral("PIX"),
                                       {28, 56, 0, 0, 0, 0, 0, 0},
                                       0},
                                Client{2,
                                       QStringLiteral("Comercial Central Ltda"),
                                       QStringLiteral("PADARIA CENTRAL"),
                                       QStringLiteral("A prazo especial"),
                                       {0, 30, 0, 60, 0, 0, 0, 0},
                                       2},
                                Client{3,
                                       QStringLiteral("Acougue Boi Bom ME"),
                                       QStringLiteral("ACOUGUE BOI BOM"),
                                       QStringLiteral("BOLETO"),
                                       {0, 0, 0, 0, 0, 0, 0, 0},
                                       1}}) {
            Table& t = d.tblCliente;
            t.append();
            t.set_integer(u"cli_id", c.id);
            t.set_text(u"cli_razao", c.razao);
            t.set_text(u"cli_fantasia", c.fantasia);
            t.set_text(u"cli_pagamento", c.pagamento);
            for (int i = 0; i < 8; ++i)
                t.set_integer(QString(QStringLiteral("cli_parcela") + QString::number(i + 1)), c.parcelas[i]);
            t.set_integer(u"tab_id", c.tab_id);
            t.post();
        }
        for (const auto& [id, name] :
             {std::pair{1, QStringLiteral("Varejo")}, std::pair{2, QStringLiteral("Atacado Sul")}}) {
            d.tblTabela.append();
            d.tblTabela.set_integer(u"tab_id", id);
            d.tblTabela.set_text(u"tab_descricao", name);
            d.tblTabela.post();
        }
        for (const auto& [id, name, price] :
             {std::tuple{10, "ARROZ 5KG", "25,90"}, std::tuple{20, "FEIJAO 1KG", "8,50"},
              std::tuple{30, "CAFE 500G", "15,00"}}) {
            d.tblProduto.append();
            d.tblProduto.set_integer(u"pro_id", id);
            d.tblProduto.set_text(u"pro_descricao", QString::fromLatin1(name));
            d.tblProduto.set_text(u"pro_vlr_venda", money(price));
            d.tblProduto.post();
        }
        // Only two table prices exist: rice at 24,00 in table 2 and beans at 9,00 in table 1.
        // Every other pair falls back to the product's own price.
        for (const auto& [tab, pro, price] : {std::tuple{2, 10, "24,00"}, std::tuple{1, 20, "9,00"}}) {
            d.tblTabProd.append();
            d.tblTabProd.set_integer(u"tab_id", tab);
            d.tblTabProd.set_integer(u"pro_id", pro);
            d.tblTabProd.set_text(u"tap_vlr_venda", money(price));
            d.tblTabProd.post();
        }
    }

    static void show_active(QWidget* screen)
    {
        screen->show();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    }
    static void click(QWidget* screen, const char* button)
    {
        QTest::mouseClick(child<QToolButton>(screen, QString::fromLatin1(button)), Qt::LeftButton);
    }
    static void type(QWidget* screen, const char* edit, const QString& text)
    {
        auto* e = child<QLineEdit>(screen, QString::fromLatin1(edit));
        // The field is cleared and the text typed as key clicks, so the screen reacts as it would
        // to typing.
        e->clear();
        e->setCursorPosition(0);
        QTest::keyClicks(e, text);
    }
    static QString text(QWidget* screen, const char* edit)
    {
        return child<QLineEdit>(screen, QString::fromLatin1(edit))->text();
    }
    static void click_row(QWidget* screen, const char* grid_name, int row)
    {
        auto* grid = child<DbGrid>(screen, QString::fromLatin1(grid_name));
        // Clicking the centre of column 1 selects the row.
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Searches a client by name and takes the given row of the list.
    void choose_client_by_name(QWidget* screen, const QString& name, int row)
    {
        type(screen, "edtCliente", name);
        // The watch has to exist before the click, because the list opens modally and blocks until
        // it closes. The watch ends when this function returns.
        const auto watch = when_modal(QStringLiteral("Tfrm_Lista_Clientes"), [row](QWidget* list) {
            click_row(list, "dbgLista", row);
            click(list, "btnFechar");
        });
        click(screen, "btnPesqClie");
    }
    // A code finds one client; the list still opens, Esc takes it, and the client has no mix.
    void choose_client_by_code(QWidget* screen, const QString& code)
    {
        reply(R"({"CHAVE_VENDEDOR":"47261"})");
        order_driving::choose_client(screen, code);
    }
    // Picks the product of a grid row and adds it with a quantity.
    static void add_product(QWidget* screen, int row, const QString& qtd)
    {
        // The first tab is made current so that the search grid dbgPesquisa is visible to be
        // clicked.
        child<QTabWidget>(screen, QStringLiteral("pgcProduto"))->setCurrentIndex(0);
        click_row(screen, "dbgPesquisa", row);
        type(screen, "edtQtd", qtd);
        click(screen, "edtAddProd");
    }
    // The item grid's rows, cells joined by '|'.
    static QStringList item_rows(QWidget* screen) { return grid_rows(screen, "dbgItemVenda"); }
    // A grid's rows as shown, cells joined by '|'.
    static QStringList grid_rows(QWidget* screen, const char* name)
    {
        const TableModel* model = child<DbGrid>(screen, QString::fromLatin1(name))->table_model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->display_text(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    QString said() const { return messages.said.join(u'\n'); }
    // A save that goes through: the three checks pass and the post is taken.
    void answer_a_save()
    {
        // One scripted reply for each entry in kPass, then an HTTP 200 with an empty result for
        // the post. All of them must be queued before btnGravar is clicked.
        for (const QByteArray& r : kPass)
            reply(r);
        server.answer(ScriptedServer::http(200, "{\"result\":[]}"));
    }
    // Order 10000 on the screen, shown and active, for client 1 with three of the second product.
    void compose_order(Tfrm_Cad_Pedidos& screen)
    {
        screen.set_pedido(10000);
        show_active(&screen);
        choose_client_by_code(&screen, QStringLiteral("1"));
        add_product(&screen, 1, QStringLiteral("3"));
        // Messages said while composing are cleared, so a test checks only what follows.
        messages.clear();
    }
};
