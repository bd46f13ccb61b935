/*
 * Keeps the order in progress as one JSON object in the data folder and reads it back.
 * gravar_rascunho writes every field of an OrderDraft as a JSON string and the items as an array
 * of objects. ler_rascunho parses the file and rebuilds the draft through draft_from, which checks
 * each field and turns the first shape it rejects into a FileError naming the file.
 * por_de_lado_rascunho moves a rejected file aside and apagar_rascunho removes the file.
 * pergunta_rascunho words the question put to the salesperson, and pedido_usado tells whether the
 * draft's number was taken since.
 */
#include "order_draft.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/replace_file.h"
#include "core/text.h"
#include "orders/pending_orders.h"
#include "server/json_parse.h"
#include "server/json_value.h"
#include "server/json_write.h"
#include "store/table.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Both names are resolved in the data folder through context.path. After a set-aside, kFile no
// longer exists, so the next ler_rascunho returns nothing instead of failing again.
const QString kFile = u"pedido_em_andamento.json"_s;
const QString kSetAside = u"pedido_em_andamento.danificado.json"_s;
// A draft of a thousand items is some hundred kilobytes; anything far larger is not one.
constexpr qint64 kMaxDraft = qint64{16} << 20;
// Seconds, no time zone. A stamp that does not parse leaves gravado_em invalid rather than
// failing, and pergunta_rascunho then leaves the time out.
const QString kStamp = u"yyyy-MM-ddTHH:mm:ss"_s;

// Every value in the file, amounts included, is a JSON string; read_text rejects any other kind.
JsonValue text(const QString& value)
{
    return JsonValue::string(utf8(value));
}

// Amounts go in their shortest form with a point as the decimal separator, whatever the regional
// settings; read_amount parses them with the same point.
JsonValue amount(Money value)
{
    return JsonValue::string(utf8(value.shortest(u'.')));
}

// Carries why a parsed file is not a draft. It never leaves this file: ler_rascunho puts its text
// into a FileError.
struct Damaged {
    QString what;
};

// An absent key reads as empty text, so a missing field is no damage; a key present with any
// non-string value is.
QString read_text(const JsonValue& object, std::string_view key)
{
    const JsonValue* v = object.find(key);
    if (!v) return {};
    if (!v->is_string()) throw Damaged{qs(key) + u" não é um texto"_s};
    return qs(v->text());
}

// Goes through read_text, so an amount stored as a JSON number is damage too. Text Money::parse
// rejects is quoted in the message through outside_text.
Money read_amount(const JsonValue& object, std::string_view key)
{
    const QString value = read_text(object, key);
    const std::optional<Money> m = Money::parse(value, u'.');
    if (!m) throw Damaged{qs(key) + u" não é um valor: \""_s + outside_text(value, 40) + u'"'};
    return *m;
}

