/*
 * Asks for a new password in a single field that gets focus on each show. Gravar accepts only when
 * the typed text is not blank, so NovaSenha is non-empty whenever exec() returns Accepted.
 */
#include "core/ui/sisusu02.h"

#include "core/base/texto.h"
#include "core/ui/common/campos_usuario.h"
#include "ui_sisusu02.h"

TF_SISUSU02::TF_SISUSU02(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SISUSU02>()) {
  ui->setupUi(this);
  PreparaCampoUsuario(ui->NOVA_PASSWORD_EDT, 6, true);
  connect(ui->btnGravar, &QPushButton::clicked, this, &TF_SISUSU02::Gravar);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TF_SISUSU02::~TF_SISUSU02() = default;

QByteArray TF_SISUSU02::NovaSenha() const { return texto::deQString(ui->NOVA_PASSWORD_EDT->text()); }

void TF_SISUSU02::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ui->NOVA_PASSWORD_EDT->setFocus(Qt::OtherFocusReason);
}

void TF_SISUSU02::Gravar() {
  if (texto::EmBranco(NovaSenha()))
    reject();
  else
    accept();
}
