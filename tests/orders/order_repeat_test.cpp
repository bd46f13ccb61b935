/*
 * Checks F7 on the order list, which repeats a saved order on the order screen. OrderRepeatTest
 * first saves order 10000 for client 2 through the screen on its own day. It then moves today to
 * 16/12/2025, sets the next number to 10005, and shows the list page with its grid focused. Each
 * test changes the catalogue, scripts the server's mix reply, and either handles or refuses the
 * screen that F7 opens modally. It then checks the saved copy, the draft file and the stored order
 * number.
 */
#include "order_screen_fixture.h"
#include "orders/order_draft.h"
#include "orders/order_history.h"
#include "orders/order_list_page.h"
#include "settings/settings.h"

#include <QComboBox>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Order 10000 of client 2 (table ATACADO SUL), saved on 09/12/2025, then a week on the PEDIDOS page
// with the catalogue changed since.
class OrderRepeatTest : public OrderScreen {
protected:
    void SetUp() override
    {
        OrderScreen::SetUp();
        // The earlier order is saved before today is moved, so its copy is dated 09/12/2025, as
        // its file name asserts.
        save_earlier_order();
        context.today = [] { return QDate(2025, 12, 16); };
        // The stored value 10005 is the number the repeat must take; the tests expect 10006
        // afterwards only when the repeat is saved.
        Settings(context).write_integer(u"Pedido"_s, 10005);
        page.resize(700, 300);
        show_active(&page);
        page.recarregar();
        grid = child<DbGrid>(&page, u"dbgPedidos"_s);
        grid->setFocus();
        // Messages said while saving the earlier order are dropped, so each test sees only its
        // own.
        messages.clear();
    }
    // Rice at the table's 24,00, beans and coffee at their own 8,50 and 15,00.
    void save_earlier_order()
    {
        Tfrm_Cad_Pedidos screen(context, dados);
        screen.set_pedido(10000);
        show_active(&screen);
        choose_client_by_code(&screen, u"2"_s);
        // Search rows 0, 1 and 2 are rice 10, beans 20 and coffee 30, with quantities 3, 2 and 1.
        // Table 2 has a price only for rice, so beans and coffee take their own prices.
        add_product(&screen, 0, u"3"_s);
        add_product(&screen, 1, u"2"_s);
        add_product(&screen, 2, u"1"_s);
        answer_a_save();
        click(&screen, "btnGravar");
        ASSERT_TRUE(dir.exists(u"historico_vendas/venda_10000_091225.json"_s)) << said().toStdString();
    }
    // Sets a text field of the row that field holds value in.
    static void change(Table& table, const QString& fields, const QVariantList& values, const char* field,
                       const QString& text)
    {
        // fields may list several keys separated by ';', with values in the same order. A failed
        // ASSERT only leaves this helper, so the caller carries on.
        ASSERT_TRUE(table.locate(fields, values));
        table.edit();
        table.set_text(QString::fromLatin1(field), text);
        table.post();
    }

    OrderListPage page{context, dados};
    DbGrid* grid = nullptr;
};

} // namespace

TEST_F(OrderRepeatTest, f7_composes_the_order_again_at_todays_prices_under_a_new_number_naming_what_is_gone)
{
    // Since then: the table's rice and the beans' own price went up, the coffee left the catalogue.
    change(dados.tblTabProd, u"tab_id;pro_id"_s, {2, 10}, "tap_vlr_venda", u"26,40"_s);
    // Table 2 rice goes to 26,40, beans' own price goes to 9,10, and coffee 30 is deleted.
    change(dados.tblProduto, u"pro_id"_s, {20}, "pro_vlr_venda", u"9,10"_s);
    ASSERT_TRUE(dados.tblProduto.locate(u"pro_id", QVariant(30)));
    dados.tblProduto.delete_current();

    reply(R"({"CHAVE_VENDEDOR":"47261"})"); // the client's mix
    bool shown = false;
    const auto watch = when_modal(u"Tfrm_Cad_Pedidos"_s, [&](QWidget* screen) {
        shown = true;
        EXPECT_EQ(
            messages.said,
            QStringList{
                u"warning: Ficaram de fora do pedido os produtos que não estão mais no catálogo: 30."_s});
        EXPECT_EQ(child<QLabel>(screen, u"lblPedido"_s)->text(), u"10005"_s);
        EXPECT_EQ(text(screen, "edtCod_Cliente"), u"2"_s);
        EXPECT_EQ(text(screen, "edtCliente"), u"COMERCIAL CENTRAL LTDA"_s);
        EXPECT_EQ(child<QComboBox>(screen, u"cbxTabelas"_s)->currentText(), u"ATACADO SUL"_s);
        // Today's prices give 3 x 26,40 = 79,20 and 2 x 9,10 = 18,20, for a total of 97,40. Coffee
        // is left out and named in the warning.
        EXPECT_EQ(item_rows(screen),
                  (QStringList{u"10|ARROZ 5KG|3|26,40|79,20"_s, u"20|FEIJAO 1KG|2|9,10|18,20"_s}));
        EXPECT_EQ(text(screen, "edtTot_Pedido"), u"97,40"_s);
        // The salesperson adds the coffee's replacement and saves as usual.
        add_product(screen, 0, u"1"_s);
        answer_a_save();
        click(screen, "btnGravar");
    });
    QTest::keyClick(grid, Qt::Key_F7);
    ASSERT_TRUE(shown);

    const OrderCopy copy = ler_copia_pedido(context, {u"10005"_s, QDate(2025, 12, 16)});
    EXPECT_EQ(copy.cli_id, u"2"_s);
    QStringList items;
    for (const OrderItemCopy& item : copy.itens)
        items << item.pro_id + u' ' + item.quantidade->format(2, u',') + u" x " + item.preco->format(2, u',');
    // The rice added on the screen becomes a third line of its own, instead of merging with the
    // first.
    EXPECT_EQ(items, (QStringList{u"10 3,00 x 26,40"_s, u"20 2,00 x 9,10"_s, u"10 1,00 x 26,40"_s}));
    // The earlier order stays as it was, and the new one is on the list, its number used up.
    EXPECT_EQ(ler_copia_pedido(context, {u"10000"_s, QDate(2025, 12, 9)}).itens.size(), 3);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), u"10005"_s);
    EXPECT_EQ(Settings(context).read_pedido(), 10006);
    EXPECT_EQ(messages.errors(), QStringList());
}

