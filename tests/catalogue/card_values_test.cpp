/*
 * Checks client_card_values on a one-row client table under the Brazilian regional. Amounts show
 * with two decimals, whole numbers show as plain digits, and an unset integer shows as 0. An
 * amount that cannot be read raises ConversionError.
 */
#include "core/errors.h"
#include "store/card_values.h"
#include "store/dm_dados.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Returns a marker for a name absent from values, so a test can tell a missing entry from an empty
// text.
QString value_of(const CardValues& values, const QString& edit)
{
    for (const auto& [name, text] : values)
        if (name == edit) return text;
    return u"<missing>"_s;
}

} // namespace

TEST(CardValues, client_amounts_show_two_decimals_and_unreadable_ones_raise)
{
    TdmDados dados(Regional::brazil());
    Table& t = dados.tblCliente;
    // Worked cases: "7,5" shows as "7,50", and "12,345" rounds to "12,35". The text NULL in either
    // amount raises, and so does "1500.50" under this regional.
    const struct {
        QString credito, limite, shown_credito, shown_limite;
        bool raises;
    } cases[] = {
        {u"1500"_s, u"0"_s, u"1500,00"_s, u"0,00"_s, false},
        {u"7,5"_s, u"12,345"_s, u"7,50"_s, u"12,35"_s, false},
        {u"NULL"_s, u"0"_s, {}, {}, true},
        {u"1500.50"_s, u"0"_s, {}, {}, true},
        {u"0"_s, u"NULL"_s, {}, {}, true},
    };
    for (const auto& c : cases) {
        // Emptied each round, so client_card_values sees only this case's row.
        t.empty();
        t.append();
        t.set_integer(u"cli_id", 42);
        t.set_text(u"cli_razao", u"MERCADO BOM PRECO LTDA"_s);
        t.set_text(u"cli_end_estado", u"SP"_s);
        t.set_integer(u"cli_parcela2", 30);
        t.set_text(u"cli_vlr_credito", c.credito);
        t.set_text(u"cli_limite_credito", c.limite);
        t.post();
        if (c.raises) {
            EXPECT_THROW(client_card_values(t), ConversionError) << c.credito.toStdString();
            continue;
        }
        const CardValues values = client_card_values(t);
        EXPECT_EQ(value_of(values, u"cli_vlr_credito"_s), c.shown_credito);
        EXPECT_EQ(value_of(values, u"cli_limite_credito"_s), c.shown_limite);
        EXPECT_EQ(value_of(values, u"cli_id"_s), u"42"_s);
        EXPECT_EQ(value_of(values, u"cli_razao"_s), u"MERCADO BOM PRECO LTDA"_s);
        EXPECT_EQ(value_of(values, u"cli_end_estado"_s), u"SP"_s);
        // cli_parcela1 was never set and still shows as "0".
        EXPECT_EQ(value_of(values, u"cli_parcela1"_s), u"0"_s);
        EXPECT_EQ(value_of(values, u"cli_parcela2"_s), u"30"_s);
        // cli_ie is not among the card's values at all.
        EXPECT_EQ(value_of(values, u"cli_ie"_s), u"<missing>"_s);
    }
}
