/*
 * Exercises the client card Tfrm_Cad_Clientes over the catalogue fixture. Showing a client sends
 * two loads, the receivables and the sales history, whose replies are queued before show. The
 * ClientCard fixture collects the paths the card asks to open instead of opening them. Its show
 * waits until the requests have gone out and then drains the queued events, so the loads' results
 * have landed before anything is checked. The tests cover the slip PDF and typed-line buttons, a
 * refused seller key, a server error and a report whose bytes do not decode.
 */
#include "catalogue_fixture.h"
#include "clientcard/frm_cad_clientes.h"
#include "modal.h"

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

class ClientCard : public CatalogueTest {
protected:
    QStringList opened;

    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Opened paths are only collected, so no document viewer is started during the tests.
        context.open_document = [this](const QString& path) { opened << path; };
    }
    void titulos()
    {
        reply(
            R"({"TITULOS":{"FINANCEIRO0":{"CRE_ID":31,"CRE_TITULO":"NF 1","CRE_VLR_RECEBER":"10,50"}},"CHAVE_VENDEDOR":"47261"})");
    }
    void vendas()
    {
        reply(R"({"VENDA0":{"NFE_PEDIDO":9,"NFE_TOT_NOTA":"150","ITEM_VENDA":[]},"CHAVE_VENDEDOR":"47261"})");
    }
    // Shows a card for client 42, waits for its loads to be sent and lets what they left queued run.
    void show(Tfrm_Cad_Clientes& card, int calls = 2)
    {
        card.mostrar_cliente(
            {{u"cli_id"_s, u"42"_s}, {u"cli_razao"_s, u"Padaria"_s}, {u"cli_vlr_credito"_s, u"1500,00"_s}});
        card.show();
        // calls is how many requests must have gone out; 2 by default, one for each of the card's
        // loads.
        ASSERT_TRUE(wait_until([&] { return transport.bodies.size() >= calls; }));
        drain_events();
    }
    static void click(QWidget* card, const char* name)
    {
        QTest::mouseClick(child<QToolButton>(card, QString::fromLatin1(name)), Qt::LeftButton);
    }
};

} // namespace

