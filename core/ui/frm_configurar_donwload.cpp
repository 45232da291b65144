/*
 * Reads DONWLOAD into the check box the first time the dialog is shown. Gravar writes it back as
 * "1" or "0", confirms, and closes with accept. Sair rejects without writing anything.
 */
#include "core/ui/frm_configurar_donwload.h"

#include "core/base/configuracao.h"
#include "core/base/mensagem.h"
#include "ui_frm_configurar_donwload.h"

TFrmConfigurarDonwload::TFrmConfigurarDonwload(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmConfigurarDonwload>()) {
  ui->setupUi(this);
  connect(ui->btnGravar, &QPushButton::clicked, this, [this] { Protegido([this] { btnGravarClick(); }); });
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmConfigurarDonwload::~TFrmConfigurarDonwload() = default;

void TFrmConfigurarDonwload::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // showEvent runs on every show. ativado_ limits the read to the first one, so a later show does
  // not undo a tick the operator has not yet saved.
  if (ativado_) return;
  ativado_ = true;
  Protegido([this] {
    const QByteArray valor = configuracao::LeIni("DONWLOAD");
    if (valor == "1") ui->CkbDonwload->setChecked(true);
    if (valor == "0") ui->CkbDonwload->setChecked(false);
  });
}

void TFrmConfigurarDonwload::btnGravarClick() {
  configuracao::GravaIni("DONWLOAD", ui->CkbDonwload->isChecked() ? "1" : "0");
  Mensagem(TipoMensagem::Confirmacao, QStringLiteral("Atenção! Configuração salva com sucesso"));
  accept();
}
