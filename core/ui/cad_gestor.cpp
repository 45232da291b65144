/*
 * Edits the manager data kept in the control row. The checked kind sets the caption of Label2 and
 * decides whether the establishment-code edit shows. The constructor wires the exit checks through
 * ControleSaida, where the name loses its accents and the municipality must exist, then fills the
 * fields from controle::LeDadosGestor. OK gathers every field into a DadosGestor for
 * controle::GravaDadosGestor. A refusal warns and focuses the field it names; success reports and
 * closes.
 */
#include "core/ui/cad_gestor.h"

#include <QButtonGroup>
#include <QFileDialog>

#include "core/session/controle.h"
#include "core/base/funcoes_padrao.h"
#include "core/rules/funcoes_banco.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/controle_saida.h"
#include "core/ui/f_consulta.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_cad_gestor.h"

using controle::CampoGestor;

TF_Cad_Gestor::TF_Cad_Gestor(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Cad_Gestor>()), dm_(dm) {
  ui->setupUi(this);
  tipos_ = new QButtonGroup(this);
  const QList<QRadioButton *> botoes{ui->RadioGroup1_Estadual, ui->RadioGroup1_Municipal, ui->RadioGroup1_Regional,
                                     ui->RadioGroup1_Distrito, ui->RadioGroup1_Estabelecimento};
  // The button ids are the kind codes 0 to 4, so checkedId() and button(tipo) map straight to
  // DadosGestor::tipo.
  for (int i = 0; i < botoes.size(); ++i) tipos_->addButton(botoes[i], i);
  for (QLineEdit *e : {ui->LabeledEdit3, ui->LabeledEdit1, ui->LabeledEdit2})
    FiltraEntrada(e, FiltroEntrada::Conjunto::Qualquer, true);
  // File names are case-sensitive here: the path keeps the case it was typed or chosen in.
  FiltraEntrada(ui->CNES_path_LabeledEdit, FiltroEntrada::Conjunto::Qualquer, false);
  // Starts with no kind: a blank caption and the establishment code hidden, until a stored kind or
  // a click sets one.
  TipoMudou(-1);

  teclado_ = new TecladoEntrada(this);
  // ControleSaida takes its parent from the TecladoEntrada's form, so the TecladoEntrada has to
  // exist first.
  saida_ = new ControleSaida(*teclado_);
  // Moving to OK or Cancelar runs no field check, so an invalid municipality never blocks
  // Cancelar.
  saida_->defineBotoesSaida({ui->BtnOK, ui->BtnCancelar});
  saida_->defineVerificacao(ui->LabeledEdit1, [this] {
    // This check never refuses; it only rewrites the name without accents before the focus moves
    // on.
    ui->LabeledEdit1->setText(texto::paraQString(RemoveAcentos(texto::deQString(ui->LabeledEdit1->text()))));
    return true;
  });
  saida_->defineVerificacao(ui->LabeledEdit2, [this] { return VerificaMunicipio(); });

  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  connect(tipos_, &QButtonGroup::idClicked, this, &TF_Cad_Gestor::TipoMudou);
  connect(ui->BtnProcuraMunicipio, &QPushButton::clicked, this, &TF_Cad_Gestor::ProcuraMunicipio);
  connect(ui->BtnProcuraArquivo, &QPushButton::clicked, this, &TF_Cad_Gestor::ProcuraArquivo);
  connect(ui->BtnOK, &QPushButton::clicked, this, &TF_Cad_Gestor::Ok);
  connect(ui->BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

  Protegido([this] {
    const std::optional<controle::DadosGestor> d = controle::LeDadosGestor(dm_);
    if (!d) return;
    // A negative kind means none is stored, and QButtonGroup::button(-1) would return null.
    if (d->tipo >= 0) tipos_->button(d->tipo)->setChecked(true);
    TipoMudou(d->tipo);
    ui->LabeledEdit3->setText(texto::paraQString(d->cnes));
    ui->LabeledEdit1->setText(texto::paraQString(d->nome));
    ui->LabeledEdit2->setText(texto::paraQString(d->municipio));
    ui->NomeMunicipio_Edit->setText(texto::paraQString(NomeMunicipio(dm_, d->municipio)));
    (d->online ? ui->PELDA_online_RadioButton : ui->PELDA_offline_RadioButton)->setChecked(true);
    ui->CNES_path_LabeledEdit->setText(texto::paraQString(d->caminho));
  });
}

TF_Cad_Gestor::~TF_Cad_Gestor() = default;

void TF_Cad_Gestor::TipoMudou(int tipo) {
  // Label2 shows the kind's title; an id outside 0..kTiposGestor-1, such as -1 when none is
  // checked, clears it.
  ui->Label2->setText(tipo >= 0 && tipo < controle::kTiposGestor ? controle::TitulosTipoGestor()[tipo] : QString());
  const bool estabelecimento = tipo == controle::kGestorEstabelecimento;
  ui->LabeledEdit3->setVisible(estabelecimento);
  ui->LabeledEdit3_Label->setVisible(estabelecimento);
}

bool TF_Cad_Gestor::VerificaMunicipio() {
  std::optional<QByteArray> nome;
  if (!Protegido([&] { nome = controle::MunicipioValido(dm_, texto::deQString(ui->LabeledEdit2->text())); }))
    return false;
  if (!nome) {
    ui->NomeMunicipio_Edit->setText(QStringLiteral(" "));
    MostraAviso(QString::fromUtf8("Por Favor, Digite um Municipio válido"));
    return false;
  }
  ui->NomeMunicipio_Edit->setText(texto::paraQString(*nome));
  return true;
}

void TF_Cad_Gestor::ProcuraMunicipio() {
  // The code column of the chosen row, whichever cell the operator stood on.
  const QByteArray codigo = texto::Trim(ConsultaTabela(dm_, "CADMUN", this, 0));
  ui->LabeledEdit2->setText(texto::paraQString(codigo));
  ui->LabeledEdit2->setFocus();
  // An empty code skips the check here; any other code is looked up at once instead of waiting for
  // the field's exit.
  if (!codigo.isEmpty()) VerificaMunicipio();
}

void TF_Cad_Gestor::ProcuraArquivo() {
  QFileDialog dlg(this, ui->BtnProcuraArquivo->toolTip());
  dlg.setObjectName(QStringLiteral("DlgArquivoPelda"));
  // A non-native dialog is built from real Qt widgets, which the object name and dialogoArquivo()
  // make reachable.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilter(QStringLiteral("*.GDB"));
  dlg.setDefaultSuffix(QStringLiteral("GDB"));
  dlg.selectFile(QStringLiteral("PELDA.GDB"));
  // This pointer is set only while exec() runs and is cleared before any return.
  dialogoArquivo_ = &dlg;
  const bool escolhido = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  dialogoArquivo_ = nullptr;
  if (!escolhido) return;
  const QByteArray caminho = texto::deQString(dlg.selectedFiles().front());
  // A message from CaminhoLongo refuses the path: the warning shows and the edit keeps its old
  // text.
  if (auto r = controle::CaminhoLongo(caminho)) {
    MostraAviso(*r);
    return;
  }
  ui->CNES_path_LabeledEdit->setText(texto::paraQString(caminho));
}

void TF_Cad_Gestor::Ok() {
  controle::DadosGestor d;
  // When no kind is chosen this is -1, and it is passed on as is for the save to judge.
  d.tipo = tipos_->checkedId();
  d.cnes = texto::deQString(ui->LabeledEdit3->text());
  d.nome = texto::deQString(ui->LabeledEdit1->text());
  d.municipio = texto::deQString(ui->LabeledEdit2->text());
  d.online = ui->PELDA_online_RadioButton->isChecked();
  d.caminho = texto::deQString(ui->CNES_path_LabeledEdit->text());
  std::optional<controle::Recusa<CampoGestor>> recusa;
  if (!Protegido([&] { recusa = controle::GravaDadosGestor(dm_, d); })) return;
  if (!recusa) {
    MostraInformacao(QString::fromUtf8("Informações Gravadas com Sucesso"));
    accept();
    return;
  }
  MostraAviso(recusa->mensagem);
  // Defaults to the first radio button; the switch moves it to the control the refusal names, e.g.
  // CampoGestor::Municipio focuses the municipality code.
  QWidget *campo = ui->RadioGroup1_Estadual;
  switch (recusa->campo) {
    case CampoGestor::Tipo: campo = ui->RadioGroup1_Estadual; break;
    case CampoGestor::Cnes: campo = ui->LabeledEdit3; break;
    case CampoGestor::Nome: campo = ui->LabeledEdit1; break;
    case CampoGestor::Municipio: campo = ui->LabeledEdit2; break;
    case CampoGestor::Caminho: campo = ui->CNES_path_LabeledEdit; break;
  }
  campo->setFocus();
}
