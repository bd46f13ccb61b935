/*
 * The order entry screen. The salesperson picks a client, then products from the catalogue search
 * or from the client's mix, and each item goes into tblItemVenda under the number shown in
 * lblPedido. edtTot_Pedido keeps the running total. Changes to fields and items start a zero-delay
 * single-shot timer, so a burst of edits in one pass of the event loop becomes one draft write,
 * and the destructor flushes a pending one. atualizar_paineis recomputes the due-date and warning
 * panels while paineis_ is on. The expected order is construction, set_pedido, an optional prepare
 * such as repetir, then exec; a successful save deletes the draft and accepts the dialog.
 */
#include "frm_cad_pedidos.h"
#include "ui_frm_cad_pedidos.h"

#include "catalogue/frm_lista_clientes.h"
#include "catalogue/list_search.h"
#include "core/context.h"
#include "core/error_report.h"
#include "core/errors.h"
#include "core/messages.h"
#include "orders/mix_list.h"
#include "orders/order_alerts.h"
#include "orders/order_dates.h"
#include "orders/order_draft.h"
#include "orders/order_history.h"
#include "orders/order_items.h"
#include "orders/order_repeat.h"
#include "orders/order_request.h"
#include "orders/order_save.h"
#include "orders/purchase_mix.h"
#include "settings/settings.h"
#include "store/catalogue_lookup.h"
#include "store/dm_dados.h"
#include "ui/look.h"
#include "ui/screen.h"
#include "ui/screen_menu.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Upper-cases each name, so table descriptions match the capitalised text the combo shows.
QStringList capitals(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << name.toUpper();
    return out;
}

// A memo whose letters are capitals, typed or pasted.
void capitalise_memo(QPlainTextEdit* memo)
{
    // Runs on each change. Text already in capitals returns at once, so ordinary typing keeps its
    // cursor and undo history.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString text = memo->toPlainText();
        const QString upper = text.toUpper();
        if (upper == text) return;
        QTextCursor cursor = memo->textCursor();
        const int at = cursor.position();
        // Blocking the memo's signals stops setPlainText from calling this slot again. It also
        // stops a second textChanged from reaching the draft slot connected later in the
        // constructor.
        const QSignalBlocker block(memo);
        memo->setPlainText(upper);
        cursor = memo->textCursor();
        // Upper-casing can change the length, so the old position is clamped to the new text.
        cursor.setPosition(std::min(at, static_cast<int>(upper.size())));
        memo->setTextCursor(cursor);
    });
}

void capitalise_combo(QComboBox* combo)
{
    // NoInsert keeps Enter from adding the typed text as a new entry of the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    capitalise_letters(combo->lineEdit());
}

} // namespace

