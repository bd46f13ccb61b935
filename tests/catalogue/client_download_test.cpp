/*
 * Loads clients through importar_clientes, baixar_clientes and carregar_clientes against the
 * CatalogueTest fixture's scripted replies and temporary folder. A reply is cached as
 * clientes.json. Its clients are then read by the names CLIENTE0, CLIENTE1 and so on, and each
 * member is written into a tblCliente field. Malformed replies stop the load with a message but
 * keep the rows appended before the fault. A reply whose CHAVE_VENDEDOR does not match, or that
 * lacks it, is neither cached nor loaded.
 */
#include "catalogue/client_download.h"
#include "catalogue_fixture.h"
#include "store/record_reader.h"

using namespace Qt::StringLiterals;

namespace {

// Two clients. The first has an escaped accent, numbers given as JSON numbers and a null amount.
// The second has its id given as text and the text NULL as its name.
const QByteArray kTwoClients =
    R"({"CLIENTE0":{"COL_ID_CONTROLE":7,"COL_NOME":"Padaria S\u00e3o Jo\u00e3o Ltda","COL_FANTASIA":"PADARIA SAO JOAO",)"
    R"("END_ESTADO":"Paraiba","CLI_PARCELA1":"30","TAB_ID":2,"CLI_VLR_CREDITO":1500.50,"CLI_LIMITE_CREDITO":null,)"
    R"("COL_EMAIL":"compras@padaria.com.br"},)"
    R"("CHAVE_VENDEDOR":"47261","CLIENTE1":{"COL_ID_CONTROLE":"42","COL_NOME":"NULL","CLI_PAGAMENTO":"BOLETO"}})";

} // namespace

TEST_F(CatalogueTest, start_up_load_caches_the_reply_and_appends_every_client)
{
    reply(kTwoClients);
    // run returns the text of any failure, so an empty string means the load went through.
    ASSERT_EQ(run([&] { importar_clientes(context, dados.tblCliente); }), u""_s);
    // The list request names the table CLIENTE and the fixture's company, key and seller.
    EXPECT_EQ(
        transport.request(0),
        R"({"REQUISICAO":{"TABLE":"CLIENTE","EMPRESA":"Teste","CHAVE_VENDEDOR":"Teste1","VEN_ID":"1","TIPO_DADOS":"LISTA"}})");
    EXPECT_EQ(
        dir.read(u"clientes.json"_s),
        R"({"CLIENTE0":{"COL_ID_CONTROLE":7,"COL_NOME":"Padaria S\u00E3o Jo\u00E3o Ltda","COL_FANTASIA":"PADARIA SAO JOAO",)"
        R"("END_ESTADO":"Paraiba","CLI_PARCELA1":"30","TAB_ID":2,"CLI_VLR_CREDITO":1500.50,"CLI_LIMITE_CREDITO":null,)"
        R"("COL_EMAIL":"compras@padaria.com.br"},)"
        R"("CHAVE_VENDEDOR":"47261","CLIENTE1":{"COL_ID_CONTROLE":"42","COL_NOME":"NULL","CLI_PAGAMENTO":"BOLETO"}})"
        "\r\n");
    Table& t = dados.tblCliente;
    ASSERT_EQ(t.record_count(), 2);
    // A grid opened on the list starts on its first row, not on the last one appended.
    EXPECT_EQ(t.current_visible(), 0);
    t.first();
    EXPECT_EQ(t.as_integer(u"cli_id"), 7);
    EXPECT_EQ(t.as_text(u"cli_razao"), u"Padaria São João Ltda"_s);
    // END_ESTADO is kept to its first five characters.
    EXPECT_EQ(t.as_text(u"cli_end_estado"), u"Parai"_s);
    EXPECT_EQ(t.as_integer(u"cli_parcela1"), 30);
    EXPECT_EQ(t.as_integer(u"tab_id"), 2);
    // The JSON number 1500.50 is stored as the text of the reply, with a point, not converted
    // through the regional.
    EXPECT_EQ(t.as_text(u"cli_vlr_credito"), u"1500.50"_s);
    // A null amount is stored as 0.
    EXPECT_EQ(t.as_text(u"cli_limite_credito"), u"0"_s);
    EXPECT_EQ(t.as_text(u"cli_email"), u"compras@padaria.com.br"_s);
    t.next();
    EXPECT_EQ(t.as_integer(u"cli_id"), 42);
    // The text NULL is stored as it stands in a text field.
    EXPECT_EQ(t.as_text(u"cli_razao"), u"NULL"_s);
    EXPECT_EQ(t.as_text(u"cli_fantasia"), u""_s);
    // Members the reply leaves out come out as 0 for the amount and empty for the texts.
    EXPECT_EQ(t.as_text(u"cli_vlr_credito"), u"0"_s);
    EXPECT_EQ(t.as_text(u"cli_email"), u""_s);
}

