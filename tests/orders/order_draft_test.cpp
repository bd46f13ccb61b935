/*
 * Checks that an order being typed on Tfrm_Cad_Pedidos is kept as pedido_em_andamento.json in the
 * data folder and offered back when a later screen is given an order number with set_pedido. The
 * kill test starts this same test binary as a child that runs only the disabled test, polls the
 * shared folder until the draft is complete, kills the child, then restores and saves the order in
 * the parent. Other tests cover closing with Escape, declining the offer, cancelling, saving, a
 * number already used, and damaged files that are set aside.
 */
#include "local_server.h"
#include "order_screen_fixture.h"
#include "orders/order_draft.h"
#include "ui/number_edit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace {

// The folder a child process composes its order in (the parent's data folder).
constexpr char kChildFolder[] = "PV_PASTA_PEDIDO_INTERROMPIDO";

// Fixture adding the order typed by compose() and the checks that poll for its draft, on top of
// the OrderScreen helpers.
class OrderDraftTest : public OrderScreen {
protected:
    // Client 2 (A PRAZO ESPECIAL, terms 0/30/0/60, table ATACADO SUL), rice at the table's 24,00,
    // beans and coffee at their own prices, a delivery date, a fee and two lines of observations.
    void compose(Tfrm_Cad_Pedidos& screen, int numero)
    {
        // The number is set before anything is typed, while no draft exists, so no recovery prompt
        // appears here.
        screen.set_pedido(numero);
        show_active(&screen);
        choose_client_by_code(&screen, u"2"_s);
        // Quantities 3, 2 and 1 give the rows 72,00, 17,00 and 15,00 that the kill test later
        // expects to total 104,00.
        add_product(&screen, 0, u"3"_s);
        add_product(&screen, 1, u"2"_s);
        add_product(&screen, 2, u"1"_s);
        child<QLineEdit>(&screen, u"edtDtaEntrega"_s)->setText(u"15/12/2025"_s);
        type(&screen, "edtTaxaEntrega", u"12,50"_s);
        child<QPlainTextEdit>(&screen, u"memObs"_s)->setPlainText(u"ENTREGAR CEDO\nPORTÃO AZUL"_s);
    }
    // The draft once it holds all that compose() typed.
    std::optional<OrderDraft> whole_draft() const
    {
        try {
            // Reading can throw while the screen is still writing the file, so the catch below
            // turns that into "not yet".
            std::optional<OrderDraft> d = ler_rascunho(context);
            // These are the last fields compose() fills, so a draft written partway through typing
            // counts as absent.
            if (d && d->itens.size() == 3 && !d->observacao.isEmpty() && d->taxa_entrega == u"12,50"_s)
                return d;
        } catch (const Error&) {
        }
        return std::nullopt;
    }
    bool draft_exists() const { return dir.exists(u"pedido_em_andamento.json"_s); }
};

} // namespace

// Run only by the test below, in a process of its own that it kills once the order is typed.
TEST_F(OrderDraftTest, DISABLED_child_composes_an_order_and_waits_to_be_killed)
{
    // The variable is set only by the parent test, so an empty value means this test was started
    // on its own.
    const QString folder = qEnvironmentVariable(kChildFolder);
    ASSERT_FALSE(folder.isEmpty());
    context.data_folder = folder;
    // The child's configuration points at the parent's local server.
    ASSERT_TRUE(write_config_ini(folder, server.address()));
    Tfrm_Cad_Pedidos screen(context, dados);
    compose(screen, 10000);
    // The child must have written the whole draft itself before it can be killed.
    ASSERT_TRUE(wait_until([&] { return whole_draft().has_value(); }));
    // The condition is never true, so this only keeps the process alive for up to 60 s; reaching
    // the next line means the parent never killed it.
    wait_until([] { return false; }, 60000);
    ADD_FAILURE() << "not killed";
}