Tfrm_Cad_Pedidos::Tfrm_Cad_Pedidos(const Context& context, TdmDados& dados, QWidget* parent)
    : QDialog(parent), context_(context), dados_(dados), ui(std::make_unique<Ui::Tfrm_Cad_Pedidos>())
{
    ui->setupUi(this);
    prepare_screen(this);

    capitalise_letters(ui->edtCliente);
    capitalise_letters(ui->edtProduto);
    capitalise_letters(ui->edtMix);
    capitalise_combo(ui->cbxPagamentos);
    capitalise_combo(ui->cbxTabelas);
    capitalise_memo(ui->memObs);
    // The offered payment forms; being editable, the combo still takes other typed text.
    ui->cbxPagamentos->addItems({u"BOLETO"_s, u"CREDITO"_s, u"DEBITO"_s, u"DEPOSITO"_s, u"DINHEIRO"_s,
                                 u"TRANSFERENCIA"_s, u"CARTEIRA"_s, u"CHEQUE"_s, u"PIX"_s});
    ui->cbxPagamentos->lineEdit()->setPlaceholderText(u"FORMA DE PAGAMENTO"_s);
    ui->cbxTabelas->lineEdit()->setPlaceholderText(u"TABELA DE PREÇO"_s);

    const Regional& regional = context_.regional;
    // Installments and quantities show no decimals, amounts two.
    for (NumberEdit* edit : {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4, ui->edtP5, ui->edtP6, ui->edtP7,
                             ui->edtP8, ui->edtQtd, ui->edtQtdMix})
        edit->set_format(regional, 0);
    for (NumberEdit* edit : {ui->edtVlrVenda, ui->edtVlrMix, ui->edtTaxaEntrega, ui->edtTot_Pedido})
        edit->set_format(regional, 2);
    ui->edtDtaEntrega->set_format(regional);
    ui->edtDtaEntrega->calendar()->setText(u"Calendário"_s);
    ui->layoutParcelas->setRowStretch(4, 1);
    ui->memAlertas->setStyleSheet(u"color: rgb(200, 0, 0);"_s);
    ui->memDatas->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
    ui->memAlertas->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
    apply_tab_style(ui->pgcProduto);

    make_picture_button(ui->btnPesqClie, u"pesquisar"_s, u"Pesquisar cliente"_s, {}, 24);
    make_picture_button(ui->btnLimparClie, u"limpar"_s, u"Limpar pesquisa de cliente"_s, {}, 24);
    make_picture_button(ui->btnPesqProd, u"pesquisar"_s, u"Pesquisar produto"_s, {}, 24);
    make_picture_button(ui->btnLimparProd, u"limpar"_s, u"Limpar pesquisa de produto"_s, {}, 24);
    make_picture_button(ui->edtAddProd, u"adicionar"_s, u"Adicionar item"_s, {}, 24);
    make_picture_button(ui->btnExcluir, u"remover"_s, u"Excluir item"_s, {}, 24);
    make_picture_button(ui->btnPesqMix, u"pesquisar"_s, u"Pesquisar produto do mix"_s, {}, 24);
    make_picture_button(ui->btnLimparMix, u"limpar"_s, u"Limpar produto do mix"_s, {}, 24);
    make_picture_button(ui->btnAddMix, u"adicionar"_s, u"Adicionar item do mix"_s, {}, 24);
    make_picture_button(ui->btnGravar, u"gravar"_s, u"Gravar pedido"_s, u"F2"_s);
    make_picture_button(ui->btnCancelar, u"cancelar"_s, u"Cancelar pedido"_s, u"F3"_s);
    make_picture_button(ui->btnFechar, u"fechar"_s, u"Fechar"_s, u"Esc"_s);

    ui->dbgPesquisa->bind(
        dados_.dsProduto,
        {
            {u"pro_id"_s, u"ID"_s, {}, {}, 80},
            {u"pro_descricao"_s, u"Descrição"_s, {}, {}, 520},
            {u"pro_vlr_venda"_s, u"Valor Venda"_s, Qt::AlignRight | Qt::AlignVCenter, {}, 120},
        },
        *context_.messages);
    ui->dbgItemVenda->bind(dados_.dsItemVenda,
                           {
                               {u"pro_id"_s, u"ID"_s, {}, {}, 80},
                               {u"pro_descricao"_s, u"Descrição"_s, {}, {}, 460},
                               {u"iven_qtd_produto"_s, u"Qtd"_s, {}, {}, 80},
                               {u"iven_vlr_produto"_s, u"Valor"_s, {}, u"0.00"_s, 110},
                               {u"iven_total"_s, u"Total"_s, {}, u"0.00"_s, 110},
                           },
                           *context_.messages);
    // Taking a row out of the grid would leave its amount in the total.
    ui->dbgItemVenda->set_row_removal(
        [this] { run_guarded(*context_.messages, [this] { excluir_item_atual(); }); });
    // Built before DBGrid2 is bound, because the grid takes the mix list's data set.
    mix_ = std::make_unique<MixList>(dados_, context_.regional);
    ui->DBGrid2->bind(
        mix_->dsMixCliente,
        {
            {u"pro_id"_s, u"Codigo"_s, {}, {}, 80},
            {u"pro_descricao"_s, u"Produto"_s, {}, {}, 420},
            {u"qtd_periodo"_s, u"Qtd Período"_s, Qt::AlignRight | Qt::AlignVCenter, {}, 110},
            {u"vlr_ult_venda"_s, u"Últ. Valor"_s, Qt::AlignRight | Qt::AlignVCenter, u"0.00"_s, 110},
        },
        *context_.messages);
    for (QTableView* grid :
         {static_cast<QTableView*>(ui->dbgPesquisa), static_cast<QTableView*>(ui->dbgItemVenda),
          static_cast<QTableView*>(ui->DBGrid2)})
        grid->horizontalHeader()->setStretchLastSection(true);

    PopupMenu1 = make_popup_menu(this);
    // The save and cancel buttons are captioned F2 and F3: the keys and these items do what the
    // buttons do, through the same handlers.
    Novo1 = add_menu_item(PopupMenu1, u"Novo1"_s, u"Novo"_s, QKeySequence(Qt::Key_F2));
    Editar1 = add_menu_item(PopupMenu1, u"Editar1"_s, u"Editar"_s, QKeySequence(Qt::Key_F3));
    connect(Novo1, &QAction::triggered, this, &Tfrm_Cad_Pedidos::btnGravarClick);
    connect(Editar1, &QAction::triggered, this, &Tfrm_Cad_Pedidos::btnCancelarClick);
    Fechar1 = add_close_item(PopupMenu1, this, &Tfrm_Cad_Pedidos::btnFecharClick);

    connect(ui->btnPesqClie, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnPesqClieClick);
    connect(ui->btnLimparClie, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnLimparClieClick);
    connect(ui->btnCancelar, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnCancelarClick);
    connect(ui->btnFechar, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnFecharClick);
    connect(ui->btnPesqProd, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnPesqProdClick);
    connect(ui->btnLimparProd, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnLimparProdClick);
    connect(ui->dbgPesquisa, &QAbstractItemView::clicked, this, &Tfrm_Cad_Pedidos::dbgPesquisaCellClick);
    connect(ui->edtAddProd, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::edtAddProdClick);
    connect(ui->btnExcluir, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnExcluirClick);
    connect(ui->btnGravar, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnGravarClick);
    connect(ui->DBGrid2, &QAbstractItemView::clicked, this, &Tfrm_Cad_Pedidos::DBGrid2CellClick);
    connect(ui->btnPesqMix, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnPesqMixClick);
    // Enter in either the code or the name edit runs the same search as the button.
    search_on_enter({ui->edtCod_Cliente, ui->edtCliente}, this, &Tfrm_Cad_Pedidos::btnPesqClieClick);
    search_on_enter({ui->edtCod_Produto, ui->edtProduto}, this, &Tfrm_Cad_Pedidos::btnPesqProdClick);
    search_on_enter({ui->edtCod_Mix, ui->edtMix}, this, &Tfrm_Cad_Pedidos::btnPesqMixClick);
    connect(ui->btnLimparMix, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnLimparMixClick);
    connect(ui->btnAddMix, &QToolButton::clicked, this, &Tfrm_Cad_Pedidos::btnAddMixClick);
    // What the due dates and the warnings depend on.
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(ui->edtP1), static_cast<QLineEdit*>(ui->edtP2),
          static_cast<QLineEdit*>(ui->edtP3), static_cast<QLineEdit*>(ui->edtP4),
          static_cast<QLineEdit*>(ui->edtP5), static_cast<QLineEdit*>(ui->edtP6),
          static_cast<QLineEdit*>(ui->edtP7), static_cast<QLineEdit*>(ui->edtP8),
          static_cast<QLineEdit*>(ui->edtDtaEntrega), static_cast<QLineEdit*>(ui->edtCod_Cliente)})
        connect(edit, &QLineEdit::textChanged, this, &Tfrm_Cad_Pedidos::atualizar_paineis);
    // The warnings depend on the chosen price table, so a change there refreshes them.
    connect(ui->cbxTabelas, &QComboBox::currentTextChanged, this, &Tfrm_Cad_Pedidos::atualizar_paineis);

    // With a zero interval the write runs once control returns to the event loop. Starting an
    // active timer only restarts it, so many changes in one pass make one write.
    rascunho_timer_ = new QTimer(this);
    rascunho_timer_->setSingleShot(true);
    rascunho_timer_->setInterval(0);
    connect(rascunho_timer_, &QTimer::timeout, this, &Tfrm_Cad_Pedidos::guardar_rascunho);
    // The draft follows the header fields. Items reach it through rascunho_mudou, called directly
    // after each add or removal. The total is not watched, because a restore rebuilds it from the
    // items.
    for (QLineEdit* edit :
         {ui->edtCod_Cliente, ui->edtCliente, ui->cbxPagamentos->lineEdit(), ui->cbxTabelas->lineEdit(),
          static_cast<QLineEdit*>(ui->edtDtaEntrega), static_cast<QLineEdit*>(ui->edtTaxaEntrega),
          static_cast<QLineEdit*>(ui->edtP1), static_cast<QLineEdit*>(ui->edtP2),
          static_cast<QLineEdit*>(ui->edtP3), static_cast<QLineEdit*>(ui->edtP4),
          static_cast<QLineEdit*>(ui->edtP5), static_cast<QLineEdit*>(ui->edtP6),
          static_cast<QLineEdit*>(ui->edtP7), static_cast<QLineEdit*>(ui->edtP8)})
        connect(edit, &QLineEdit::textChanged, this, &Tfrm_Cad_Pedidos::rascunho_mudou);
    connect(ui->memObs, &QPlainTextEdit::textChanged, this, &Tfrm_Cad_Pedidos::rascunho_mudou);

    FormCreate();
}

