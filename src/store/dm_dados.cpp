/*
 * Declares the field layouts of the ten in-memory tables: clients, products, price tables and
 * their prices, the order being composed and its items, the mix, receivables, and the sales
 * history with its items. It builds them all in the data module with the same regional settings.
 * The module registers itself as the instance that dmDados() returns for as long as it exists.
 */
#include "dm_dados.h"

using namespace Qt::StringLiterals;

namespace {

// Set by the constructor, and cleared by the destructor only while it still points at that object.
// Destroying an older module therefore does not undo a newer one's registration.
TdmDados* instance = nullptr;

// Only text fields carry a size; the other types pass 0.
FieldDef integer(const QString& name)
{
    return {name, FieldType::Integer, 0};
}

FieldDef text(const QString& name, int size)
{
    return {name, FieldType::String, size};
}

FieldDef real(const QString& name)
{
    return {name, FieldType::Float, 0};
}

FieldDef money(const QString& name)
{
    return {name, FieldType::Currency, 0};
}

FieldDef date(const QString& name)
{
    return {name, FieldType::Date, 0};
}

// name1 .. name8
void numbered(std::vector<FieldDef>& fields, const QString& prefix)
{
    // Appended in order 1 to 8, so cli_parcela1 comes right after cli_pagamento.
    for (int i = 1; i <= 8; ++i)
        fields.push_back(integer(prefix + QString::number(i)));
}

std::vector<FieldDef> cliente()
{
    // cli_vlr_credito and cli_limite_credito are declared as text, so their amounts are kept as
    // strings and converted only when read.
    std::vector<FieldDef> f = {
        integer(u"cli_id"_s),           text(u"cli_razao"_s, 100),          text(u"cli_fantasia"_s, 100),
        text(u"cli_cnpj_cpf"_s, 30),    text(u"cli_telefone"_s, 20),        text(u"cli_end_rua"_s, 100),
        text(u"cli_end_numero"_s, 10),  text(u"cli_end_complemento"_s, 50), text(u"cli_end_bairro"_s, 50),
        text(u"cli_end_cidade"_s, 100), text(u"cli_end_estado"_s, 5),       text(u"cli_end_cep"_s, 20),
        text(u"cli_pagamento"_s, 50),
    };
    numbered(f, u"cli_parcela"_s);
    f.push_back(text(u"cli_vlr_credito"_s, 20));
    f.push_back(integer(u"tab_id"_s));
    f.push_back(text(u"cli_limite_credito"_s, 10));
    // Filled when the company's server sends it; empty otherwise.
    f.push_back(text(u"cli_email"_s, 100));
    return f;
}

std::vector<FieldDef> produto()
{
    // Prices and stock are text fields too. pro_vlr_venda and pro_qtd_estoque become numbers only
    // through as_money.
    return {
        integer(u"pro_id"_s),         text(u"pro_descricao"_s, 150),  text(u"pro_vlr_venda"_s, 100),
        text(u"pro_vlr_custo"_s, 20), text(u"pro_qtd_estoque"_s, 20), text(u"emb_unidade"_s, 10),
        text(u"mar_descricao"_s, 20), text(u"gru_descricao"_s, 20),   text(u"sub_descricao"_s, 20),
        text(u"pro_imagem"_s, 200),   text(u"pro_control_flex"_s, 1),
    };
}

std::vector<FieldDef> tabela()
{
    return {integer(u"tab_id"_s), text(u"tab_descricao"_s, 50)};
}

std::vector<FieldDef> tab_prod()
{
    // Each row gives one product's price in one price table, keyed by tab_id and pro_id.
    return {integer(u"tab_id"_s), integer(u"pro_id"_s), integer(u"tap_id"_s), text(u"tap_vlr_venda"_s, 20)};
}

std::vector<FieldDef> venda()
{
    // The order header: number, client and payment, then ven_parc1 to ven_parc8, then dates,
    // totals, status, price table and company.
    std::vector<FieldDef> f = {integer(u"ven_pedido"_s), integer(u"cli_id"_s), text(u"ven_pagamento"_s, 50)};
    numbered(f, u"ven_parc"_s);
    for (FieldDef field :
         {date(u"ven_dta_cadastro"_s), date(u"ven_dta_entrega"_s), real(u"ven_tot_frete"_s),
          real(u"ven_tot_mercadoria"_s), real(u"ven_tot_nota"_s), text(u"ven_observacao"_s, 100),
          text(u"ven_status"_s, 30), integer(u"tab_id"_s), text(u"empresa"_s, 50)})
        f.push_back(std::move(field));
    return f;
}

std::vector<FieldDef> item_venda()
{
    // iven_total is a currency field while the item quantities and prices are floating point.
    return {
        integer(u"ven_pedido"_s),      integer(u"pro_id"_s),        integer(u"iven_id"_s),
        integer(u"iven_ordem"_s),      real(u"iven_qtd_produto"_s), real(u"iven_vlr_produto"_s),
        real(u"iven_vlr_flex"_s),      text(u"marca"_s, 50),        integer(u"tab_id"_s),
        text(u"pro_descricao"_s, 100), money(u"iven_total"_s),
    };
}

std::vector<FieldDef> mix()
{
    return {integer(u"pro_id"_s), real(u"qtd_periodo"_s), money(u"vlr_ult_venda"_s)};
}

std::vector<FieldDef> receber()
{
    return {
        integer(u"cli_id"_s),          integer(u"cre_id"_s),         text(u"cre_titulo"_s, 30),
        text(u"cre_parcela"_s, 10),    text(u"cre_status"_s, 30),    money(u"cre_valor"_s),
        date(u"cre_dta_vencimento"_s), text(u"cre_pagamento"_s, 50), date(u"cre_dta_emissao"_s),
    };
}

std::vector<FieldDef> hist_venda()
{
    // The history keeps its totals as currency, unlike tblVenda, whose totals are floating point.
    return {
        integer(u"ven_pedido"_s),  integer(u"cli_id"_s),        integer(u"ven_nota_base"_s),
        text(u"ven_status"_s, 30), date(u"ven_dta_cadastro"_s), money(u"ven_tot_mercadoria"_s),
        money(u"ven_tot_nota"_s),
    };
}

std::vector<FieldDef> item_hvenda()
{
    // The history items store quantity and price as currency, so they read back as exact amounts.
    return {
        integer(u"ven_pedido"_s),      integer(u"infe_id"_s),    money(u"iven_qtd_produto"_s),
        money(u"iven_vlr_produto"_s),  integer(u"iven_ordem"_s), integer(u"pro_id"_s),
        text(u"pro_descricao"_s, 100),
    };
}

} // namespace

// Every table gets the same regional settings, so amounts and dates convert the same way in all of
// them.
TdmDados::TdmDados(const Regional& regional, QObject* parent)
    : QObject(parent), tblCliente(u"tblCliente"_s, cliente(), regional),
      tblProduto(u"tblProduto"_s, produto(), regional), tblTabela(u"tblTabela"_s, tabela(), regional),
      tblTabProd(u"tblTabProd"_s, tab_prod(), regional), tblVenda(u"tblVenda"_s, venda(), regional),
      tblItemVenda(u"tblItemVenda"_s, item_venda(), regional), tblMix(u"tblMix"_s, mix(), regional),
      tblReceber(u"tblReceber"_s, receber(), regional),
      tblHistVenda(u"tblHistVenda"_s, hist_venda(), regional),
      tblItemHVenda(u"tblItemHVenda"_s, item_hvenda(), regional)
{
    setObjectName(u"dmDados"_s);
    // The most recently constructed module becomes the one that dmDados() returns.
    instance = this;
}

TdmDados::~TdmDados()
{
    if (instance == this) instance = nullptr;
}

// Null before any module is constructed and after the registered one is destroyed.
TdmDados* dmDados()
{
    return instance;
}