TEST_F(ClientCard, shows_its_own_client_and_fetches_slips_and_typed_lines)
{
    // Rows of a card viewed before must not show on this one.
    dados.tblReceber.append();
    // A receivable of client 5 left from an earlier card; once client 42's load lands, only
    // receivable 31 must remain.
    dados.tblReceber.set_text(u"cli_id", u"5");
    dados.tblReceber.post();
    titulos();
    vendas();
    Tfrm_Cad_Clientes card(context, dados);
    show(card);
    EXPECT_EQ(card.windowTitle(), u"CADASTRO DE CLIENTE"_s);
    EXPECT_EQ(child<QTabWidget>(&card, u"pgcMain"_s)->currentWidget()->objectName(), u"tbsDados"_s);
    // edtRazao shows the client's name in capitals, although it was given in mixed case.
    EXPECT_EQ(child<QLineEdit>(&card, u"edtRazao"_s)->text(), u"PADARIA"_s);
    EXPECT_TRUE(child<QLineEdit>(&card, u"edtIE"_s)->text().isEmpty());
    EXPECT_EQ(column(dados.tblReceber, "cre_id"), QStringList{u"31"_s});
    EXPECT_EQ(column(dados.tblHistVenda, "ven_pedido"), QStringList{u"9"_s});
    EXPECT_TRUE(messages.said.isEmpty()) << messages.said.join(u'\n').toStdString();

    // The ARQUIVO reply carries the file's bytes as a number list, a count and the file name. The
    // card writes the file into the data folder and asks to open that path.
    reply(R"({"ARQUIVO":["37,80,68,70,45",5,"42.pdf"],"CHAVE_VENDEDOR":"47261"})");
    dados.tblReceber.first();
    click(&card, "btnBoletoPDF");
    EXPECT_EQ(opened, QStringList{dir.path(u"42.pdf"_s)});

    QFrame* panel = child<QFrame>(&card, u"pnlLinha"_s);
    for (const char* line : {"11111.11111 1", "22222.22222 2"}) {
        reply(QByteArray(R"({"LINHA_DIGITAVEL":")") + line + R"(","CHAVE_VENDEDOR":"47261"})");
        click(&card, "btnLinhaDigitavel");
        EXPECT_FALSE(panel->isHidden());
        EXPECT_EQ(child<QPlainTextEdit>(&card, u"memoLinha"_s)->toPlainText(), QString::fromLatin1(line));
    }
    // Request 4 is the second typed-line request. The load, PDF and first-line requests take 0 to
    // 3, and the receivable's CRE_ID goes out as text.
    EXPECT_TRUE(transport.request(4).contains(R"("CRE_ID":"31","TIPO_DOCUMENTO":"LINHA_DIGITAVEL")"));

    // Esc empties the edits and closes the card.
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_FALSE(card.isVisible());
    EXPECT_TRUE(child<QLineEdit>(&card, u"edtRazao"_s)->text().isEmpty());
}

TEST_F(ClientCard, slip_buttons_are_silent_without_a_receivable)
{
    reply(R"({"TITULOS":{},"CHAVE_VENDEDOR":"47261"})");
    vendas();
    Tfrm_Cad_Clientes card(context, dados);
    show(card);
    click(&card, "btnBoletoPDF");
    click(&card, "btnLinhaDigitavel");
    // Only the two loads went out: with no receivable, neither button sends anything or says
    // anything.
    EXPECT_EQ(transport.bodies.size(), 2);
    EXPECT_TRUE(messages.said.isEmpty());
    EXPECT_TRUE(child<QFrame>(&card, u"pnlLinha"_s)->isHidden());
}

TEST_F(ClientCard, a_refused_key_is_told_once_per_load_and_a_server_error_ends_the_show)
{
    // The configured key differs from the one in the replies, so both loads are refused.
    configure(u"Teste"_s, u"1"_s, u"outra"_s);
    titulos();
    vendas();
    {
        Tfrm_Cad_Clientes card(context, dados);
        show(card);
        EXPECT_EQ(messages.said, (QStringList{u"error: CHAVE DO VENDEDOR NÃO INFORMADA OU INCORRETA!"_s,
                                              u"error: CHAVE DO VENDEDOR NÃO INFORMADA OU INCORRETA!"_s}));
        // A refused receivables reply is not cached.
        EXPECT_FALSE(dir.exists(u"financeiro.json"_s));
    }
    messages.clear();
    configure(u"Teste"_s, u"1"_s, u"47261"_s);
    server.answer(ScriptedServer::http(500, R"({"error":"Banco fora do ar"})"));
    Tfrm_Cad_Clientes card(context, dados);
    // Here show waits for three requests. After the server's error no other request follows, and a
    // single message carries the server's text.
    show(card, 3);
    ASSERT_TRUE(wait_until([&] { return !messages.said.isEmpty(); }));
    drain_events();
    EXPECT_EQ(transport.bodies.size(), 3);
    ASSERT_EQ(messages.said.size(), 1);
    EXPECT_TRUE(messages.said[0].contains(u"Banco fora do ar"_s));
}

TEST_F(ClientCard, a_report_that_does_not_decode_writes_and_opens_nothing)
{
    titulos();
    vendas();
    Tfrm_Cad_Clientes card(context, dados);
    show(card);
    reply(R"({"ARQUIVO":["37,80,x",3,"1.pdf"],"CHAVE_VENDEDOR":"47261"})");
    click(&card, "btnRelVendas");
    ASSERT_EQ(messages.errors().size(), 1);
    // The message is the integer conversion's, naming the entry of the byte list that is not a
    // number.
    EXPECT_EQ(messages.errors()[0], u"'x' não é um valor inteiro válido"_s);
    EXPECT_FALSE(dir.exists(u"1.pdf"_s));
    EXPECT_TRUE(opened.isEmpty());
}