// The timer dies with the dialog, so a change made just before closing is written here or not at
// all.
Tfrm_Cad_Pedidos::~Tfrm_Cad_Pedidos()
{
    // A change of the last moment: the screen closed before it was written.
    if (rascunho_timer_->isActive()) guardar_rascunho();
}

void Tfrm_Cad_Pedidos::FormCreate()
{
    run_guarded(*context_.messages, [this] { limpar_pedido(); });
}

// The order of steps matters: the number first, then the item filter for it, then the panels
// switched on, then the draft offer, which may change the number. Draft writes are switched on
// only after the offer, whatever its outcome.
void Tfrm_Cad_Pedidos::set_pedido(int numero)
{
    ui->lblPedido->setText(QString::number(numero));
    run_guarded(*context_.messages, [this] { filtrar_itens(); });
    paineis_ = true;
    atualizar_paineis();
    run_guarded(*context_.messages, [this] { oferecer_rascunho(); });
    rascunho_ativo_ = true;
}

int Tfrm_Cad_Pedidos::pedido() const
{
    // A label that is not a number reads as 0.
    return ui->lblPedido->text().toInt();
}

void Tfrm_Cad_Pedidos::oferecer_rascunho()
{
    // An unreadable draft file is moved aside and the order starts empty. A declined draft is
    // deleted. An accepted one is restored, marked recovered so repetir will not overwrite it, and
    // written again at once.
    std::optional<OrderDraft> draft;
    try {
        draft = ler_rascunho(context_);
    } catch (const FileError& e) {
        const QString where = por_de_lado_rascunho(context_);
        context_.messages->warning(e.message() + u" Ele foi posto de lado em "_s + where +
                                   u", e este pedido começa vazio."_s);
        return;
    }
    if (!draft) return;
    if (!context_.messages->confirm(pergunta_rascunho(*draft))) {
        apagar_rascunho(context_);
        return;
    }
    restaurar_rascunho(*draft);
    rascunho_recuperado_ = true;
    // Kept again at once: under the number it now has.
    rascunho_ativo_ = true;
    guardar_rascunho();
}