OrderDraft draft_from(const JsonValue& root)
{
    if (!root.is_object()) throw Damaged{u"não é um objeto"_s};
    OrderDraft d;
    d.pedido = read_text(root, "PEDIDO");
    d.cli_id = read_text(root, "CLI_ID");
    d.cliente = read_text(root, "CLIENTE");
    d.pagamento = read_text(root, "PAGAMENTO");
    d.tabela = read_text(root, "TABELA");
    d.entrega = read_text(root, "ENTREGA");
    d.taxa_entrega = read_text(root, "TAXA_ENTREGA");
    d.observacao = read_text(root, "OBSERVACAO");
    d.gravado_em = QDateTime::fromString(read_text(root, "GRAVADO_EM"), kStamp);
    // The count is compared with d.parcelas.size(), the array's fixed eight, so a file with seven
    // or nine terms is rejected rather than padded or cut.
    const JsonValue* parcelas = root.find("PARCELAS");
    if (!parcelas || !parcelas->is_array() || parcelas->size() != d.parcelas.size())
        throw Damaged{u"PARCELAS não são oito prazos"_s};
    for (std::size_t i = 0; i < d.parcelas.size(); ++i) {
        const JsonValue& p = parcelas->at(i);
        if (!p.is_string()) throw Damaged{u"PARCELAS não são oito prazos"_s};
        d.parcelas[i] = qs(p.text());
    }
    const JsonValue* itens = root.find("ITENS");
    if (!itens || !itens->is_array()) throw Damaged{u"ITENS não é uma lista"_s};
    for (std::size_t i = 0; i < itens->size(); ++i) {
        const JsonValue& item = itens->at(i);
        if (!item.is_object()) throw Damaged{u"um item não é um objeto"_s};
        DraftItem it{read_text(item, "PRO_ID"), read_text(item, "DESCRICAO"), read_text(item, "TAB_ID"),
                     read_amount(item, "QTD"), read_amount(item, "VLR")};
        // Only the product id is required; an empty description or table is kept as read.
        if (it.pro_id.isEmpty()) throw Damaged{u"um item não tem produto"_s};
        d.itens.append(std::move(it));
    }
    // Checked after the items, so a file that also has a bad item reports the item first.
    if (d.pedido.isEmpty()) throw Damaged{u"não tem o número do pedido"_s};
    // The screen adds the items up again as it restores them: a total it cannot hold is no draft.
    try {
        Money total;
        for (const DraftItem& item : std::as_const(d.itens))
            total += item.qtd * item.vlr;
    } catch (const ConversionError&) {
        // Money arithmetic raises ConversionError on overflow; here it becomes damage, so an
        // overflowing total reaches the caller as a damaged file and not as a ConversionError.
        throw Damaged{u"o total passa do limite"_s};
    }
    return d;
}

} // namespace

// Rows are read by index through value_at and money_at, not by moving the cursor. Each field index
// is looked up once before the loop. An amount that does not read as Money becomes a default
// Money().
QList<DraftItem> itens_rascunho(const Table& t)
{
    const int pro_id = t.field_index(u"pro_id");
    const int descricao = t.field_index(u"pro_descricao");
    const int tab_id = t.field_index(u"tab_id");
    const int qtd = t.field_index(u"iven_qtd_produto");
    const int vlr = t.field_index(u"iven_vlr_produto");
    QList<DraftItem> out;
    out.reserve(t.record_count());
    for (int row = 0; row < t.record_count(); ++row)
        out.append({t.value_at(row, pro_id).toString(), t.value_at(row, descricao).toString(),
                    t.value_at(row, tab_id).toString(), t.money_at(row, qtd).value_or(Money()),
                    t.money_at(row, vlr).value_or(Money())});
    return out;
}

void gravar_rascunho(const Context& context, OrderDraft& draft)
{
    // Stamped before the JSON is built, so the file and the caller's draft carry the same moment;
    // this is why the draft is taken by reference.
    draft.gravado_em = QDateTime::currentDateTime();
    JsonValue root = JsonValue::object();
    root.insert("PEDIDO", text(draft.pedido));
    root.insert("CLI_ID", text(draft.cli_id));
    root.insert("CLIENTE", text(draft.cliente));
    root.insert("PAGAMENTO", text(draft.pagamento));
    root.insert("TABELA", text(draft.tabela));
    root.insert("ENTREGA", text(draft.entrega));
    JsonValue parcelas = JsonValue::array();
    for (const QString& p : draft.parcelas)
        parcelas.push_back(text(p));
    root.insert("PARCELAS", std::move(parcelas));
    root.insert("TAXA_ENTREGA", text(draft.taxa_entrega));
    root.insert("OBSERVACAO", text(draft.observacao));
    root.insert("GRAVADO_EM", text(draft.gravado_em.toString(kStamp)));
    JsonValue itens = JsonValue::array();
    itens.reserve(static_cast<std::size_t>(draft.itens.size()));
    for (const DraftItem& item : draft.itens) {
        JsonValue o = JsonValue::object();
        o.insert("PRO_ID", text(item.pro_id));
        o.insert("DESCRICAO", text(item.descricao));
        o.insert("TAB_ID", text(item.tab_id));
        o.insert("QTD", amount(item.qtd));
        o.insert("VLR", amount(item.vlr));
        itens.push_back(std::move(o));
    }
    root.insert("ITENS", std::move(itens));
    // One compact object ended by CRLF. replace_file receives the whole byte string and the text
    // for the FileError it raises.
    const std::string bytes = to_json(root) + "\r\n";
    const QString path = context.path(kFile);
    replace_file(path, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                 u"Não foi possível guardar o pedido em andamento em "_s + QDir::toNativeSeparators(path));
}

