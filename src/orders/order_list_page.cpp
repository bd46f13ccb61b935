/*
 * Shows the saved orders as a list and acts on the selected one. recarregar builds the rows from
 * linhas_pedidos in a fresh Table, moves them into tblPedidos, and then puts the cursor back on
 * the order it was on. Each action takes the current row's number and day as an OrderKey and loads
 * that order's copy. It then writes and opens the PDF, opens a new order screen that repeats the
 * order, or mails the PDF. Every action runs inside run_guarded with the context's messages.
 */
#include "order_list_page.h"

#include "core/context.h"
#include "core/error_report.h"
#include "core/messages.h"
#include "orders/frm_cad_pedidos.h"
#include "orders/order_history.h"
#include "orders/order_pdf.h"
#include "orders/order_repeat.h"
#include "store/catalogue_lookup.h"
#include "store/dm_dados.h"
#include "ui/db_grid.h"
#include "ui/desktop_mail.h"
#include "ui/look.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// dia is a real date that, together with pedido, finds a row again and makes its key. data and
// total are text already formatted for display.
std::vector<FieldDef> campos()
{
    return {
        {u"pedido"_s, FieldType::String, 0}, {u"dia"_s, FieldType::Date, 0},
        {u"data"_s, FieldType::String, 0},   {u"cliente"_s, FieldType::String, 0},
        {u"total"_s, FieldType::String, 0},  {u"situacao"_s, FieldType::String, 0},
    };
}

} // namespace

OrderListPage::OrderListPage(const Context& context, TdmDados& dados, QWidget* parent)
    : QWidget(parent), context_(context), dados_(dados),
      tblPedidos(u"tblPedidos"_s, campos(), context.regional)
{
    setObjectName(u"TabSheet3"_s);
    setAccessibleName(u"Pedidos"_s);

    dbgPedidos = new DbGrid(this);
    dbgPedidos->setObjectName(u"dbgPedidos"_s);
    dbgPedidos->setAccessibleName(u"Lista de pedidos"_s);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Five columns are shown; dia has none and serves only in the key. Cliente's width of 0 is
    // left to the stretch below.
    dbgPedidos->bind(dsPedidos,
                     {
                         {u"pedido"_s, u"Pedido"_s, {}, {}, 80},
                         {u"data"_s, u"Data"_s, {}, {}, 90},
                         {u"cliente"_s, u"Cliente"_s, {}, {}, 0},
                         {u"total"_s, u"Total"_s, right, {}, 100},
                         {u"situacao"_s, u"Situação"_s, {}, {}, 110},
                     },
                     *context_.messages);
    // Section 2 is Cliente in the order bound above; it takes whatever width the fixed columns
    // leave.
    dbgPedidos->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The rows stand for files: deleting one here would delete nothing.
    dbgPedidos->forbid_row_removal();

    auto* buttons = new QHBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgPedidos);
    layout->addLayout(buttons);

    // Each action: a button captioned with its key, and the key itself while the page is the one in
    // use, so that the keys mean nothing else elsewhere on the screen.
    const struct {
        const char* name;
        const char* button;
        const char* picture;
        QString caption;
        Qt::Key key;
        void (OrderListPage::*run)();
    } actions[] = {
        {"VisualizarPedido1", "btnVisualizar", "visualizar", u"Ver PDF (F4)"_s, Qt::Key_F4,
         &OrderListPage::abrir_pdf},
        {"RepetirPedido1", "btnRepetir", "pedidos", u"Repetir (F7)"_s, Qt::Key_F7, &OrderListPage::repetir},
        {"EnviarEmail1", "btnEnviarEmail", "exportar", u"Enviar por e-mail (F8)"_s, Qt::Key_F8,
         &OrderListPage::enviar_email},
    };
    // The QAction and the button of each entry connect to the same member function, so F4 and the
    // "Ver PDF" button run the same code.
    for (const auto& a : actions) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(a.name));
        action->setShortcut(QKeySequence(a.key));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, a.run);
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(a.button));
        make_picture_button(button, QString::fromLatin1(a.picture), a.caption, {}, 24);
        button->setText(a.caption);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
        connect(button, &QToolButton::clicked, this, a.run);
    }
    buttons->addStretch();
    // A double-click on a row opens its PDF, the same as F4.
    connect(dbgPedidos, &QAbstractItemView::doubleClicked, this, &OrderListPage::abrir_pdf);
}

OrderListPage::~OrderListPage() = default;