void Tfrm_Cad_Pedidos::restaurar_rascunho(const OrderDraft& draft)
{
    // When pedido_usado reports the draft's number as taken, the screen keeps the number it was
    // given, and the draft's items are filed under that one.
    if (!pedido_usado(context_, draft.pedido)) ui->lblPedido->setText(draft.pedido);
    filtrar_itens();
    // Items an earlier opening of this session filed under the number go first.
    Table& itens = dados_.tblItemVenda;
    // Deletes row 0 of the filtered view until none is left, so rows already under this number are
    // not doubled by the draft's.
    while (itens.record_count() > 0) {
        itens.set_current_visible(0);
        itens.delete_current();
    }
    ui->edtCod_Cliente->setText(draft.cli_id);
    ui->edtCliente->setText(draft.cliente);
    ui->cbxPagamentos->setEditText(draft.pagamento);
    ui->cbxTabelas->setEditText(draft.tabela);
    ui->edtDtaEntrega->setText(draft.entrega);
    NumberEdit* parcelas[] = {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4,
                              ui->edtP5, ui->edtP6, ui->edtP7, ui->edtP8};
    // The draft's installment list must not be longer than the eight edits.
    for (std::size_t i = 0; i < draft.parcelas.size(); ++i)
        parcelas[i]->setText(draft.parcelas[i]);
    ui->edtTaxaEntrega->setText(draft.taxa_entrega);
    ui->memObs->setPlainText(draft.observacao);
    // Reset before re-adding, because acrescentar adds each item's quantity times price to the
    // shown total.
    ui->edtTot_Pedido->set_money(Money());
    for (const DraftItem& item : draft.itens)
        acrescentar({{}, item.tab_id, item.pro_id, item.qtd, item.vlr, item.descricao});
    // A draft without a client has no mix to load.
    if (!draft.cli_id.isEmpty()) carregar_mix();
    atualizar_paineis();
}

void Tfrm_Cad_Pedidos::rascunho_mudou()
{
    // While drafts are off, changes cause no write.
    if (rascunho_ativo_) rascunho_timer_->start();
}

void Tfrm_Cad_Pedidos::guardar_rascunho()
{
    // Stopping first lets a direct call cancel a pending timed one.
    rascunho_timer_->stop();
    if (!rascunho_ativo_) return;
    try {
        OrderDraft draft = rascunho();
        // A screen with nothing entered deletes the file instead of writing an empty draft.
        if (draft.vazio())
            apagar_rascunho(context_);
        else
            gravar_rascunho(context_, draft);
        rascunho_falhou_ = false;
    } catch (const Error& e) {
        // std::exchange returns the old flag, so only the first failure in a row warns. A later
        // success clears the flag, and the next failure warns again.
        if (std::exchange(rascunho_falhou_, true)) return;
        context_.messages->warning(e.message() +
                                   u"\n\nO pedido continua na tela, mas não poderá ser recuperado se o "
                                   u"programa for fechado à força."_s);
    }
}

OrderDraft Tfrm_Cad_Pedidos::rascunho() const
{
    // A text snapshot of the screen; guardar_rascunho tests it for emptiness before writing.
    OrderDraft draft;
    draft.pedido = ui->lblPedido->text();
    draft.cli_id = ui->edtCod_Cliente->text();
    draft.cliente = ui->edtCliente->text();
    draft.pagamento = ui->cbxPagamentos->currentText();
    draft.tabela = ui->cbxTabelas->currentText();
    draft.entrega = ui->edtDtaEntrega->text();
    const NumberEdit* parcelas[] = {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4,
                                    ui->edtP5, ui->edtP6, ui->edtP7, ui->edtP8};
    for (std::size_t i = 0; i < draft.parcelas.size(); ++i)
        draft.parcelas[i] = parcelas[i]->text();
    draft.taxa_entrega = ui->edtTaxaEntrega->text();
    draft.observacao = ui->memObs->toPlainText();
    draft.itens = itens_rascunho(dados_.tblItemVenda);
    return draft;
}