TEST_F(OrderDraftTest, an_order_typed_when_the_program_is_killed_comes_back_whole_under_its_own_number)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Hands the parent's temporary folder to the child through the variable the child reads.
    environment.insert(QString::fromLatin1(kChildFolder), dir.path());
    program.setProcessEnvironment(environment);
    // Forwarded channels put the child's test output in the parent's log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(
        QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s,
         u"--gtest_filter=OrderDraftTest.DISABLED_child_composes_an_order_and_waits_to_be_killed"_s});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The child is killed whether or not the draft appeared, and only then is the result asserted,
    // so a failure never leaves it running.
    const bool typed = wait_until([&] { return whole_draft().has_value(); }, 60000);
    program.kill();
    program.waitForFinished(10000);
    ASSERT_TRUE(typed) << "the child never kept its order";
    // A crash exit shows the child was killed and did not finish or close its screen normally.
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    configure(u"Teste"_s, u"1"_s, u"47261"_s);
    // The prompt quotes the draft's save time to the minute, so the expected text is built from
    // the file itself.
    const QString stamp = whole_draft()->gravado_em.toString(u"dd/MM/yyyy HH:mm"_s);
    Tfrm_Cad_Pedidos screen(context, dados);
    // The single confirmation is answered yes, accepting the recovery.
    messages.answers = {true};
    reply(R"({"CHAVE_VENDEDOR":"47261"})"); // the restored client's mix
    // The screen is given 10001, yet the checks below expect the draft's 10000, since no saved
    // order has used that number.
    screen.set_pedido(10001);
    show_active(&screen);
    EXPECT_EQ(messages.said,
              QStringList{u"confirm: Há um pedido não concluído de COMERCIAL CENTRAL LTDA com 3 itens (%1). "
                          u"Recuperar?"_s.arg(stamp)});
    EXPECT_EQ(screen.pedido(), 10000); // no order took its number
    EXPECT_EQ(child<QLabel>(&screen, u"lblPedido"_s)->text(), u"10000"_s);
    EXPECT_EQ(text(&screen, "edtCod_Cliente"), u"2"_s);
    EXPECT_EQ(text(&screen, "edtCliente"), u"COMERCIAL CENTRAL LTDA"_s);
    EXPECT_EQ(child<QComboBox>(&screen, u"cbxPagamentos"_s)->currentText(), u"A PRAZO ESPECIAL"_s);
    EXPECT_EQ(child<QComboBox>(&screen, u"cbxTabelas"_s)->currentText(), u"ATACADO SUL"_s);
    EXPECT_EQ(text(&screen, "edtDtaEntrega"), u"15/12/2025"_s);
    QStringList terms;
    for (const char* p : {"edtP1", "edtP2", "edtP3", "edtP4", "edtP5"})
        terms << text(&screen, p);
    EXPECT_EQ(terms, (QStringList{u"0"_s, u"30"_s, u"0"_s, u"60"_s, u"0"_s}));
    EXPECT_EQ(text(&screen, "edtTaxaEntrega"), u"12,50"_s);
    EXPECT_EQ(child<QPlainTextEdit>(&screen, u"memObs"_s)->toPlainText(), u"ENTREGAR CEDO\nPORTÃO AZUL"_s);
    EXPECT_EQ(item_rows(&screen),
              (QStringList{u"10|ARROZ 5KG|3|24,00|72,00"_s, u"20|FEIJAO 1KG|2|8,50|17,00"_s,
                           u"30|CAFE 500G|1|15,00|15,00"_s}));
    // 72,00 + 17,00 + 15,00 = 104,00; the delivery fee is not part of this total.
    EXPECT_EQ(text(&screen, "edtTot_Pedido"), u"104,00"_s);

    // The restored order is an order like any other: it is saved, and the draft goes.
    answer_a_save();
    click(&screen, "btnGravar");
    // The saved sale file carries the restored number 10000.
    EXPECT_TRUE(dir.exists(u"historico_vendas/venda_10000_091225.json"_s));
    EXPECT_FALSE(draft_exists());
    EXPECT_EQ(messages.errors(), QStringList());
}

TEST_F(OrderDraftTest, a_screen_closed_mid_order_offers_it_next_time_and_no_discards_it)
{
    {
        Tfrm_Cad_Pedidos screen(context, dados);
        compose(screen, 10000);
        // Escape closes the screen and the block's end destroys it; the draft is checked at once,
        // without waiting.
        QTest::keyClick(&screen, Qt::Key_Escape);
    }
    ASSERT_TRUE(whole_draft().has_value()) << "the last change, still unwritten at the closing, is kept";

    Tfrm_Cad_Pedidos screen(context, dados);
    messages.clear();
    // Answering no discards the draft, and the screen keeps its own number 10001 and starts empty.
    messages.answers = {false};
    screen.set_pedido(10001);
    ASSERT_EQ(messages.said.size(), 1);
    EXPECT_TRUE(
        messages.said[0].startsWith(u"confirm: Há um pedido não concluído de COMERCIAL CENTRAL LTDA com "
                                    u"3 itens ("_s));
    EXPECT_FALSE(draft_exists());
    EXPECT_EQ(screen.pedido(), 10001);
    EXPECT_EQ(text(&screen, "edtCod_Cliente"), QString());
    EXPECT_EQ(item_rows(&screen), QStringList());
}

