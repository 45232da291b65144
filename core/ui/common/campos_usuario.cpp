/*
 * Sets the length limit and the shared upper-casing filter on a users-screen field; password
 * fields also echo asterisks.
 */
#include "core/ui/common/campos_usuario.h"

#include <QLineEdit>

#include "core/ui/common/teclado_entrada.h"

void PreparaCampoUsuario(QLineEdit *edit, int maximo, bool senha) {
  edit->setMaxLength(maximo);
  FiltraEntrada(edit, FiltroEntrada::Conjunto::Qualquer, true);
  if (senha) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  }
}
