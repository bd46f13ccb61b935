#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class MixList;
class QTimer;
class NumberEdit;
class QAction;
class QLineEdit;
class QMenu;
class TdmDados;
struct Context;
struct ItemInput;
struct OrderCopy;
struct OrderDraft;
struct OrderInput;

namespace Ui {
class Tfrm_Cad_Pedidos;
}

// The order screen: one order, under the number the main window gives it. Its state is its inputs,
// the rows of tblItemVenda filed under that number and the price table of the last pick
// (lblTabID). Each request reads the settings of that moment.
class Tfrm_Cad_Pedidos : public QDialog {
    Q_OBJECT

public:
    Tfrm_Cad_Pedidos(const Context& context, TdmDados& dados, QWidget* parent = nullptr);
    ~Tfrm_Cad_Pedidos() override;

    // Set once, before the screen is shown: from then on the item grid shows only this order. An
    // order left unfinished (the program killed, or the screen closed without saving or cancelling)
    // is offered back first: restored as it was, under its own number when no order took it since,
    // or discarded. From then on each change is kept in the data folder until the order is saved or
    // cancelled.
    void set_pedido(int numero);
    // The order's number: the one given, or the unfinished order's when it was restored under it.
    int pedido() const;
    // Composes an earlier order again, once the screen has its number: its client, as a pick from
    // the list leaves it, and its items at today's prices of the client's table. Products no longer
    // in the catalogue are left out and named. Nothing is done, and the salesperson is told, when the
    // client is no longer in the catalogue or an unfinished order was restored instead. Raises
    // ConversionError, keeping no unfinished order, when today's prices total past what an order can
    // hold; the screen is then not to be shown.
    void repetir(const OrderCopy& copy);

    void btnPesqClieClick();
    void btnLimparClieClick();
    void btnCancelarClick();
    void btnFecharClick();
    void btnPesqProdClick();
    void btnLimparProdClick();
    void dbgPesquisaCellClick();
    void edtAddProdClick();
    void btnExcluirClick();
    void btnGravarClick();
    void DBGrid2CellClick();
    void btnPesqMixClick();
    void btnLimparMixClick();
    void btnAddMixClick();

    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Editar1 = nullptr;
    QAction* Fechar1 = nullptr;

private:
    void FormCreate();
    // The current item out of the order, its amount out of the total.
    void excluir_item_atual();
    void limpar_pedido();
    void filtrar_itens();
    void carregar_mix();
    // The four product inputs of a page: "PESQUISA" or "MIX".
    struct ProductInputs {
        QLineEdit* codigo;
        QLineEdit* descricao;
        NumberEdit* qtd;
        NumberEdit* valor;
    };
    ProductInputs pesquisa() const;
    ProductInputs mix() const;
    // Fills the inputs from the current row of tblProduto, with a quantity of 1 and the table price
    // when the chosen table has one.
    void selecionar_produto(const ProductInputs& inputs);
    void aplicar_preco_tabela(const ProductInputs& inputs);
    void incluir_item(const ProductInputs& inputs);
    // Files the item under the order and adds its amount to the total; the total past the largest
    // amount raises before anything changes.
    void acrescentar(ItemInput item);
    void limpar_produto();
    // The due dates and the early warnings, after anything they depend on changed.
    void atualizar_paineis();
    OrderInput ler_pedido() const;
    // The order in progress, kept after each change: the changes of one moment (a client pick sets
    // a dozen inputs) are written once, when the screen is idle again.
    void rascunho_mudou();
    void guardar_rascunho();
    OrderDraft rascunho() const;
    void oferecer_rascunho();
    void restaurar_rascunho(const OrderDraft& draft);
    // The client of the current row of tblCliente into the inputs, as a pick from the list leaves it.
    void mostrar_cliente_escolhido();

    const Context& context_;
    TdmDados& dados_;
    std::unique_ptr<Ui::Tfrm_Cad_Pedidos> ui;
    std::unique_ptr<MixList> mix_;
    // The panels follow the order once it has its number, and not while the screen is cleared.
    bool paineis_ = false;
    // Changes are kept once the unfinished order has been offered, until the order is saved or
    // cancelled. A failed write is told once.
    bool rascunho_ativo_ = false;
    bool rascunho_falhou_ = false;
    bool rascunho_recuperado_ = false;
    QTimer* rascunho_timer_ = nullptr;
};

// Opens the order screen under the next order number and waits for it to close. Every opening uses its
// number up, whether an order was sent or not. prepare, when given, runs on the screen once it has
// its number, before it shows.
void abrir_tela_pedido(const Context& context, TdmDados& dados, QWidget* parent,
                       const std::function<void(Tfrm_Cad_Pedidos&)>& prepare = {});
