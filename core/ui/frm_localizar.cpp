/*
 * Runs the look-up. DefineModoPesquisa copies the caller's filter fields into filtros_, loads the
 * mode's choices and calls Pesquisa. Pesquisa queries through RUX_IBQuery and shows the rows with
 * MostraLinhas, and each change of choice or search text calls it again. definindo_ silences the
 * signals raised while the controls are refilled. modo_ stays -1 until a mode is set, so no search
 * runs before that. Seleciona copies the current row's return fields and accepts.
 */
#include "core/ui/frm_localizar.h"

#include <QKeyEvent>

#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "core/ui/common/grade_consulta.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_frm_localizar.h"

using namespace localizar;

TFrm_Localizar::TFrm_Localizar(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Localizar>()), dm_(dm), RUX_IBQuery(dm, "RUX_IBQuery") {
  ui->setupUi(this);
  // Only these two fields of the working state are kept; DefineModoPesquisa fills the rest of
  // filtros_.
  filtros_.CompetenciaAtual = estado.CompetenciaAtual;
  filtros_.VersaoKit = estado.VersaoKit;
  modelo_ = new RowSetModel(this);
  ui->Dbg_Procurar->setModel(modelo_);
  ui->Dbg_Procurar->verticalHeader()->hide();
  FiltraEntrada(ui->Edt_Procurar, FiltroEntrada::Conjunto::Qualquer, true);

  teclado_ = new TecladoEntrada(this);
  // The dialog and its three controls all pass key presses through eventFilter, so F2 works from
  // any of them.
  for (QObject *o : {static_cast<QObject *>(this), static_cast<QObject *>(ui->Cb_Selecao),
                     static_cast<QObject *>(ui->Edt_Procurar), static_cast<QObject *>(ui->Dbg_Procurar)})
    o->installEventFilter(this);

  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  connect(ui->Cb_Selecao, &QComboBox::currentIndexChanged, this, &TFrm_Localizar::EscolhaMudou);
  connect(ui->Edt_Procurar, &QLineEdit::textChanged, this, &TFrm_Localizar::Pesquisa);
  connect(ui->Dbg_Procurar, &QTableView::doubleClicked, this, &TFrm_Localizar::Seleciona);
}

TFrm_Localizar::~TFrm_Localizar() = default;

void TFrm_Localizar::DefineModoPesquisa(int modo, int subTipo) {
  const ModoLocalizarDef &def = DefinicaoLocalizar(modo);
  modo_ = modo;
  // The public filter fields are copied here, so changes made to them after this call never reach
  // the query.
  filtros_.ProcedimentoFiltro = ProcedimentoFiltro;
  filtros_.CompetenciaFiltro = CompetenciaFiltro;
  filtros_.ServicoFiltro = ServicoFiltro;
  filtros_.CnesFiltro = CnesFiltro;
  filtros_.subTipo = subTipo;
  setWindowTitle(def.titulo);

  // Clearing and refilling the box emits currentIndexChanged, and clearing the edit emits
  // textChanged. With definindo_ set, EscolhaMudou and Pesquisa return at once, and only the
  // single search at the end runs.
  definindo_ = true;
  ui->Cb_Selecao->clear();
  ui->Cb_Selecao->addItems(def.escolhas);
  ui->Cb_Selecao->setCurrentIndex(0);
  ui->Edt_Procurar->clear();
  definindo_ = false;
  ui->Cb_Selecao->setEnabled(def.pesquisa);
  ui->Edt_Procurar->setEnabled(def.pesquisa);
  Pesquisa();
}

void TFrm_Localizar::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Every show puts the choice back on the first item. That change goes through EscolhaMudou,
  // which clears the text and searches again.
  if (ui->Cb_Selecao->count() > 0 && ui->Cb_Selecao->currentIndex() != 0) ui->Cb_Selecao->setCurrentIndex(0);
  if (!ui->Cb_Selecao->isEnabled()) ui->Dbg_Procurar->setFocus();
}

void TFrm_Localizar::EscolhaMudou() {
  if (definindo_) return;
  {
    // The blocker keeps the clear from calling Pesquisa, so the new choice searches once, below.
    const QSignalBlocker bloqueio(ui->Edt_Procurar);
    ui->Edt_Procurar->clear();
  }
  Pesquisa();
}

void TFrm_Localizar::Pesquisa() {
  if (definindo_ || modo_ < 0) return;
  const ModoLocalizarDef &def = DefinicaoLocalizar(modo_);
  const QByteArray texto = def.filtraTexto ? texto::deQString(ui->Edt_Procurar->text()) : QByteArray();
  const Escolha escolha = EscolhaDoItem(ui->Cb_Selecao->currentIndex());
  RowSet novas;
  // If the search does not complete, novas stays a row set with no columns, and MostraLinhas
  // replaces it with an empty one carrying the mode's columns.
  Protegido([&] { novas = PesquisaLocalizar(RUX_IBQuery, dm_, modo_, filtros_, escolha, texto); });
  linhas_ = std::move(novas);
  MostraLinhas(ui->Dbg_Procurar, modelo_, linhas_, def.colunas);
}

void TFrm_Localizar::Seleciona() {
  const QModelIndex atual = ui->Dbg_Procurar->currentIndex();
  // With no current row, or a row past the list, nothing is copied and the dialog still accepts,
  // so CodigoRetorno keeps its earlier value.
  if (modo_ >= 0 && atual.isValid() && atual.row() < linhas_.rowCount()) {
    const ModoLocalizarDef &def = DefinicaoLocalizar(modo_);
    CodigoRetorno = texto::Trim(linhas_.value(atual.row(), def.campoRetorno).asText());
    if (!def.campoDescricaoRetorno.isEmpty())
      DescricaoRetorno = texto::Trim(linhas_.value(atual.row(), def.campoDescricaoRetorno).asText());
  }
  accept();
}

bool TFrm_Localizar::eventFilter(QObject *obj, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent *>(event)->key();
    // Enter counts only on the grid; on the other controls it falls through to the base filter.
    if (tecla == Qt::Key_F2 || (obj == ui->Dbg_Procurar && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter))) {
      Seleciona();
      return true;
    }
  }
  return QDialog::eventFilter(obj, event);
}

void MostraLinhas(QTableView *grade, RowSetModel *modelo, RowSet &linhas, const std::vector<Coluna> &colunas) {
  if (linhas.columnCount() == 0) {
    std::vector<QByteArray> nomes;
    for (const Coluna &c : colunas) nomes.push_back(c.campo);
    linhas = RowSet(nomes);
  }
  std::vector<int> indices;
  QStringList titulos;
  for (const Coluna &c : colunas) {
    // Columns are looked up by field name, so the grid's order follows colunas rather than the
    // query's column order.
    indices.push_back(linhas.columnIndex(c.campo));
    titulos << c.titulo;
  }
  modelo->setRowSet(&linhas, indices, titulos);
  AjustaGradeConsulta(grade, 1);  // code, description and, in some modes, further short columns
  if (modelo->rowCount() > 0) grade->setCurrentIndex(modelo->index(0, 0));
}
