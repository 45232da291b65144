/*
 * Browses one reference table. DefineConsulta loads the mode's choices and runs Pesquisa. Pesquisa
 * queries dm_.QryConsultaAux with the choice, the search text and the competence kept from the
 * working state, then hands the rows to MostraLinhas. Every change of choice or text searches
 * again. definindo_ mutes the signals raised while the controls are refilled, and modo_ stays -1
 * until a mode is set.
 */
#include "core/ui/frm_lst_consulta.h"

#include <QHeaderView>

#include "core/db/data_module.h"
#include "core/lookup/localizar.h"
#include "core/base/mensagem.h"
#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "core/ui/frm_localizar.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_frm_lst_consulta.h"

using namespace localizar;

TFrmLstConsulta::TFrmLstConsulta(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmLstConsulta>()), dm_(dm),
      competenciaAtual_(estado.CompetenciaAtual) {
  ui->setupUi(this);
  setWindowState(windowState() | Qt::WindowMaximized);
  modelo_ = new RowSetModel(this);
  ui->Dbg_Procurar->setModel(modelo_);
  ui->Dbg_Procurar->verticalHeader()->hide();
  FiltraEntrada(ui->EdtDescricao, FiltroEntrada::Conjunto::Qualquer, true);
  connect(ui->CmbFiltro, &QComboBox::currentIndexChanged, this, &TFrmLstConsulta::FiltroMudou);
  connect(ui->EdtDescricao, &QLineEdit::textChanged, this, &TFrmLstConsulta::Pesquisa);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmLstConsulta::~TFrmLstConsulta() = default;

void TFrmLstConsulta::DefineConsulta(int modo) {
  const ModoConsultaDef &def = DefinicaoConsulta(modo);
  modo_ = modo;
  setWindowTitle(def.titulo);
  definindo_ = true;
  ui->CmbFiltro->clear();
  ui->CmbFiltro->addItems(def.escolhas);
  // Item 1, not item 0, starts selected. LblFiltro is set here by hand because FiltroMudou returns
  // early while definindo_ is set.
  ui->CmbFiltro->setCurrentIndex(1);
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
  ui->EdtDescricao->clear();
  definindo_ = false;
  // A mode without fonte still lists once, below, but the operator cannot change the choice or the
  // text.
  const bool pesquisa = def.fonte != nullptr;
  ui->CmbFiltro->setEnabled(pesquisa);
  ui->EdtDescricao->setEnabled(pesquisa);
  Pesquisa();
}

void TFrmLstConsulta::FiltroMudou() {
  if (definindo_) return;
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
  {
    // Blocking the edit keeps the clear from starting a second search before the one below.
    const QSignalBlocker bloqueio(ui->EdtDescricao);
    ui->EdtDescricao->clear();
  }
  Pesquisa();
}

void TFrmLstConsulta::Pesquisa() {
  if (definindo_ || modo_ < 0) return;
  const ModoConsultaDef &def = DefinicaoConsulta(modo_);
  const QByteArray texto = texto::deQString(ui->EdtDescricao->text());
  const Escolha escolha = EscolhaDoItem(ui->CmbFiltro->currentIndex());
  RowSet novas;
  Protegido([&] { novas = PesquisaConsulta(dm_.QryConsultaAux, modo_, competenciaAtual_, escolha, texto); });
  linhas_ = std::move(novas);
  MostraLinhas(ui->Dbg_Procurar, modelo_, linhas_, def.colunas);
}
