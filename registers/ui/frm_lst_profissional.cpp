/*
 * Shows two grids over RowSets. CdsProfissional is filled from dm_.QryProfissional through
 * profissional::DefineLista, using the combo's Filtro and the edit's text. pares_ is filled by
 * profissional::LePares for the current row's card. EdtDescricaoChange reloads the list, makes the
 * first row current and calls LinhaMudou to refill the pairs; the entry screens and deletion
 * reload through it afterwards. An event filter on the screen and its children handles the keys
 * only while no other modal dialog is active.
 */
#include "registers/ui/frm_lst_profissional.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>

#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/mensagem_erro.h"
#include "core/ui/common/teclado_entrada.h"
#include "registers/profissional.h"
#include "registers/ui/frm_cad_profissional.h"
#include "ui_frm_lst_profissional.h"

TFrmLstProfissional::TFrmLstProfissional(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmLstProfissional>()), dm_(dm), estado_(estado) {
  ui->setupUi(this);
  FiltraEntrada(ui->EdtDescricao, FiltroEntrada::Conjunto::Qualquer, true);
  modeloLista_ = new RowSetModel(this);
  modeloPares_ = new RowSetModel(this);
  ui->GrdProfissional->setModel(modeloLista_);
  ui->GrdDetalheProfissional->setModel(modeloPares_);
  // A title click does nothing.
  ui->GrdProfissional->horizontalHeader()->setSectionsClickable(false);
  ui->GrdDetalheProfissional->horizontalHeader()->setSectionsClickable(false);

  ui->EdtDescricao->clear();
  // The combo's index is cast to profissional::Filtro, so the combo items must follow that enum's
  // order.
  ui->CmbFiltro->setCurrentIndex(static_cast<int>(profissional::Filtro::Descricao));
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());

  connect(ui->EdtDescricao, &QLineEdit::textChanged, this, &TFrmLstProfissional::EdtDescricaoChange);
  connect(ui->CmbFiltro, &QComboBox::currentIndexChanged, this, &TFrmLstProfissional::CmbFiltroChange);
  connect(ui->btnIncluir, &QPushButton::clicked, this, &TFrmLstProfissional::btnIncluirClick);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrmLstProfissional::BitBtn1Click);
  connect(ui->btnSair, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->GrdProfissional, &QTableView::doubleClicked, this, &TFrmLstProfissional::GrdProfissionalDblClick);
  connect(ui->GrdDetalheProfissional, &QTableView::doubleClicked, this, &TFrmLstProfissional::GrdProfissionalDblClick);
  connect(ui->GrdProfissional->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TFrmLstProfissional::LinhaMudou);
  // The screen sees the keys first, the filter edit's included.
  installEventFilter(this);
  for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);

  // The first load, with an empty filter text.
  EdtDescricaoChange();
}

TFrmLstProfissional::~TFrmLstProfissional() = default;

void TFrmLstProfissional::EdtDescricaoChange() {
  // Pending events are processed before the query and again after the grids are set.
  QApplication::processEvents();
  Protegido([this] {
    // The pairs are emptied and their model repointed before the list query; LinhaMudou fills them
    // again for the new current row.
    pares_ = RowSet();
    modeloPares_->setRowSet(&pares_);
    profissional::DefineLista(dm_.QryProfissional, static_cast<profissional::Filtro>(ui->CmbFiltro->currentIndex()),
                              texto::deQString(ui->EdtDescricao->text()));
    dm_.QryProfissional.open();
    CdsProfissional = dm_.QryProfissional.fetchAll();
  });
  // Columns 0 and 1 of the query's rows are shown under the titles CNS and Nome.
  modeloLista_->setRowSet(&CdsProfissional, {0, 1}, {QStringLiteral("CNS"), QStringLiteral("Nome")});
  if (CdsProfissional.rowCount() > 0) ui->GrdProfissional->setCurrentIndex(modeloLista_->index(0, 0));
  LinhaMudou();
  QApplication::processEvents();
}

void TFrmLstProfissional::CmbFiltroChange(int) {
  // The reload with the new filter comes from clearing the edit, through textChanged and
  // EdtDescricaoChange.
  ui->EdtDescricao->clear();
  ui->LblFiltro->setText(ui->CmbFiltro->currentText());
}

QByteArray TFrmLstProfissional::Atual(const RowSet &rs, int linha, const char *coluna) const {
  // Any row out of range, including the -1 of no current index, gives an empty value.
  if (linha < 0 || linha >= rs.rowCount()) return {};
  return rs.value(linha, coluna).asText();
}