void Tfrm_Cad_Pedidos::atualizar_paineis()
{
    // Off while limpar_pedido runs, so its many field changes do not each recompute the panels.
    if (!paineis_) return;
    // Read while the salesperson types: a half-typed value leaves the panels as they were, and
    // says nothing. A date still being typed counts as none, until it is whole.
    QDate entrega;
    try {
        entrega = ui->edtDtaEntrega->date();
    } catch (const Error&) {
    }
    try {
        QStringList datas;
        // With no items the date panel is emptied. With items, the eight installment values give
        // the terms. These are counted from the delivery date, or from today while the date is not
        // valid, and applied to the order total.
        if (dados_.tblItemVenda.record_count() > 0) {
            std::array<double, 8> parcelas{};
            const NumberEdit* edits[] = {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4,
                                         ui->edtP5, ui->edtP6, ui->edtP7, ui->edtP8};
            for (std::size_t i = 0; i < parcelas.size(); ++i)
                parcelas[i] = edits[i]->value();
            datas = linhas_vencimentos(vencimentos(prazos_pedido(parcelas),
                                                   entrega.isValid() ? entrega : context_.today(),
                                                   ui->edtTot_Pedido->money()),
                                       context_.regional);
        }
        ui->memDatas->setPlainText(datas.join(u'\n'));
    } catch (const Error&) {
    }
    // Each panel has its own try: a failure in one leaves that panel as it was and still updates
    // the other.
    try {
        const QStringList alertas =
            alertas_pedido(dados_,
                           {ui->edtCod_Cliente->text(), ui->edtTot_Pedido->money(),
                            ui->cbxTabelas->currentText(), mix_->produtos(), entrega, context_.today()},
                           context_.regional);
        ui->memAlertas->setPlainText(alertas.join(u'\n'));
    } catch (const Error&) {
    }
}

void Tfrm_Cad_Pedidos::limpar_pedido()
{
    // Panels are suspended during the field changes below and given back their earlier state at
    // the end.
    const bool paineis = std::exchange(paineis_, false);
    for (QLineEdit* edit :
         {ui->edtCod_Cliente, ui->edtCliente, ui->edtCod_Produto, ui->edtCod_Mix, ui->edtMix, ui->edtProduto,
          ui->cbxPagamentos->lineEdit(), ui->cbxTabelas->lineEdit()})
        edit->clear();
    ui->edtDtaEntrega->clear();
    for (NumberEdit* edit :
         {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4, ui->edtP5, ui->edtP6, ui->edtP7, ui->edtP8})
        edit->set_value(0);
    for (NumberEdit* edit : {ui->edtTot_Pedido, ui->edtVlrVenda})
        edit->set_money(Money());
    ui->memObs->clear();
    ui->memDatas->clear();
    ui->memAlertas->clear();

    // The table choices are rebuilt from tblTabela on each clear, capitalised, with none chosen.
    ui->cbxTabelas->clear();
    Table& tabelas = dados_.tblTabela;
    QStringList names;
    // The loop leaves tblTabela's cursor past its last row.
    for (tabelas.first(); !tabelas.eof(); tabelas.next())
        names << tabelas.as_text(u"tab_descricao");
    ui->cbxTabelas->addItems(capitals(names));
    ui->cbxTabelas->setCurrentIndex(-1);
    ui->cbxTabelas->setEditText({});
    paineis_ = paineis;
}

// The leading :: calls the free function of the same name, not this member.
void Tfrm_Cad_Pedidos::filtrar_itens()
{
    ::filtrar_itens(dados_.tblItemVenda, ui->lblPedido->text());
}

void Tfrm_Cad_Pedidos::btnPesqClieClick()
{
    run_guarded(*context_.messages, [this] {
        Table& clientes = dados_.tblCliente;
        // Searches cli_id with the code edit and cli_fantasia with the name edit. A resulting id
        // below 1 counts as not found.
        aplicar_pesquisa(clientes, u"cli_id"_s, ui->edtCod_Cliente->text(), u"cli_fantasia"_s,
                         ui->edtCliente->text());
        if (selected_id(clientes, u"cli_id") < 1) {
            context_.messages->warning(u"Cliente NÃO Localizado!"_s);
            limpar_pesquisa(clientes);
            return;
        }
        int escolhido = 0;
        {
            // The list dialog lives only in this block and is gone before the choice is shown.
            Tfrm_Lista_Clientes lista(context_, dados_, this);
            lista.mostrar_pesquisa(ui->edtCod_Cliente->text(), ui->edtCliente->text());
            lista.escolher_cliente();
            lista.exec();
            escolhido = lista.cliente_escolhido();
        }
        // A list closed with no visible client selected picks nothing; otherwise that client is
        // still the current row, the list's search being gone.
        if (escolhido < 1) return;
        mostrar_cliente_escolhido();
    });
}

void Tfrm_Cad_Pedidos::mostrar_cliente_escolhido()
{
    Table& clientes = dados_.tblCliente;
    // Reads tblCliente's current row. The installment edits take cli_parcela1 to cli_parcela8 in
    // order; i = 0 reads cli_parcela1 into edtP1.
    ui->edtCod_Cliente->setText(QString::number(clientes.as_integer(u"cli_id")));
    ui->edtCliente->setText(clientes.as_text(u"cli_razao").toUpper());
    ui->cbxPagamentos->setEditText(clientes.as_text(u"cli_pagamento").toUpper());
    NumberEdit* parcelas[] = {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4,
                              ui->edtP5, ui->edtP6, ui->edtP7, ui->edtP8};
    for (int i = 0; i < 8; ++i)
        parcelas[i]->set_value(clientes.as_integer(QString(u"cli_parcela"_s + QString::number(i + 1))));
    const int tab_id = clientes.as_integer(u"tab_id");
    // A tab_id of 0, or one missing from tblTabela, leaves the table choice as it was.
    if (tab_id > 0) {
        if (dados_.tblTabela.locate(u"tab_id", QVariant(tab_id)))
            ui->cbxTabelas->setEditText(dados_.tblTabela.as_text(u"tab_descricao").toUpper());
    }
    limpar_pesquisa(clientes);
    // The mix and the panels follow the newly shown client.
    carregar_mix();
    atualizar_paineis();
}

