/*
 * Asks for a new user's name and password. Gravar closes the dialog as Accepted and Sair as
 * Rejected, and Esc, caught by TecladoEntrada, also rejects. Nothing is checked here: Usuario and
 * Senha return the field texts converted by texto::deQString.
 */
#include "core/ui/sisusu03.h"

#include "core/base/texto.h"
#include "core/ui/common/campos_usuario.h"
#include "core/ui/common/teclado_entrada.h"
#include "ui_sisusu03.h"

TF_SISUSU03::TF_SISUSU03(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SISUSU03>()) {
  ui->setupUi(this);
  PreparaCampoUsuario(ui->ADD_USERNAME_EDT, 15, false);
  PreparaCampoUsuario(ui->add_password_edt, 6, true);
  teclado_ = new TecladoEntrada(this);
  connect(teclado_, &TecladoEntrada::teclaEsc, this, &QDialog::reject);
  connect(ui->btnGravar, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TF_SISUSU03::~TF_SISUSU03() = default;

QByteArray TF_SISUSU03::Usuario() const { return texto::deQString(ui->ADD_USERNAME_EDT->text()); }
QByteArray TF_SISUSU03::Senha() const { return texto::deQString(ui->add_password_edt->text()); }