TEST_F(OrderDraftTest, saving_or_cancelling_takes_the_draft_away_and_a_number_since_used_is_not_taken_again)
{
    {
        Tfrm_Cad_Pedidos screen(context, dados);
        compose(screen, 10000);
        // Waiting first makes sure there is a draft for the cancel to remove.
        ASSERT_TRUE(wait_until([&] { return whole_draft().has_value(); }));
        // Answers yes to the cancel confirmation.
        messages.answers = {true};
        click(&screen, "btnCancelar");
        EXPECT_FALSE(draft_exists());
    }
    {
        Tfrm_Cad_Pedidos screen(context, dados);
        compose(screen, 10001);
        ASSERT_TRUE(wait_until([&] { return whole_draft().has_value(); }));
        answer_a_save();
        click(&screen, "btnGravar");
        EXPECT_TRUE(dir.exists(u"historico_vendas/venda_10001_091225.json"_s));
        EXPECT_FALSE(draft_exists());
    }
    // A draft of order 10001, which has been saved since: restored under the screen's own number.
    OrderDraft draft;
    // Only the client id is set, with no name, so the prompt falls back to "do cliente 1".
    draft.pedido = u"10001"_s;
    draft.cli_id = u"1"_s;
    // Quantity 4 at 8,50 gives the row total 34,00 checked below.
    draft.itens = {{u"20"_s, u"FEIJAO 1KG"_s, u"0"_s, amount(4), amount(8.5)}};
    gravar_rascunho(context, draft);
    Tfrm_Cad_Pedidos screen(context, dados);
    messages.clear();
    messages.answers = {true};
    reply(R"({"CHAVE_VENDEDOR":"47261"})");
    // 10001 was saved above, so the draft is restored under the screen's 10002, and the draft file
    // is rewritten with that number.
    screen.set_pedido(10002);
    // Only the text before the parenthesis is compared, leaving out the time stamp.
    EXPECT_EQ(messages.said.value(0).section(u'(', 0, 0),
              u"confirm: Há um pedido não concluído do cliente 1 com 1 item "_s);
    EXPECT_EQ(screen.pedido(), 10002);
    EXPECT_EQ(item_rows(&screen), QStringList{u"20|FEIJAO 1KG|4|8,50|34,00"_s});
    EXPECT_EQ(ler_rascunho(context)->pedido, u"10002"_s);
}

TEST_F(OrderDraftTest, a_damaged_draft_is_set_aside_with_a_message_and_the_order_starts_empty)
{
    // A truncated object, a non-numeric quantity, an array instead of an object, an empty file,
    // and a quantity and price whose product is too large for an order total.
    const QByteArray damaged[] = {
        "{\"PEDIDO\":\"10000\",\"ITENS\":[", // cut off
        "{\"PEDIDO\":\"10000\",\"PARCELAS\":[\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"],"
        "\"ITENS\":[{\"PRO_ID\":\"10\",\"QTD\":\"muito\",\"VLR\":\"1\"}]}",
        "[]",
        "",
        // Edited by hand past what an order can total.
        "{\"PEDIDO\":\"10000\",\"PARCELAS\":[\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"],"
        "\"ITENS\":[{\"PRO_ID\":\"10\",\"QTD\":\"99999999\",\"VLR\":\"99999999\"}]}",
    };
    for (const QByteArray& bytes : damaged) {
        dir.write(u"pedido_em_andamento.json"_s, bytes);
        Tfrm_Cad_Pedidos screen(context, dados);
        messages.clear();
        screen.set_pedido(10000);
        ASSERT_EQ(messages.said.size(), 1) << bytes.constData();
        EXPECT_TRUE(messages.said[0].startsWith(u"warning: O pedido não concluído guardado em "_s))
            << messages.said[0].toStdString();
        EXPECT_TRUE(messages.said[0].contains(u"está danificado"_s));
        EXPECT_TRUE(messages.said[0].endsWith(
            QDir::toNativeSeparators(dir.path(u"pedido_em_andamento.danificado.json"_s)) +
            u", e este pedido começa vazio."_s));
        // The damaged file is moved aside byte for byte, so it can still be inspected.
        EXPECT_EQ(dir.read(u"pedido_em_andamento.danificado.json"_s), bytes);
        EXPECT_EQ(item_rows(&screen), QStringList());
        // The screen keeps the new order as usual.
        show_active(&screen);
        type(&screen, "edtCod_Cliente", u"3"_s);
        // The damaged file was moved away, so the draft found here is a new one, written for
        // client 3.
        ASSERT_TRUE(wait_until([&] { return draft_exists(); }));
        EXPECT_EQ(ler_rascunho(context)->cli_id, u"3"_s);
    }
}