void Tfrm_Cad_Pedidos::carregar_mix()
{
    // The page shows this choice's rows only; an earlier client's never stay behind.
    const int first = dados_.tblMix.record_count();
    mix_->limpar();
    ::carregar_mix(context_, dados_.tblMix, ui->edtCod_Cliente->text());
    // first was tblMix's row count before the load, which appends. With 40 rows already there and
    // 12 loaded, mostrar(40) starts at the first new row.
    mix_->mostrar(first);
}

void Tfrm_Cad_Pedidos::btnLimparClieClick()
{
    run_guarded(*context_.messages, [this] {
        ui->edtCod_Cliente->clear();
        ui->edtCliente->clear();
        limpar_pesquisa(dados_.tblCliente);
    });
}

void Tfrm_Cad_Pedidos::btnCancelarClick()
{
    run_guarded(*context_.messages, [this] {
        if (!context_.messages->confirm(u"Deseja Cancelar o Pedido?"_s)) return;
        apagar_rascunho(context_);
        // Drafts are switched off before the clear, so the emptied fields do not write a fresh
        // draft through the timer.
        rascunho_ativo_ = false;
        limpar_pedido();
        btnFecharClick();
    });
}

void Tfrm_Cad_Pedidos::btnFecharClick()
{
    close();
}

void Tfrm_Cad_Pedidos::btnPesqProdClick()
{
    run_guarded(*context_.messages, [this] {
        Table& produtos = dados_.tblProduto;
        aplicar_pesquisa(produtos, u"pro_id"_s, ui->edtCod_Produto->text(), u"pro_descricao"_s,
                         ui->edtProduto->text());
        // Unlike a grid pick, a search hit takes the product's own price with no table price, and
        // leaves the quantity untouched.
        if (selected_id(produtos, u"pro_id") >= 1) {
            // The product's own price: no table price stands behind it.
            ui->lblTabID->setText(u"0"_s);
            ui->edtCod_Produto->setText(QString::number(produtos.as_integer(u"pro_id")));
            ui->edtProduto->setText(produtos.as_text(u"pro_descricao").toUpper());
            ui->edtVlrVenda->set_money(produtos.as_money(u"pro_vlr_venda"));
        } else {
            context_.messages->warning(u"Produto NÃO Localizado!"_s);
            limpar_pesquisa(produtos);
        }
    });
}

void Tfrm_Cad_Pedidos::btnLimparProdClick()
{
    run_guarded(*context_.messages, [this] {
        ui->edtCod_Produto->clear();
        ui->edtProduto->clear();
        limpar_pesquisa(dados_.tblProduto);
    });
}

void Tfrm_Cad_Pedidos::dbgPesquisaCellClick()
{
    // Takes the product grid's current row into the search inputs.
    run_guarded(*context_.messages, [this] { selecionar_produto(pesquisa()); });
}

Tfrm_Cad_Pedidos::ProductInputs Tfrm_Cad_Pedidos::pesquisa() const
{
    return {ui->edtCod_Produto, ui->edtProduto, ui->edtQtd, ui->edtVlrVenda};
}

Tfrm_Cad_Pedidos::ProductInputs Tfrm_Cad_Pedidos::mix() const
{
    return {ui->edtCod_Mix, ui->edtMix, ui->edtQtdMix, ui->edtVlrMix};
}

void Tfrm_Cad_Pedidos::selecionar_produto(const ProductInputs& inputs)
{
    // Every pick starts without a table, so an item never carries one table's id with another
    // product's own price.
    ui->lblTabID->setText(u"0"_s);
    const Table& produtos = dados_.tblProduto;
    inputs.codigo->setText(QString::number(produtos.as_integer(u"pro_id")));
    inputs.descricao->setText(produtos.as_text(u"pro_descricao").toUpper());
    inputs.valor->set_money(produtos.as_money(u"pro_vlr_venda"));
    // Quantity starts at 1 on every pick.
    inputs.qtd->set_value(1);
    // When the chosen table has a price for this product, it replaces the product's own price and
    // sets lblTabID.
    aplicar_preco_tabela(inputs);
}

void Tfrm_Cad_Pedidos::aplicar_preco_tabela(const ProductInputs& inputs)
{
    try {
        const std::optional<TablePrice> price =
            preco_tabela(dados_, ui->cbxTabelas->currentText(), inputs.codigo->text());
        if (!price) return;
        inputs.valor->set_money(price->valor);
        ui->lblTabID->setText(QString::number(price->tab_id));
    } catch (const Error& e) {
        // Shown here instead of thrown, so the pick keeps the product's own price and table id 0.
        context_.messages->error(u"Falha ao Mostrar Dados da Tabela - "_s + e.message());
    }
}

