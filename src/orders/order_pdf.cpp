/*
 * Turns an archived order copy into a printable A4 PDF. html_pedido builds the page as HTML,
 * adding the client's name and city and each product's description from the catalogue tables.
 * pdf_pedido lays that HTML out with QTextDocument on a QPdfWriter that writes into a memory
 * buffer, and paints each page slice and its footer itself. gravar_pdf_pedido writes those bytes
 * to a file named after the order number in the data folder. The small helpers format dates,
 * amounts and quantities the Brazilian way, and all of them yield an empty text when there is no
 * value.
 */
#include "order_pdf.h"

#include "core/context.h"
#include "core/replace_file.h"
#include "orders/order_history.h"
#include "store/catalogue_lookup.h"
#include "store/dm_dados.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Every text that comes from the copy or the catalogue passes through here, so a "<" or "&" in a
// client's name prints as itself instead of being read as markup.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// An invalid date gives an empty text, which campo then shows as a dash.
QString data_br(const QDate& date)
{
    return date.isValid() ? date.toString(u"dd/MM/yyyy"_s) : QString();
}

// "1234567,5" as "1.234.567,5": the thousands grouped with points, as Brazilian amounts are printed.
QString agrupar(QString text)
{
    // The integer part ends at the decimal comma, or at the end of the text when there is none.
    qsizetype end = text.indexOf(u',');
    if (end < 0) end = text.size();
    // A leading minus is skipped: "-123456" has end 7 and start 1, so the loop inserts only at 4
    // and gives "-123.456", never "-.123.456".
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    // Points go in from the right, so each insertion leaves the positions still to come unchanged:
    // "1234567" inserts at 4 and then at 1, giving "1.234.567".
    for (qsizetype at = end - 3; at > start; at -= 3)
        text.insert(at, u'.');
    return text;
}

// Two decimals with a comma, grouped by agrupar and prefixed with "R$ "; no value gives an empty
// cell.
QString dinheiro(const std::optional<Money>& value)
{
    return value ? u"R$ "_s + agrupar(value->format(2, u',')) : QString();
}

QString quantidade(const std::optional<Money>& value)
{
    if (!value) return {};
    // A quantity with no fraction of a unit, that is units divisible by kScale, prints without
    // decimals, so 12 shows as "12" and a fractional amount keeps two decimals.
    const bool whole = value->units() % Money::kScale == 0;
    return agrupar(value->format(whole ? 0 : 2, u','));
}

// A label and its value, one line of the header blocks; a long value takes the columns to its right.
QString campo(const QString& label, const QString& value, int span = 1)
{
    // A row of two campo calls has four cells, and a span of 3 gives the label plus three columns,
    // so the Cliente and Cidade rows line up with the rows above them. An empty value shows an em
    // dash.
    return u"<td class=\"label\">"_s + label + u"</td><td class=\"valor\" colspan=\""_s +
           QString::number(span) + u"\">"_s + (value.isEmpty() ? u"—"_s : esc(value)) + u"</td>"_s;
}

