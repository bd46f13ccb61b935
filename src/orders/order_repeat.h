#pragma once

#include "orders/order_items.h"

#include <QList>
#include <QString>
#include <QStringList>

class TdmDados;
struct OrderCopy;

// An earlier order's items, to be composed again at today's prices.
struct RepeatedItems {
    // pedido is left empty: the screen files them under its own number.
    QList<ItemInput> itens;
    // The codes of the copy's products that the catalogue no longer has, or whose quantity could not
    // be read: left out.
    QStringList fora;
};

// Why the order cannot be repeated: its client is no longer in the catalogue. Empty when it can.
QString repeticao_impedida(TdmDados& dados, const OrderCopy& copy);

// Each item of the copy with its quantity, the catalogue's description and today's price: the named
// table's when it has one for the product (its id then goes with the item, as a pick from the screen
// leaves it), the product's own price otherwise. The catalogue's current rows stay where they were.
RepeatedItems repetir_itens(TdmDados& dados, const OrderCopy& copy, const QString& tabela);
