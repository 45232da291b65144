// The login screen driven by its keys.

#include "core/ui/usplash.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/base/senha.h"
#include "tests/support/fixtures.h"

namespace {
// Members are initialised in declaration order, so the database exists before the screen and the
// screen exists before the field lookups by object name.
struct Login {
  BancoTeste b;
  TFrmSplash tela{b.dm};
  // These pointers are null when no child has that name; the test asserts all three before using
  // them.
  QLineEdit *usuario = tela.findChild<QLineEdit *>("USERNAME");
  QLineEdit *senha = tela.findChild<QLineEdit *>("PASSWORD");
  QLabel *ms1 = tela.findChild<QLabel *>("MS1");

  Login() {
    tela.show();
    QApplication::setActiveWindow(&tela);
  }
  QWidget *foco() const { return tela.focusWidget(); }
  // Focuses the field, types the text and presses Return, as an operator would.
  void digita(QLineEdit *e, const char *t) {
    e->setFocus();
    QTest::keyClicks(e, QString::fromUtf8(t));
    QTest::keyClick(e, Qt::Key_Return);
  }
};
}  // namespace

TEST(TelaLogin, RefusesAndAcceptsAsTyped) {
  Login l;
  ASSERT_TRUE(l.usuario && l.senha && l.ms1);
  EXPECT_EQ(l.tela.findChild<QLabel *>("Label13")->text(), QString("02.90"));
  EXPECT_EQ(l.senha->echoMode(), QLineEdit::Password);
  EXPECT_EQ(l.usuario->maxLength(), 15);
  EXPECT_EQ(l.senha->maxLength(), 6);

  // The user name alone only moves the focus.
  l.digita(l.usuario, "mestre");
  // Typed in lowercase, stored in capitals: the user field uppercases its input.
  EXPECT_EQ(l.usuario->text(), QString("MESTRE"));
  EXPECT_EQ(l.foco(), l.senha);
  EXPECT_TRUE(l.ms1->text().isEmpty());
  EXPECT_TRUE(l.tela.isVisible());

  // A wrong password keeps the screen open, shows the message in MS1 and leaves focus on the
  // password field.
  l.digita(l.senha, "x");
  EXPECT_EQ(l.ms1->text(), QString::fromUtf8("Senha Inválida"));
  EXPECT_EQ(l.foco(), l.senha);

  // An unknown user sends focus back to the user field, and the screen stays open.
  l.usuario->setText("NINGUEM");
  l.senha->setFocus();
  QTest::keyClick(l.senha, Qt::Key_Return);
  EXPECT_EQ(l.ms1->text(), QString::fromUtf8("Usuário não cadastrado"));
  EXPECT_EQ(l.foco(), l.usuario);
  EXPECT_TRUE(l.tela.isVisible());

  // The password field is cleared first because it still holds the earlier x.
  l.usuario->setText("MESTRE");
  l.senha->clear();
  l.digita(l.senha, "m");
  // Acceptance closes the dialog, records the accepted name and leaves RUX_IBQuery closed.
  EXPECT_EQ(l.tela.result(), QDialog::Accepted);
  EXPECT_FALSE(l.tela.isVisible());
  EXPECT_EQ(l.tela.UsuarioLogado, QByteArray("MESTRE"));
  EXPECT_FALSE(l.b.dm.RUX_IBQuery.isOpen());
}

TEST(TelaLogin, EscCancelsAndShowingEmptiesTheFields) {
  Login l;
  l.usuario->setText("MESTRE");
  // Escape rejects the dialog even with a user name typed in.
  QTest::keyClick(l.usuario, Qt::Key_Escape);
  EXPECT_EQ(l.tela.result(), QDialog::Rejected);
  EXPECT_FALSE(l.tela.isVisible());
  // Showing the screen again empties the fields.
  l.tela.show();
  EXPECT_TRUE(l.usuario->text().isEmpty());
}
