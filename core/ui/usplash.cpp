/*
 * Login screen: Enter runs Entra, which checks the typed pair through VerificaLogin and either
 * shows why it failed or stores the user and accepts; Esc rejects. done closes the data module's
 * query on every way out.
 */
#include "core/ui/usplash.h"

#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "core/ui/common/campos_usuario.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_usplash.h"

TFrmSplash::TFrmSplash(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmSplash>()), dm_(dm) {
  ui->setupUi(this);
  PreparaCampoUsuario(ui->USERNAME, 15, false);
  PreparaCampoUsuario(ui->PASSWORD, 6, true);
  ui->Label13->setText(QString::fromLatin1(kVersaoPrograma));
  auto *teclado = new TecladoEntrada(this);
  connect(teclado, &TecladoEntrada::teclaEnter, this, &TFrmSplash::Entra);
  connect(teclado, &TecladoEntrada::teclaEsc, this, &TFrmSplash::reject);
}

TFrmSplash::~TFrmSplash() = default;

void TFrmSplash::showEvent(QShowEvent *event) {
  // Cleared on each show, so a reopened login never keeps the last pair.
  ui->USERNAME->clear();
  ui->PASSWORD->clear();
  ui->USERNAME->setFocus();
  QDialog::showEvent(event);
}

void TFrmSplash::Entra() {
  // Enter with no password typed does nothing.
  if (ui->PASSWORD->text().isEmpty()) return;
  const QByteArray usuario = texto::deQString(ui->USERNAME->text());
  const QByteArray senha = texto::deQString(ui->PASSWORD->text());
  Protegido([&] {
    switch (VerificaLogin(dm_, usuario, senha)) {
      case ResultadoLogin::UsuarioNaoCadastrado:
        ui->MS1->setText(QString::fromUtf8("Usuário não cadastrado"));
        ui->USERNAME->setFocus();
        break;
      case ResultadoLogin::SenhaInvalida:
        ui->MS1->setText(QString::fromUtf8("Senha Inválida"));
        ui->PASSWORD->setFocus();
        break;
      case ResultadoLogin::Aceito:
        // Set before accept() so the caller can read it once exec() returns.
        UsuarioLogado = usuario;
        accept();
        break;
    }
  });
}

void TFrmSplash::done(int result) {
  // Runs for accept and reject alike, Esc included.
  dm_.RUX_IBQuery.close();
  QDialog::done(result);
}