std::optional<OrderDraft> ler_rascunho(const Context& context)
{
    const QString path = context.path(kFile);
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(u"Não foi possível ler o pedido não concluído "_s + shown + u": "_s +
                        file_cause(file));
    try {
        // The size is checked before readAll, so an oversized file is never loaded. kMaxDraft is
        // 16 << 20, that is 16,777,216 bytes.
        if (file.size() > kMaxDraft) throw Damaged{u"é grande demais"_s};
        const QByteArray bytes = file.readAll();
        std::optional<JsonValue> root;
        try {
            // A ProtocolError from the parser is swallowed and leaves root empty, so malformed
            // JSON takes the same Damaged path as a wrong shape.
            root = parse_json(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        } catch (const ProtocolError&) {
        }
        if (!root) throw Damaged{u"não é JSON"_s};
        return draft_from(*root);
    } catch (const Damaged& d) {
        throw FileError(u"O pedido não concluído guardado em "_s + shown + u" está danificado ("_s + d.what +
                        u")."_s);
    }
}

void apagar_rascunho(const Context& context)
{
    QFile file(context.path(kFile));
    // A missing file is no error, so calling this when there is no draft does nothing.
    if (file.exists() && !file.remove())
        throw FileError(u"Não foi possível apagar o pedido em andamento "_s +
                        QDir::toNativeSeparators(file.fileName()) + u": "_s + file_cause(file));
}

QString por_de_lado_rascunho(const Context& context)
{
    const QString to = context.path(kSetAside);
    // An older set-aside file is removed first, because QFile::rename does not replace an existing
    // target. The result of that removal is not checked; a rename that then fails still raises.
    QFile::remove(to);
    QFile file(context.path(kFile));
    if (!file.rename(to))
        throw FileError(u"Não foi possível pôr de lado o pedido não concluído "_s +
                        QDir::toNativeSeparators(file.fileName()) + u": "_s + file_cause(file));
    return QDir::toNativeSeparators(to);
}

QString pergunta_rascunho(const OrderDraft& draft)
{
    // The client's name comes first, else its id, else a note that none was chosen. For example,
    // cli_id 12 with no name and 3 items gives "Há um pedido não concluído do cliente 12 com 3
    // itens", followed by the time when gravado_em is valid.
    const QString de = !draft.cliente.isEmpty()  ? u"de "_s + draft.cliente
                       : !draft.cli_id.isEmpty() ? u"do cliente "_s + draft.cli_id
                                                 : u"ainda sem cliente,"_s;
    const qsizetype n = draft.itens.size();
    const QString itens = n == 1 ? u"1 item"_s : QString::number(n) + u" itens"_s;
    const QString quando = draft.gravado_em.isValid()
                               ? u" ("_s + draft.gravado_em.toString(u"dd/MM/yyyy HH:mm"_s) + u')'
                               : QString();
    return u"Há um pedido não concluído %1 com %2%3. Recuperar?"_s.arg(de, itens, quando);
}

bool pedido_usado(const Context& context, const QString& pedido)
{
    // Lists the whole order history on each call. The number counts as used when any entry's key
    // carries the same text.
    const QList<OrderEntry> entries = listar_pedidos(context);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const OrderEntry& e) { return e.key.pedido == pedido; });
}
