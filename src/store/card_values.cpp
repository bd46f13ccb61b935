/*
 * Collects the text a client or product card shows from a table's current row, as pairs of field
 * name and text in the card's fill order. Codes and instalment days are printed as integers.
 * Amounts are converted with the table's regional settings to two decimals.
 */
#include "card_values.h"

#include "store/table.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the field with as_money and formats it with the table's regional settings at two decimals.
// cli_vlr_credito and cli_limite_credito are text fields, so this is where their text is
// converted.
QString amount(const Table& table, QStringView field)
{
    return table.regional().format_money(table.as_money(field), 2);
}

} // namespace

CardValues client_card_values(const Table& t)
{
    CardValues values = {
        {u"cli_id"_s, QString::number(t.as_integer(u"cli_id"))},
        {u"cli_razao"_s, t.as_text(u"cli_razao")},
        {u"cli_fantasia"_s, t.as_text(u"cli_fantasia")},
        {u"cli_cnpj_cpf"_s, t.as_text(u"cli_cnpj_cpf")},
        {u"cli_telefone"_s, t.as_text(u"cli_telefone")},
        {u"cli_end_rua"_s, t.as_text(u"cli_end_rua")},
        {u"cli_end_numero"_s, t.as_text(u"cli_end_numero")},
        {u"cli_end_complemento"_s, t.as_text(u"cli_end_complemento")},
        {u"cli_end_bairro"_s, t.as_text(u"cli_end_bairro")},
        {u"cli_end_cep"_s, t.as_text(u"cli_end_cep")},
        {u"cli_end_cidade"_s, t.as_text(u"cli_end_cidade")},
        {u"cli_end_estado"_s, t.as_text(u"cli_end_estado")},
        {u"cli_pagamento"_s, t.as_text(u"cli_pagamento")},
    };
    // The eight instalment terms come after cli_pagamento, as cli_parcela1 to cli_parcela8, each
    // printed as an integer.
    for (int i = 1; i <= 8; ++i) {
        const QString field = u"cli_parcela"_s + QString::number(i);
        values.append({field, QString::number(t.as_integer(field))});
    }
    // The credit amounts come last, after the instalments, matching the card's fill order.
    values.append({u"cli_vlr_credito"_s, amount(t, u"cli_vlr_credito")});
    values.append({u"cli_limite_credito"_s, amount(t, u"cli_limite_credito")});
    return values;
}

CardValues product_card_values(const Table& t)
{
    return {
        {u"pro_id"_s, QString::number(t.as_integer(u"pro_id"))},
        {u"pro_descricao"_s, t.as_text(u"pro_descricao")},
        {u"emb_unidade"_s, t.as_text(u"emb_unidade")},
        {u"mar_descricao"_s, t.as_text(u"mar_descricao")},
        {u"gru_descricao"_s, t.as_text(u"gru_descricao")},
        {u"sub_descricao"_s, t.as_text(u"sub_descricao")},
        {u"pro_vlr_venda"_s, amount(t, u"pro_vlr_venda")},
        {u"pro_qtd_estoque"_s, amount(t, u"pro_qtd_estoque")},
    };
}