TEST_F(OrderRepeatTest, an_order_whose_client_is_gone_is_not_repeated_and_uses_no_number)
{
    // Without client 2 the screen must not open, and the stored number stays at 10005.
    ASSERT_TRUE(dados.tblCliente.locate(u"cli_id", QVariant(2)));
    dados.tblCliente.delete_current();
    {
        const auto watch = refuse_modal(u"Tfrm_Cad_Pedidos"_s);
        QTest::keyClick(grid, Qt::Key_F7);
    }
    EXPECT_EQ(messages.said, QStringList{u"warning: O cliente 2 do pedido 10000 não está mais no catálogo: o "
                                         u"pedido não pode ser repetido."_s});
    EXPECT_EQ(Settings(context).read_pedido(), 10005);
}

TEST_F(OrderRepeatTest, an_order_past_the_largest_total_at_todays_prices_is_refused_and_keeps_nothing)
{
    // Three bags of rice at the table's new price pass R$ 100 trillion.
    change(dados.tblTabProd, u"tab_id;pro_id"_s, {2, 10}, "tap_vlr_venda", u"40000000000000,00"_s);
    reply(R"({"CHAVE_VENDEDOR":"47261"})"); // the client's mix
    {
        const auto watch = refuse_modal(u"Tfrm_Cad_Pedidos"_s);
        QTest::keyClick(grid, Qt::Key_F7);
    }
    EXPECT_EQ(
        messages.errors(),
        QStringList{u"O valor passa do limite de R$ 100 trilhões; confira as quantidades e os preços."_s});
    EXPECT_FALSE(dir.exists(u"pedido_em_andamento.json"_s));
    EXPECT_EQ(Settings(context).read_pedido(), 10005);
}

TEST_F(OrderRepeatTest, an_unfinished_order_restored_on_opening_is_kept_instead_of_the_repeat)
{
    OrderDraft draft;
    draft.pedido = u"10004"_s;
    draft.cli_id = u"1"_s;
    draft.itens = {{u"20"_s, u"FEIJAO 1KG"_s, u"0"_s, amount(4), amount(8.5)}};
    gravar_rascunho(context, draft);
    // The one question asked is answered yes, so the draft is restored, and the warning is
    // expected as the second message said.
    messages.answers = {true};
    reply(R"({"CHAVE_VENDEDOR":"47261"})"); // the restored client's mix
    bool shown = false;
    const auto watch = when_modal(u"Tfrm_Cad_Pedidos"_s, [&](QWidget* screen) {
        shown = true;
        EXPECT_EQ(messages.said.value(1),
                  u"warning: O pedido não concluído foi recuperado no lugar do pedido "
                  u"10000, que pode ser repetido depois."_s);
        EXPECT_EQ(text(screen, "edtCod_Cliente"), u"1"_s);
        EXPECT_EQ(item_rows(screen), QStringList{u"20|FEIJAO 1KG|4|8,50|34,00"_s});
        QTest::keyClick(screen, Qt::Key_Escape);
    });
    QTest::keyClick(grid, Qt::Key_F7);
    ASSERT_TRUE(shown);
    // Leaving with Escape keeps the restored draft on disk with its one item.
    EXPECT_EQ(ler_rascunho(context)->itens.size(), 1);
}
