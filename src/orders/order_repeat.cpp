/*
 * Decides whether an archived order may be composed again, and turns its items into inputs for the
 * order screen. The check is that its client is still in the catalogue. Each item takes the
 * catalogue's current description and price, with the named price table's price preferred when
 * that table lists the product.
 */
#include "order_repeat.h"

#include "orders/order_history.h"
#include "store/catalogue_lookup.h"
#include "store/dm_dados.h"

using namespace Qt::StringLiterals;

QString repeticao_impedida(TdmDados& dados, const OrderCopy& copy)
{
    CatalogueLookup clientes(dados.tblCliente, u"cli_id"_s);
    // An empty text means the client was found and the repeat may go ahead.
    if (clientes.find(copy.cli_id)) return {};
    return u"O cliente %1 do pedido %2 não está mais no catálogo: o pedido não pode ser repetido."_s.arg(
        copy.cli_id, copy.pedido);
}

RepeatedItems repetir_itens(TdmDados& dados, const OrderCopy& copy, const QString& tabela)
{
    RepeatedItems out;
    CatalogueLookup produtos(dados.tblProduto, u"pro_id"_s);
    for (const OrderItemCopy& item : copy.itens) {
        // An item with no readable quantity, or whose product the catalogue no longer has, goes to
        // fora and is left out.
        if (!item.quantidade || !produtos.find(item.pro_id)) {
            out.fora << item.pro_id;
            continue;
        }
        ItemInput in;
        in.pro_id = item.pro_id;
        in.qtd = *item.quantidade;
        in.descricao = dados.tblProduto.as_text(u"pro_descricao").toUpper();
        in.vlr = dados.tblProduto.as_money(u"pro_vlr_venda");
        // "0" marks the product's own price; the table's id replaces it only when preco_tabela
        // returns a price.
        in.tab_id = u"0"_s;
        if (const std::optional<TablePrice> price = preco_tabela(dados, tabela, item.pro_id)) {
            in.vlr = price->valor;
            in.tab_id = QString::number(price->tab_id);
        }
        out.itens << in;
    }
    return out;
}