void Tfrm_Cad_Pedidos::edtAddProdClick()
{
    run_guarded(*context_.messages, [this] {
        // No product chosen: nothing is added.
        if (ui->edtCod_Produto->text().isEmpty()) return;
        incluir_item(pesquisa());
        limpar_pesquisa(dados_.tblProduto);
    });
}

void Tfrm_Cad_Pedidos::incluir_item(const ProductInputs& inputs)
{
    // pedido is left empty for acrescentar to fill. The quantity is read as Money, like the price,
    // so the two can be multiplied into the total.
    acrescentar({{},
                 ui->lblTabID->text(),
                 inputs.codigo->text(),
                 inputs.qtd->money(),
                 inputs.valor->money(),
                 inputs.descricao->text()});
    // Clears both the search and mix inputs, whichever one supplied the item.
    limpar_produto();
    atualizar_paineis();
    rascunho_mudou();
}

void Tfrm_Cad_Pedidos::acrescentar(ItemInput item)
{
    item.pedido = ui->lblPedido->text();
    // A total past the largest amount raises here, before the item is added.
    const Money total = ui->edtTot_Pedido->money() + item.qtd * item.vlr;
    ::incluir_item(dados_.tblItemVenda, item);
    // The total is set only once the insert has gone through. Example: a total of 100.00 plus 3 at
    // 12.50 gives 137.50.
    ui->edtTot_Pedido->set_money(total);
    // Re-applied so the grid shows the new row under this order's number.
    filtrar_itens();
}

void Tfrm_Cad_Pedidos::repetir(const OrderCopy& copy)
{
    // A recovered draft is never replaced by a repeated order.
    if (rascunho_recuperado_) {
        context_.messages->warning(
            u"O pedido não concluído foi recuperado no lugar do pedido %1, que pode ser "
            u"repetido depois."_s.arg(copy.pedido));
        return;
    }
    if (const QString impedida = repeticao_impedida(dados_, copy); !impedida.isEmpty()) {
        context_.messages->warning(impedida);
        return;
    }
    RepeatedItems repetidos;
    try {
        {
            CatalogueLookup clientes(dados_.tblCliente, u"cli_id"_s);
            clientes.find(copy.cli_id);
            // Showing the found client also loads its mix and table choice, so the repeated items
            // take prices from that table.
            mostrar_cliente_escolhido();
        }
        repetidos = repetir_itens(dados_, copy, ui->cbxTabelas->currentText());
        for (const ItemInput& item : repetidos.itens)
            acrescentar(item);
    } catch (...) {
        // An order composed in part (today's prices past what an order can total) is not kept to be
        // offered back, though the client's mix call may have kept its start: the earlier order is
        // still there to repeat. The first error is the one told.
        rascunho_ativo_ = false;
        rascunho_timer_->stop();
        try {
            apagar_rascunho(context_);
        } catch (const FileError&) {
        }
        // Passes the original error on; a FileError while deleting the draft is swallowed so it
        // cannot replace it.
        throw;
    }
    atualizar_paineis();
    rascunho_mudou();
    // Products no longer in the catalogue are named only after the order is composed.
    if (!repetidos.fora.isEmpty())
        context_.messages->warning(
            u"Ficaram de fora do pedido os produtos que não estão mais no catálogo: %1."_s.arg(
                repetidos.fora.join(u", "_s)));
}

void Tfrm_Cad_Pedidos::DBGrid2CellClick()
{
    run_guarded(*context_.messages, [this] {
        // A mix row without a product id does nothing.
        const int pro_id = selected_id(mix_->tblMixCliente, u"pro_id");
        if (pro_id < 1) return;
        CatalogueLookup produtos(dados_.tblProduto, u"pro_id"_s);
        // Making the catalogue row current matters, because selecionar_produto reads tblProduto's
        // current row.
        if (!produtos.find(QString::number(pro_id))) {
            context_.messages->warning(u"Produto NÃO Localizado!"_s);
            return;
        }
        selecionar_produto(mix());
    });
}

void Tfrm_Cad_Pedidos::btnPesqMixClick()
{
    run_guarded(*context_.messages, [this] {
        Table& lista = mix_->tblMixCliente;
        aplicar_pesquisa(lista, u"pro_id"_s, ui->edtCod_Mix->text(), u"pro_descricao"_s, ui->edtMix->text());
        if (selected_id(lista, u"pro_id") < 1) {
            context_.messages->warning(u"Produto NÃO Localizado!"_s);
            limpar_pesquisa(lista);
            return;
        }
        // The search leaves the found row current, and the click handler takes it from there.
        DBGrid2CellClick();
    });
}

void Tfrm_Cad_Pedidos::btnLimparMixClick()
{
    run_guarded(*context_.messages, [this] {
        for (QLineEdit* edit : {ui->edtCod_Mix, ui->edtMix})
            edit->clear();
        for (NumberEdit* edit : {ui->edtQtdMix, ui->edtVlrMix})
            edit->set_value(0);
        // Clearing the mix inputs also drops any table price they carried.
        ui->lblTabID->setText(u"0"_s);
        limpar_pesquisa(mix_->tblMixCliente);
    });
}