// The first pair of a name counts, wherever the server puts it.
TEST_F(CatalogueTest, clients_are_read_whatever_the_order_of_members_and_keys)
{
    // CLIENTE1 comes before CLIENTE0, with the seller key between them, and COL_NOME appears
    // twice. The first value, Segundo, is the one kept.
    reply(R"({"CLIENTE1":{"COL_NOME":"Segundo","TAB_ID":5,"COL_ID_CONTROLE":2,"COL_NOME":"Outro"},)"
          R"("CHAVE_VENDEDOR":"47261","CLIENTE0":{"CLI_PARCELA1":"007","COL_ID_CONTROLE":1}})");
    ASSERT_EQ(run([&] { importar_clientes(context, dados.tblCliente); }), u""_s);
    Table& t = dados.tblCliente;
    EXPECT_EQ(column(t, "cli_id"), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(column(t, "cli_razao"), (QStringList{u""_s, u"Segundo"_s}));
    EXPECT_EQ(column(t, "tab_id"), (QStringList{u"0"_s, u"5"_s}));
    // "007" is read as 7, and a missing CLI_PARCELA1 or TAB_ID gives 0.
    EXPECT_EQ(column(t, "cli_parcela1"), (QStringList{u"7"_s, u"0"_s}));

    t.empty();
    // CLIENTE0 appears twice and its first value, 1, is used. The load still goes on to ask for
    // CLIENTE2 and stops with a message naming it, keeping the two rows already appended.
    reply(
        R"({"CLIENTE0":{"COL_ID_CONTROLE":1},"CLIENTE0":{"COL_ID_CONTROLE":9},"CLIENTE1":{"COL_ID_CONTROLE":2},)"
        R"("CHAVE_VENDEDOR":"47261"})");
    EXPECT_TRUE(run([&] { importar_clientes(context, dados.tblCliente); }).contains(u"\"CLIENTE2\""_s));
    EXPECT_EQ(column(t, "cli_id"), (QStringList{u"1"_s, u"2"_s}));
}

// Short whole numbers are read without the table's conversion; the outcome must be the table's.
TEST_F(CatalogueTest, integer_fields_take_text_as_the_table_converts_it)
{
    Table& t = dados.tblCliente;
    const int field = t.field_index(u"cli_id");
    // Writes the text either straight through write_field or through the table's set_text. It
    // returns the error text, the integer stored, or "null". cancel drops the appended row each
    // time, so the table is left as it was.
    const auto outcome = [&](std::string_view text, bool direct) {
        t.append();
        QString result = run([&] { direct ? write_field(t, field, true, text) : t.set_text(field, text); });
        if (result.isEmpty()) result = t.is_null(field) ? u"null"_s : QString::number(t.as_integer(field));
        t.cancel();
        return result;
    };
    // Zeros, signs, values inside and just past the 32-bit range, surrounding spaces, a plus sign,
    // a decimal, trailing letters, an empty text and stray minus signs.
    for (const char* text :
         {"0", "007", "-0", "-12", "123456789", "-123456789", "1234567890", "2147483648", "-2147483649",
          "99999999999", " 5", "5 ", "+5", "1.5", "12a", "", "-", "--1", "1-"})
        EXPECT_EQ(outcome(text, true), outcome(text, false)) << text;
    // Beyond agreeing with the table, the direct path gives 7 for "007", keeps a large negative
    // number, and leaves the field null for an empty text.
    EXPECT_EQ(outcome("007", true), u"7"_s);
    EXPECT_EQ(outcome("-123456789", true), u"-123456789"_s);
    EXPECT_EQ(outcome("", true), u"null"_s);
}

TEST_F(CatalogueTest, refresh_updates_found_clients_even_when_a_search_hides_them)
{
    reply(kTwoClients);
    ASSERT_EQ(run([&] { importar_clientes(context, dados.tblCliente); }), u""_s);
    Table& t = dados.tblCliente;
    // The filter hides client 7 while the refresh runs.
    t.set_filter(u"cli_id = 42"_s);
    t.set_filtered(true);
    reply(
        R"({"CLIENTE0":{"COL_ID_CONTROLE":7,"COL_NOME":"Renomeada"},"CLIENTE1":{"COL_ID_CONTROLE":8},"CHAVE_VENDEDOR":"47261"})");
    ASSERT_EQ(run([&] {
                  ASSERT_TRUE(baixar_clientes(context));
                  carregar_clientes(context, t);
              }),
              u""_s);
    // Under the filter only client 42 is counted.
    EXPECT_EQ(t.record_count(), 1);
    t.set_filtered(false);
    // Client 7 was updated in place although hidden, 42 was kept though the new reply omits it,
    // and 8 was appended last.
    EXPECT_EQ(column(t, "cli_id"), (QStringList{u"7"_s, u"42"_s, u"8"_s}));
    EXPECT_EQ(column(t, "cli_razao"), (QStringList{u"Renomeada"_s, u"NULL"_s, u""_s}));
}

TEST_F(CatalogueTest, malformed_client_replies_stop_with_a_message_and_keep_earlier_rows)
{
    // The cases are: a gap in the numbering, an extra member standing where CLIENTE1 should be, a
    // client that is no object, an id "12a", and a decimal id. rows counts the clients appended
    // before the fault.
    struct Case {
        QByteArray reply;
        QString message;
        int rows;
    } cases[] = {
        {R"({"CLIENTE0":{"COL_ID_CONTROLE":1},"CLIENTE2":{"COL_ID_CONTROLE":3},"CHAVE_VENDEDOR":"47261"})",
         u"\"CLIENTE1\" não foi encontrado"_s, 1},
        {R"({"CLIENTE0":{"COL_ID_CONTROLE":1},"EXTRA":1,"CHAVE_VENDEDOR":"47261"})", u"\"CLIENTE1\""_s, 1},
        {R"({"CLIENTE0":{"COL_ID_CONTROLE":1},"CLIENTE1":[],"CHAVE_VENDEDOR":"47261"})", u"não é um objeto"_s,
         1},
        {R"({"CLIENTE0":{"COL_ID_CONTROLE":1},"CLIENTE1":{"COL_ID_CONTROLE":"12a"},"CHAVE_VENDEDOR":"47261"})",
         u"12a"_s, 1},
        {R"({"CLIENTE0":{"COL_ID_CONTROLE":1.5},"CHAVE_VENDEDOR":"47261"})", u"1.5"_s, 0},
    };
    for (const Case& c : cases) {
        dados.tblCliente.empty();
        reply(c.reply);
        const QString message = run([&] { importar_clientes(context, dados.tblCliente); });
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(dados.tblCliente.record_count(), c.rows) << c.reply.toStdString();
        // After each failure the table is back in Browse, not left in the middle of an insert.
        EXPECT_EQ(dados.tblCliente.state(), Table::State::Browse);
    }
}

TEST_F(CatalogueTest, a_refused_or_keyless_reply_is_neither_cached_nor_loaded)
{
    // An older cache is written first, so the test can see the refused reply remove it.
    dir.write(u"clientes.json"_s, "{\"CHAVE_VENDEDOR\":\"47261\"}\r\n");
    // The reply's key has a trailing space and so does not match the configured one.
    reply(R"({"CLIENTE0":{"COL_ID_CONTROLE":1},"CHAVE_VENDEDOR":"47261 "})");
    EXPECT_EQ(run([&] { importar_clientes(context, dados.tblCliente); }), u""_s);
    // The refusal is told once as an error, while run reports no failure.
    EXPECT_EQ(messages.said, QStringList{u"error: CHAVE DO VENDEDOR NÃO INFORMADA OU INCORRETA!"_s});
    EXPECT_FALSE(dir.exists(u"clientes.json"_s));
    EXPECT_EQ(dados.tblCliente.record_count(), 0);

    // A reply with no CHAVE_VENDEDOR at all fails with a message naming the member.
    reply(R"({"CLIENTE0":{"COL_ID_CONTROLE":1}})");
    EXPECT_TRUE(run([&] { importar_clientes(context, dados.tblCliente); }).contains(u"CHAVE_VENDEDOR"_s));
    EXPECT_FALSE(dir.exists(u"clientes.json"_s));
    EXPECT_EQ(dados.tblCliente.record_count(), 0);
}
