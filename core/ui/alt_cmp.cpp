/*
 * Loads the stored competence into the year edit and month list on first show, and saves the
 * chosen pair through controle::AlteraCompetencia. A refusal naming the save itself is shown as an
 * error and leaves Gravar disabled. Any other refusal is a warning that enables Gravar again and
 * puts the focus back on the year.
 */
#include "core/ui/alt_cmp.h"

#include "core/session/controle.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/cursor_espera.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_alt_cmp.h"

TFALT_CMP::TFALT_CMP(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFALT_CMP>()), dm_(dm) {
  ui->setupUi(this);
  ui->Mes_ComboBox->addItems(controle::Meses());
  ui->Mes_ComboBox->setPlaceholderText(controle::Meses().front());
  // Until the stored month is loaded, nothing is selected and the placeholder shows the first
  // month name.
  ui->Mes_ComboBox->setCurrentIndex(-1);
  ui->btnGravar->setEnabled(false);
  FiltraEntrada(ui->Ano_Edit, FiltroEntrada::Conjunto::Digitos);
  connect(ui->Mes_ComboBox, &QComboBox::activated, this,
          [this](int indice) { ui->btnGravar->setEnabled(indice >= 0); });
  connect(ui->btnGravar, &QPushButton::clicked, this, &TFALT_CMP::Gravar);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFALT_CMP::~TFALT_CMP() = default;

void TFALT_CMP::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The load runs only on the first show, so a later show keeps what the operator has changed.
  if (carregado_) return;
  carregado_ = true;
  Protegido([this] {
    const controle::CompetenciaTela t = controle::LeCompetenciaTela(dm_);
    ui->Ano_Edit->setText(texto::paraQString(t.ano));
    ui->Mes_ComboBox->setCurrentIndex(t.mes);
    ui->btnGravar->setEnabled(t.mes >= 0);
  });
}

void TFALT_CMP::Gravar() {
  if (ui->Mes_ComboBox->currentIndex() < 0) return;
  ui->btnGravar->setEnabled(false);
  std::optional<controle::Recusa<controle::CampoCompetencia>> recusa;
  const bool ok = Protegido([&] {
    const CursorDeEspera ampulheta;  // gone before an error box shows
    recusa = controle::AlteraCompetencia(dm_, texto::deQString(ui->Ano_Edit->text()), ui->Mes_ComboBox->currentIndex());
  });
  // After an exception or an accepted save, Gravar stays disabled until a month is activated
  // again.
  if (!ok || !recusa) return;
  if (recusa->campo == controle::CampoCompetencia::Gravar) {
    MostraErro(recusa->mensagem);
    return;
  }
  ui->btnGravar->setEnabled(true);
  MostraAviso(recusa->mensagem);
  ui->Ano_Edit->setFocus();
}