void Tfrm_Cad_Pedidos::btnAddMixClick()
{
    run_guarded(*context_.messages, [this] {
        if (ui->edtCod_Mix->text().isEmpty()) return;
        incluir_item(mix());
        limpar_pesquisa(mix_->tblMixCliente);
    });
}

void Tfrm_Cad_Pedidos::limpar_produto()
{
    for (QLineEdit* edit : {ui->edtCod_Produto, ui->edtProduto, ui->edtCod_Mix, ui->edtMix})
        edit->clear();
    // Any later add starts from the product's own price until a table price applies.
    ui->lblTabID->setText(u"0"_s);
    for (NumberEdit* edit : {ui->edtQtd, ui->edtQtdMix, ui->edtVlrVenda, ui->edtVlrMix})
        edit->set_value(0);
}

void Tfrm_Cad_Pedidos::btnExcluirClick()
{
    run_guarded(*context_.messages, [this] { excluir_item_atual(); });
}

void Tfrm_Cad_Pedidos::excluir_item_atual()
{
    const std::optional<Money> removed = excluir_item(dados_.tblItemVenda);
    if (!removed) return;
    // The total never goes below zero.
    ui->edtTot_Pedido->set_money(std::max(Money(), ui->edtTot_Pedido->money() - *removed));
    atualizar_paineis();
    rascunho_mudou();
}

void Tfrm_Cad_Pedidos::btnGravarClick()
{
    run_guarded(*context_.messages, [this] {
        // Nothing is read or asked without a client.
        if (ui->edtCod_Cliente->text().isEmpty()) {
            context_.messages->warning(u"Escolha o cliente do pedido antes de gravar."_s);
            return;
        }
        // Read first, so that a half-typed date stops the save before anything is asked or sent.
        const OrderInput order = ler_pedido();
        const QDate entrega = ui->edtDtaEntrega->date();
        // An invalid or absent date skips this question.
        if (entrega.isValid() && entrega < context_.today() &&
            !context_.messages->confirm(
                u"A data de entrega (%1) é anterior a hoje. Gravar o pedido assim mesmo?"_s.arg(
                    context_.regional.format_date(entrega, u"dd/MM/yyyy"_s))))
            return;
        // A false return leaves the dialog open and the draft kept.
        if (!gravar_pedido(context_, dados_, order)) return;
        // Drafts are switched off and the timer stopped before the delete, so nothing writes the
        // saved order back as a draft.
        rascunho_ativo_ = false;
        rascunho_timer_->stop();
        try {
            apagar_rascunho(context_);
        } catch (const FileError& e) {
            // Offered back next time, it would be sent twice.
            context_.messages->warning(e.message() + u"\n\nO pedido foi gravado: quando o programa "
                                                     u"oferecer recuperá-lo, responda Não."_s);
        }
        accept();
    });
}

OrderInput Tfrm_Cad_Pedidos::ler_pedido() const
{
    OrderInput order;
    order.pedido = ui->lblPedido->text();
    order.cli_id = ui->edtCod_Cliente->text();
    order.pagamento = ui->cbxPagamentos->currentText();
    const NumberEdit* parcelas[] = {ui->edtP1, ui->edtP2, ui->edtP3, ui->edtP4,
                                    ui->edtP5, ui->edtP6, ui->edtP7, ui->edtP8};
    for (std::size_t i = 0; i < order.parcelas.size(); ++i)
        order.parcelas[i] = parcelas[i]->value();
    const QDate entrega = ui->edtDtaEntrega->date();
    // A missing date is sent as dia_zero().
    order.entrega = entrega.isValid() ? entrega : dia_zero();
    order.taxa_entrega = ui->edtTaxaEntrega->money();
    order.tot_pedido = ui->edtTot_Pedido->money();
    // Line breaks in the notes go out as CR LF.
    order.observacao = ui->memObs->toPlainText().replace(u'\n', u"\r\n"_s);
    order.tabela = ui->cbxTabelas->currentText();
    return order;
}

// Opens the screen under the next number from settings. prepare runs after set_pedido and before
// exec, so it sees any restored draft. The number written back is one past the larger of the given
// and final numbers, even when the order was cancelled. For example, settings at 57 and a draft
// restored as 60 leave 61.
void abrir_tela_pedido(const Context& context, TdmDados& dados, QWidget* parent,
                       const std::function<void(Tfrm_Cad_Pedidos&)>& prepare)
{
    const Settings settings(context);
    int numero = settings.read_pedido();
    {
        Tfrm_Cad_Pedidos screen(context, dados, parent);
        screen.set_pedido(numero);
        if (prepare) prepare(screen);
        screen.exec();
        // An unfinished order restored under its own number may stand beyond the one given.
        numero = std::max(numero, screen.pedido());
    }
    // Written after the dialog is destroyed, whatever the order's outcome.
    settings.write_integer(u"Pedido"_s, numero + 1);
}