void OrderListPage::recarregar()
{
    run_guarded(*context_.messages, [this] {
        // The current order's number and day are taken before the rows are replaced. had is false
        // when no row is current, and the cursor then goes to the first row.
        const bool had = tblPedidos.current_visible() >= 0;
        const QString pedido = tblPedidos.as_text(u"pedido");
        const QDate dia = tblPedidos.as_date(u"dia");

        Table rows(u"tblPedidos"_s, campos(), context_.regional);
        for (const OrderListRow& row : linhas_pedidos(context_, dados_)) {
            rows.append();
            rows.set_text(u"pedido", row.pedido);
            rows.set_date(u"dia", row.key.dia);
            rows.set_text(u"data", row.data);
            rows.set_text(u"cliente", row.cliente);
            rows.set_text(u"total", row.total);
            rows.set_text(u"situacao", row.situacao);
            rows.post();
        }
        // The rows are built apart and moved in at once, so if linhas_pedidos throws, the old list
        // stays as it was.
        tblPedidos.take_rows(rows);
        // The row is found again by number and day together, the same pair selecionado() makes
        // into the key. When that order is gone, the cursor goes to the first row.
        if (!had || !tblPedidos.locate(u"pedido;dia", {QVariant(pedido), QVariant(dia)})) tblPedidos.first();
    });
}

OrderKey OrderListPage::selecionado() const
{
    // Read from the current row; every action checks current_visible() >= 0 before calling this.
    return {tblPedidos.as_text(u"pedido"), tblPedidos.as_date(u"dia")};
}

void OrderListPage::abrir_pdf()
{
    run_guarded(*context_.messages, [this] {
        if (tblPedidos.current_visible() < 0) return;
        const QString path = gravar_pdf_pedido(context_, dados_, ler_copia_pedido(context_, selecionado()));
        // open_document may be absent from the context; the PDF is then written but not opened.
        if (context_.open_document) context_.open_document(path);
    });
}

void OrderListPage::repetir()
{
    run_guarded(*context_.messages, [this] {
        if (tblPedidos.current_visible() < 0) return;
        const OrderCopy copy = ler_copia_pedido(context_, selecionado());
        // Told before a number is used up on a screen that could do nothing.
        if (const QString impedida = repeticao_impedida(dados_, copy); !impedida.isEmpty()) {
            context_.messages->warning(impedida);
            return;
        }
        // copy is captured by reference, which holds because abrir_tela_pedido waits for the
        // screen to close. prepare calls the screen's repetir once the screen has its number.
        abrir_tela_pedido(context_, dados_, this,
                          [&copy](Tfrm_Cad_Pedidos& screen) { screen.repetir(copy); });
        // Reloaded once the screen closes, whether or not the new order was saved.
        recarregar();
    });
}

void OrderListPage::enviar_email()
{
    run_guarded(*context_.messages, [this] {
        if (tblPedidos.current_visible() < 0) return;
        const OrderCopy copy = ler_copia_pedido(context_, selecionado());
        const QString path = gravar_pdf_pedido(context_, dados_, copy);
        MailMessage message;
        message.subject = u"Pedido %1 — %2"_s.arg(copy.pedido, copy.empresa);
        message.attachment = path;
        {
            // The client's e-mail is looked up by cli_id. A client no longer in the catalogue
            // leaves the recipient empty, and the message still goes out with the PDF attached.
            CatalogueLookup clientes(dados_.tblCliente, u"cli_id"_s);
            if (clientes.find(copy.cli_id))
                message.to = mail_address(dados_.tblCliente.as_text(u"cli_email"));
        }
        // Three tries in order: hand the message to a mail program, else open the PDF's folder and
        // name the file to attach, else only say where the PDF is. A callback missing from the
        // context counts as a failed try.
        if (context_.send_mail && context_.send_mail(message)) return;
        const QString shown = QDir::toNativeSeparators(path);
        if (context_.show_in_folder && context_.show_in_folder(path)) {
            context_.messages->information(u"Nenhum programa de e-mail deste computador pôde anexar o "
                                           u"pedido. A pasta do PDF foi aberta: "
                                           u"anexe %1 a uma mensagem para o cliente."_s.arg(shown));
            return;
        }
        context_.messages->warning(
            u"Nenhum programa de e-mail deste computador pôde anexar o pedido. O PDF do "
            u"pedido está em %1: anexe-o a uma mensagem para o cliente."_s.arg(shown));
    });
}
