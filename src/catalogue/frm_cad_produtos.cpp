/*
 * A product card dialog. preencher puts eight product values into their edits by field name.
 * Closing, through the button or its popup item, empties every edit so the card never reopens
 * showing the last product.
 */
#include "frm_cad_produtos.h"
#include "ui_frm_cad_produtos.h"

#include "ui/look.h"
#include "ui/screen.h"
#include "ui/screen_menu.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

Tfrm_Cad_Produtos::Tfrm_Cad_Produtos(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrm_Cad_Produtos>())
{
    ui->setupUi(this);
    prepare_screen(this);
    // Every edit of the dialog is set to show capitals.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        capitalise_letters(edit);
    make_picture_button(ui->btnFechar, u"fechar"_s, u"Fechar"_s, u"Esc"_s);

    PopupMenu1 = make_popup_menu(this);
    Fechar1 = add_close_item(PopupMenu1, this, &Tfrm_Cad_Produtos::btnFecharClick);
    connect(ui->btnFechar, &QToolButton::clicked, this, &Tfrm_Cad_Produtos::btnFecharClick);
}

Tfrm_Cad_Produtos::~Tfrm_Cad_Produtos() = default;

void Tfrm_Cad_Produtos::preencher(const CardValues& values)
{
    const CardEdits edits = {
        {u"pro_id"_s, ui->edtCodigo},          {u"pro_descricao"_s, ui->edtProduto},
        {u"emb_unidade"_s, ui->edtEmbalagem},  {u"mar_descricao"_s, ui->edtMarca},
        {u"gru_descricao"_s, ui->edtGrupo},    {u"sub_descricao"_s, ui->edtSubgrupo},
        {u"pro_vlr_venda"_s, ui->edtVlrVenda}, {u"pro_qtd_estoque"_s, ui->edtQtdEstoque},
    };
    fill_edits(this, edits, values);
}

void Tfrm_Cad_Produtos::limpar_campos()
{
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
}

void Tfrm_Cad_Produtos::btnFecharClick()
{
    // Cleared before closing, so a dialog kept for reuse starts blank.
    limpar_campos();
    close();
}
