// Times what keeping the order in progress adds to each change of the order screen, with an order of
// 200 items: the items read from tblItemVenda and the draft written whole and forced to the disk, as
// the screen does once per change. Beside it, the addition of one item itself.
//   draft_bench [items] [rounds] [folder]   (200, 200, a temporary folder)
// The folder matters: the draft goes where the data folder is, and forcing it to the disk costs what
// that disk costs.
#include "core/context.h"
#include "orders/order_draft.h"
#include "orders/order_items.h"
#include "store/dm_dados.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))];
    };
    std::printf("%-28s median %.3f ms  p95 %.3f ms  max %.3f ms\n", what, at(0.5), at(0.95), times.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int items = args.size() > 1 ? args[1].toInt() : 200;
    const int rounds = args.size() > 2 ? args[2].toInt() : 200;
    QTemporaryDir temporary;
    Context context;
    context.data_folder = (args.size() > 3 ? args[3] : temporary.path()) + u'/';
    context.regional = Regional::brazil();

    TdmDados dados(context.regional);
    Table& t = dados.tblItemVenda;
    filtrar_itens(t, u"10000"_s);
    std::vector<double> add, keep;
    OrderDraft draft;
    draft.pedido = u"10000"_s;
    draft.cli_id = u"12"_s;
    draft.cliente = u"MERCADO BOM PRECO LTDA"_s;
    for (int i = 0; i < items + rounds; ++i) {
        const ItemInput item{u"10000"_s,
                             u"3"_s,
                             QString::number(1000 + i),
                             Money::from_whole(i % 7 + 1).value(),
                             Money::from_cents(1990 + i),
                             u"PRODUTO DE TESTE NUMERO %1 CAIXA 12X1KG"_s.arg(i)};
        auto start = std::chrono::steady_clock::now();
        incluir_item(t, item);
        filtrar_itens(t, u"10000"_s);
        const double added = ms_since(start);
        if (i < items) continue;
        add.push_back(added);
        // The item count stays near `items`: one added, the first one taken out again.
        start = std::chrono::steady_clock::now();
        draft.itens = itens_rascunho(t);
        gravar_rascunho(context, draft);
        keep.push_back(ms_since(start));
        t.set_current_visible(0);
        t.delete_current();
    }
    std::printf("draft_bench: %d items, %d rounds, folder %s\n", items, rounds,
                qPrintable(context.data_folder));
    report("item added (tblItemVenda)", add);
    report("draft kept (extra work)", keep);
    return 0;
}