void TFrmLstProfissional::LinhaMudou() {
  const QByteArray cns = Atual(CdsProfissional, ui->GrdProfissional->currentIndex().row(), "CADMED_CNS");
  pares_ = RowSet();
  // Pairs are read only when the list has rows and the current index is valid; otherwise the pair
  // grid stays empty.
  if (CdsProfissional.rowCount() > 0 && ui->GrdProfissional->currentIndex().isValid())
    Protegido([&] { pares_ = profissional::LePares(dm_.QryDetalheProfissional, cns); });
  // Source columns 2 and 1 are shown under the titles CNES and CBO.
  modeloPares_->setRowSet(&pares_, {2, 1}, {QStringLiteral("CNES"), QStringLiteral("CBO")});
  if (pares_.rowCount() > 0) ui->GrdDetalheProfissional->setCurrentIndex(modeloPares_->index(0, 0));
}

// After the entry screen: the list again through the filter in force.
void TFrmLstProfissional::Reabre() {
  // The row is remembered by position. If that position still exists after the reload it becomes
  // current again; for example, row 3 of a list that now has 2 rows keeps the first row set by
  // EdtDescricaoChange.
  const int linha = ui->GrdProfissional->currentIndex().row();
  EdtDescricaoChange();
  if (linha >= 0 && linha < CdsProfissional.rowCount())
    ui->GrdProfissional->setCurrentIndex(modeloLista_->index(linha, 0));
}

void TFrmLstProfissional::btnIncluirClick() {
  {
    TFrmCadProfissional f(dm_, estado_, this);
    f.exec();
  }
  Reabre();
}

void TFrmLstProfissional::GrdProfissionalDblClick() {
  const int linha = ui->GrdProfissional->currentIndex().row();
  if (CdsProfissional.rowCount() == 0 || linha < 0) return;
  // The pair row is -1 when there are no pairs, and Atual then gives an empty occupation and
  // establishment.
  const int par = ui->GrdDetalheProfissional->currentIndex().row();
  {
    TFrmCadProfissional f(dm_, estado_, this);
    f.DefineAlteracao(Atual(CdsProfissional, linha, "CADMED_CNS"), Atual(CdsProfissional, linha, "CADMED_NOME"),
                      Atual(pares_, par, "MED_CBO"), Atual(pares_, par, "MED_CNES"));
    f.exec();
  }
  Reabre();
}

void TFrmLstProfissional::ExcluiProfissional() {
  // An empty list has no professional to delete (as the double click has none to open).
  const int linha = ui->GrdProfissional->currentIndex().row();
  if (CdsProfissional.rowCount() == 0 || linha < 0) return;
  // Here only an explicit N cancels; any other answer deletes.
  if (ConfirmaNaoPadrao("Deseja excluir cadastro de Profissional?") == "N") return;
  const QByteArray cns = Atual(CdsProfissional, linha, "CADMED_CNS");
  Protegido([&] { profissional::ExcluiProfissional(dm_, cns); });
  EdtDescricaoChange();
}

void TFrmLstProfissional::BitBtn1Click() {
  if (Mensagem(TipoMensagem::Informacao, QString::fromUtf8("Atenção, deseja realmente fazer exportações dos dados!"),
               Botao::Ok | Botao::Cancelar, Botao::Ok) != Botao::Ok)
    return;
  QFileDialog dlg(this);
  dlg.setObjectName(QStringLiteral("SavePaciente"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDirectory(PastaPrograma());
  dlg.selectFile(QString::fromLatin1(profissional::kArquivoProfissionais));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString arquivo = dlg.selectedFiles().constFirst();
  // The export runs directly inside Protegido, with no stop test and no buttons disabled.
  Protegido([&] { profissional::ExportaProfissionais(dm_, arquivo); });
}

bool TFrmLstProfissional::eventFilter(QObject *obj, QEvent *event) {
  // Only while this screen is the active one: its dialogs get their own keys.
  if (QApplication::activeModalWidget() != this && QApplication::activeModalWidget() != nullptr)
    return QDialog::eventFilter(obj, event);
  return AtendeTeclaDaLista(event,
                            {[this] { reject(); }, [this] { btnIncluirClick(); }, [this] { ExcluiProfissional(); }}) ||
         QDialog::eventFilter(obj, event);
}
