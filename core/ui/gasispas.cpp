/*
 * Changes the logged-in user's password through CadastroUsuarios::TrocaSenha. The window is held
 * open otherwise: done and closeEvent pass only once podeFechar_ is set. That happens in Sair, and
 * in Gravar after a change that returns Alterada.
 */
#include "core/ui/gasispas.h"

#include <QCloseEvent>

#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/ui/common/campos_usuario.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_gasispas.h"

TF_GASISPAS::TF_GASISPAS(TRUX_Data_Module &dm, const QByteArray &usuario, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_GASISPAS>()), cadastro_(dm), usuario_(usuario) {
  ui->setupUi(this);
  ui->USERNAME_LABEL->setText(texto::paraQString(usuario_));
  for (QLineEdit *e : {ui->oldpass_edt, ui->newpass_edt, ui->verificpass_edt}) PreparaCampoUsuario(e, 6, true);
  // Esc is one of the attempts to close that the screen refuses: the scheme only signals it.
  teclado_ = new TecladoEntrada(this);
  connect(ui->OKBtn, &QPushButton::clicked, this, &TF_GASISPAS::Gravar);
  connect(ui->CancelBtn, &QPushButton::clicked, this, &TF_GASISPAS::Sair);
}

TF_GASISPAS::~TF_GASISPAS() = default;

// accept and reject both end in done, so this check blocks them too while podeFechar_ is false.
void TF_GASISPAS::done(int result) {
  if (podeFechar_) QDialog::done(result);
}

void TF_GASISPAS::closeEvent(QCloseEvent *event) {
  if (podeFechar_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void TF_GASISPAS::Sair() {
  podeFechar_ = true;
  reject();
}

void TF_GASISPAS::Gravar() {
  Protegido([this] {
    const auto r =
        cadastro_.TrocaSenha(usuario_, texto::deQString(ui->oldpass_edt->text()),
                             texto::deQString(ui->newpass_edt->text()), texto::deQString(ui->verificpass_edt->text()));
    // Any other result shows its text and leaves the screen open with the fields as typed, so the
    // operator can try again.
    if (r != usuarios::ResultadoTroca::Alterada) {
      MostraAviso(usuarios::TextoResultado(r));
      return;
    }
    MostraInformacao(usuarios::TextoResultado(r));
    // The flag is set before accept because done would refuse to close while it is false.
    podeFechar_ = true;
    accept();
  });
}