// The class names here (label, valor, itens, num, total) are the ones campo and the items table
// put on their cells.
const QString kStyle = uR"(
body { font-family: 'DejaVu Sans', 'Liberation Sans', Arial, sans-serif; font-size: 10pt; color: #1e1e1e; }
h2 { font-size: 11pt; color: #1f3b63; margin-top: 14px; margin-bottom: 4px; }
td.label { color: #555555; padding-right: 8px; }
td.valor { padding-right: 24px; }
table.itens { border-collapse: collapse; }
table.itens th { background-color: #dfe6f0; border: 1px solid #8a94a6; padding: 4px; font-weight: bold; }
table.itens td { border: 1px solid #8a94a6; padding: 4px; }
td.num { text-align: right; }
td.total { font-weight: bold; background-color: #f1f4f8; }
)"_s;

// The order as HTML for QTextDocument; every text from the copy or the catalogue is escaped.
QString html_pedido(const OrderCopy& copy, TdmDados& dados)
{
    // The client starts as its bare code and stays that way when the catalogue no longer has it,
    // so the copy prints either way.
    QString cliente = copy.cli_id;
    QString cidade;
    {
        CatalogueLookup clientes(dados.tblCliente, u"cli_id"_s);
        // After a successful find, the fields are read from tblCliente's current row.
        if (clientes.find(copy.cli_id)) {
            const Table& t = dados.tblCliente;
            if (const QString razao = t.as_text(u"cli_razao"); !razao.isEmpty()) cliente += u" - "_s + razao;
            cidade = t.as_text(u"cli_end_cidade");
            const QString estado = t.as_text(u"cli_end_estado");
            // "Campinas" and "SP" give "Campinas/SP"; with no city the state stands alone, with no
            // slash before it.
            if (!estado.isEmpty()) cidade += (cidade.isEmpty() ? u""_s : u"/"_s) + estado;
        }
    }

    // The style sheet goes in the head, so the classes used below take effect throughout the body.
    QString html = u"<html><head><style>"_s + kStyle + u"</style></head><body>"_s;

    // The header band.
    html += u"<table width=\"100%\" cellspacing=\"0\" cellpadding=\"10\" bgcolor=\"#1f3b63\"><tr>"
            u"<td width=\"70%\"><font color=\"#ffffff\"><span style=\"font-size: 16pt; font-weight: bold;\">"
            u"PEDIDO DE VENDA Nº&nbsp;"_s +
            esc(copy.pedido) + u"</span></font></td><td align=\"right\"><font color=\"#ffffff\">"_s +
            (copy.empresa.isEmpty() ? QString() : u"<b>"_s + esc(copy.empresa) + u"</b><br>"_s) +
            u"Data: "_s + data_br(copy.dia) + u"</font></td></tr></table>"_s;

    html += u"<h2>Dados do pedido</h2><table cellspacing=\"0\" cellpadding=\"2\">"_s;
    html += u"<tr>"_s + campo(u"Pedido:"_s, copy.pedido) + campo(u"Data:"_s, data_br(copy.dia)) + u"</tr>"_s;
    html +=
        u"<tr>"_s + campo(u"Empresa:"_s, copy.empresa) + campo(u"Vendedor:"_s, copy.vendedor) + u"</tr>"_s;
    html += u"<tr>"_s + campo(u"Cliente:"_s, cliente, 3) + u"</tr>"_s;
    html += u"<tr>"_s + campo(u"Cidade:"_s, cidade, 3) + u"</tr>"_s;
    html += u"</table>"_s;

    html += u"<h2>Itens</h2><table class=\"itens\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">"
            u"<thead><tr><th align=\"left\">Código</th><th align=\"left\">Descrição</th>"
            u"<th align=\"right\">Qtd.</th><th align=\"right\">Preço unit.</th>"
            u"<th align=\"right\">Valor</th></tr></thead>"_s;
    // The sum of the item values, used only when the copy carries no total; items without a value
    // add nothing.
    Money soma;
    {
        CatalogueLookup produtos(dados.tblProduto, u"pro_id"_s);
        for (const OrderItemCopy& item : copy.itens) {
            // A product the catalogue no longer has still gets its row, with an empty description.
            const QString descricao =
                produtos.find(item.pro_id) ? dados.tblProduto.as_text(u"pro_descricao") : QString();
            if (item.valor) soma += *item.valor;
            html += u"<tr><td>"_s + esc(item.pro_id) + u"</td><td>"_s + esc(descricao) +
                    u"</td><td class=\"num\">"_s + quantidade(item.quantidade) +
                    u"</td><td class=\"num\">"_s + dinheiro(item.preco) + u"</td><td class=\"num\">"_s +
                    dinheiro(item.valor) + u"</td></tr>"_s;
        }
    }
    // A copy with no items still shows one row spanning all five columns, so the table is never
    // just a header.
    if (copy.itens.isEmpty()) html += u"<tr><td colspan=\"5\" align=\"center\">Pedido sem itens</td></tr>"_s;
    // The total the order was sent with; a copy without one shows the sum of its items.
    const std::optional<Money> total = copy.tot_mercadoria ? copy.tot_mercadoria : std::optional(soma);
    html += u"<tr><td class=\"total\" colspan=\"4\" align=\"right\">Total do pedido</td>"
            u"<td class=\"total num\">"_s +
            dinheiro(total) + u"</td></tr></table>"_s;

    html += u"<h2>Condições</h2><table cellspacing=\"0\" cellpadding=\"2\">"_s;
    html += u"<tr>"_s + campo(u"Forma de pagamento:"_s, copy.pagamento) + u"</tr>"_s;
    // Terms are joined with slashes, so ["30","60","90"] gives "30/60/90 dias"; no terms give a
    // dash.
    html += u"<tr>"_s +
            campo(u"Prazo:"_s, copy.parcelas.isEmpty() ? QString() : copy.parcelas.join(u'/') + u" dias"_s) +
            u"</tr>"_s;
    html += u"<tr>"_s +
            campo(u"Entrega:"_s, copy.entrega.isValid() ? data_br(copy.entrega) : u"não informada"_s) +
            u"</tr></table>"_s;

    // The section appears only when the observation has more than blank space. CR LF lines lose
    // their CR, each line is escaped, and the lines are joined with <br> because HTML would
    // otherwise fold the newlines into spaces.
    if (!copy.observacao.trimmed().isEmpty()) {
        QStringList lines = copy.observacao.split(u'\n');
        for (QString& line : lines) {
            if (line.endsWith(u'\r')) line.chop(1);
            line = esc(line);
        }
        html += u"<h2>Observações</h2><p>"_s + lines.join(u"<br>"_s) + u"</p>"_s;
    }
    html += u"</body></html>"_s;
    return html;
}

} // namespace

QByteArray pdf_pedido(const OrderCopy& copy, TdmDados& dados)
{
    // The PDF is written to memory, so a failure to write the file belongs to gravar_pdf_pedido
    // alone.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(u"Pedido "_s + copy.pedido);
        writer.setCreator(u"Pedidos Vendedor"_s);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        // Laid out at the screen's resolution, so that the HTML's pixel sizes mean what they mean
        // on screen; the text stays vector all the same.
        writer.setResolution(96);

        QTextDocument document;
        // Sets the layout to measure fonts against the writer, so line breaks match what gets
        // painted.
        document.documentLayout()->setPaintDevice(&writer);
        QFont font({u"DejaVu Sans"_s, u"Liberation Sans"_s, u"Arial"_s}, 10);
        font.setStyleHint(QFont::SansSerif);
        document.setDefaultFont(font);
        // The page layout already gives 15 mm margins, so the document adds none of its own.
        document.setDocumentMargin(0);
        document.setHtml(html_pedido(copy, dados));

        // The pages are drawn here rather than by QTextDocument::print, which adds margins of its own
        // and scales by the screen's resolution.
        const QFontMetricsF footer_metrics(font, &writer);
        // A band two lines tall is kept at the foot of every page for the page-number line.
        const qreal footer = footer_metrics.height() * 2;
        const QSizeF page(writer.width(), writer.height() - footer);
        document.setPageSize(page);
        // Counted only after setPageSize, since the page count depends on the page height.
        const int pages = document.pageCount();
        QPainter painter(&writer);
        for (int p = 0; p < pages; ++p) {
            if (p > 0) writer.newPage();
            painter.save();
            // For page p the painter is shifted up by p page heights, and the clip rectangle
            // starts at that height. With p = 1 only the document's second slice lands on the
            // second page.
            painter.translate(0, -p * page.height());
            document.drawContents(&painter, QRectF(QPointF(0, p * page.height()), page));
            painter.restore();
            // Font and pen are set after restore, because restore would undo anything set inside
            // the save.
            painter.setFont(font);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            // The footer is right-aligned in the reserved band, e.g. "Pedido 812 · página 2 de 3".
            painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                             u"Pedido %1 · página %2 de %3"_s.arg(copy.pedido).arg(p + 1).arg(pages));
        }
    }
    return buffer.data();
}

QString gravar_pdf_pedido(const Context& context, TdmDados& dados, const OrderCopy& copy)
{
    const QByteArray pdf = pdf_pedido(copy, dados);
    // The file name carries the order number, so writing the same order again replaces its earlier
    // PDF.
    const QString path = context.path(u"pedido_"_s + copy.pedido + u".pdf"_s);
    replace_file(path, pdf, u"Não foi possível gravar o arquivo "_s + QDir::toNativeSeparators(path));
    return path;
}
