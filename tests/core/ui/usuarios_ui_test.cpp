/*
 * Drives the user administration screens end to end through their widgets. These are the user list
 * and rights grid of TF_GASISUSU, the add-user dialog TF_SISUSU03, the set-password dialog
 * TF_SISUSU02, the own-password dialog TF_GASISPAS and the login screen. Each test builds its own
 * BancoTeste, sets up and reads rows with executaFora and consultaFora, and answers confirmation
 * boxes through b.mensagens. A modal dialog is answered by a handler registered with quandoAberto
 * before the click that opens it. Rights are checked from both sides: the acesso rows saved, and
 * the menu items a later login reaches.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "core/session/direitos_menu.h"
#include "core/base/senha.h"
#include "core/base/texto.h"
#include "core/ui/gasispas.h"
#include "core/ui/gasisusu.h"
#include "core/ui/sisusu02.h"
#include "core/ui/sisusu03.h"
#include "core/ui/usplash.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

// Shows and activates the window so that keyboard events reach its focus widget. A failed wait is
// recorded, but the test carries on.
void ativa(QWidget *w) {
  w->show();
  QApplication::setActiveWindow(w);
  EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// Fills TF_SISUSU03 the way an operator does and presses "Gravar" (or "Sair").
void respondeInclusao(const QString &nome, const QString &senha, bool grava = true) {
  // Must be registered before the click that opens the modal dialog. It checks the field limits,
  // types the name, and expects Return to move focus to the password field before the password is
  // typed.
  quandoAberto<TF_SISUSU03>([=](TF_SISUSU03 *d) {
    auto *usuario = filho<QLineEdit>(d, "ADD_USERNAME_EDT");
    auto *pass = filho<QLineEdit>(d, "add_password_edt");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(usuario->maxLength(), 15);
    EXPECT_EQ(pass->maxLength(), 6);
    usuario->setFocus();
    QTest::keyClicks(usuario, nome);
    QTest::keyClick(usuario, Qt::Key_Return);
    EXPECT_EQ(d->focusWidget(), pass);
    QTest::keyClicks(pass, senha);
    // Gravar submits the pair, while BtnSair closes without adding; callers use the latter to test
    // cancelling.
    filho<QPushButton>(d, grava ? "btnGravar" : "BtnSair")->click();
  });
}

class UsuariosUi : public ::testing::Test {
 protected:
  BancoTeste b;

  // Returns the user's grants as module|routine|function strings in module and routine order. The
  // name is pasted into the SQL text, so callers pass plain literals.
  QStringList acessoFora(const char *usuario) {
    return b.consultaFora(QByteArray("select modulo, rotina, funcao from acesso where username = '") + usuario +
                          "' order by modulo, rotina");
  }
};

// The user screen with its widgets at hand.
struct TelaUsuarios {
  TF_GASISUSU dlg;
  QComboBox *box;
  QTableView *grade;

  // Activation happens in the constructor, so the screen has already loaded its users and marks
  // when a test first reads it.
  explicit TelaUsuarios(TRUX_Data_Module &dm) : dlg(dm) {
    box = filho<QComboBox>(&dlg, "Usuario_ComboBox");
    grade = filho<QTableView>(&dlg, "Opcoes_StringGrid");
    ativa(&dlg);
  }
  QPushButton *botao(const char *nome) { return filho<QPushButton>(&dlg, nome); }
  // Reads a grid cell through the model, so hidden columns such as ColModulo can be read too.
  QString celula(int linha, int coluna) const { return grade->model()->index(linha, coluna).data().toString(); }
  // Returns the first row with that module and routine; an empty routine finds the module's own
  // row. If nothing matches, it records a test failure and returns -1.
  int linha(const char *modulo, const char *rotina) const {
    for (int r = 0; r < grade->model()->rowCount(); ++r)
      if (celula(r, TF_GASISUSU::ColModulo) == modulo && celula(r, TF_GASISUSU::ColRotina) == rotina) return r;
    ADD_FAILURE() << modulo << "/" << rotina << " not in the grid";
    return -1;
  }
  // Scrolls the row into view first, so the centre of its text cell is a point inside the
  // viewport.
  void duploClique(int r) {
    const QModelIndex idx = grade->model()->index(r, TF_GASISUSU::ColTexto);
    grade->scrollTo(idx);
    // What the window system delivers for a double click: press, release, double click, release.
    const QPoint p = grade->visualRect(idx).center();
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(grade->viewport(), Qt::LeftButton, {}, p);
  }
  // The keyboard way to toggle: make the row current in the text column and press Return on the
  // grid.
  void enter(int r) {
    grade->setFocus();
    grade->setCurrentIndex(grade->model()->index(r, TF_GASISUSU::ColTexto));
    QTest::keyClick(grade, Qt::Key_Return);
  }
  // Returns module|routine for each row whose mark column holds the granted mark " > ".
  QStringList marcadas() const {
    QStringList out;
    for (int r = 0; r < grade->model()->rowCount(); ++r)
      if (celula(r, TF_GASISUSU::ColMarca) == " > ")
        out << celula(r, TF_GASISUSU::ColModulo) + "|" + celula(r, TF_GASISUSU::ColRotina);
    return out;
  }
  QStringList usuarios() const {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
};

// The menu items whose state the rights of `usuario` change from the design state,
// as the main window applies them after a login.
QStringList itensConcedidos(TRUX_Data_Module &dm, const QByteArray &usuario, std::vector<EstadoItem> *estado) {
  *estado = EstadoProjeto();
  // Keeps a copy of the design state to compare against once the user's rights are applied.
  const std::vector<EstadoItem> projeto = *estado;
  AplicaDireitos(*estado, LeAcessos(dm, usuario), usuario);
  QStringList mudaram;
  const auto itens = ItensMenu();
  // estado and projeto are indexed by position in ItensMenu, so all three share one order. An item
  // counts when either its enabled or its visible flag changed.
  for (size_t i = 0; i < itens.size(); ++i)
    if ((*estado)[i].habilitado != projeto[i].habilitado || (*estado)[i].visivel != projeto[i].visivel)
      mudaram << QString::fromLatin1(itens[i].nome);
  return mudaram;
}

// Logs in through the login screen; the name it accepted (empty when refused).
QByteArray login(TRUX_Data_Module &dm, const QString &usuario, const QString &senha) {
  // Uses the real login screen. A refused login leaves the result not Accepted, which yields an
  // empty name.
  TFrmSplash splash(dm);
  ativa(&splash);
  auto *user = filho<QLineEdit>(&splash, "USERNAME");
  user->setFocus();
  QTest::keyClicks(user, usuario);
  // Return in the user field moves focus to the password field, which then receives the keys.
  QTest::keyClick(user, Qt::Key_Return);
  auto *pass = filho<QLineEdit>(&splash, "PASSWORD");
  QTest::keyClicks(pass, senha);
  QTest::keyClick(pass, Qt::Key_Return);
  return splash.result() == QDialog::Accepted ? splash.UsuarioLogado : QByteArray();
}

}  // namespace

TEST_F(UsuariosUi, ActivationShowsTheUsersAndTheFirstUsersMarks) {
  // ANA sorts before MESTRE, so the box lists it first and selects it on activation; it shows no
  // marks because it has no grants.
  b.executaFora("insert into sysuaf (username, senha) values ('ANA', 'X')");
  TelaUsuarios t(b.dm);
  EXPECT_EQ(t.dlg.windowTitle(), QString::fromUtf8("Usuários"));
  EXPECT_EQ(t.usuarios(), (QStringList{"ANA", "MESTRE"}));
  EXPECT_EQ(t.box->currentText(), "ANA");
  EXPECT_EQ(t.marcadas(), QStringList{});
  // The grid has 21 rows: the full-rights row plus the 20 template options, with no extra options
  // inserted.
  ASSERT_EQ(t.grade->model()->rowCount(), 21);
  EXPECT_EQ(t.celula(0, TF_GASISUSU::ColTexto), "Todas as Opcoes do Sistema");
  // Row 3 is a routine under OPE, indented six blanks.
  EXPECT_EQ(t.celula(3, TF_GASISUSU::ColTexto), "      Usuarios");
  for (int c : {TF_GASISUSU::ColModulo, TF_GASISUSU::ColRotina, TF_GASISUSU::ColFuncao})
    EXPECT_TRUE(t.grade->isColumnHidden(c));
  EXPECT_EQ(t.grade->model()->headerData(0, Qt::Horizontal).toString(), QString());

  // Selecting MESTRE loads its single grant, full rights, which shows as TUDO with an empty
  // routine.
  t.box->setCurrentIndex(1);
  EXPECT_EQ(t.marcadas(), QStringList{"TUDO|"});
}

TEST_F(UsuariosUi, AddedUserGrantedInTheGridSeesExactlyThoseItemsAtItsNextLogin) {
  TelaUsuarios t(b.dm);
  respondeInclusao("ana", "a1");
  t.botao("ADICIONAR_BUTTON")->click();
  ASSERT_EQ(t.usuarios(), (QStringList{"MESTRE", "ANA"}));  // added at the end
  // The password is stored as DigestoSenha of its uppercase form: a1 becomes the digest of A1.
  EXPECT_EQ(b.consultaFora("select senha from sysuaf where username = 'ANA'"),
            QStringList{QString::fromLatin1(DigestoSenha("A1"))});

  // A user just added reaches nothing that needs a right.
  std::vector<EstadoItem> estado;
  // The login accepts the lowercase entry and returns the stored uppercase name.
  ASSERT_EQ(login(b.dm, "ana", "a1"), QByteArray("ANA"));
  EXPECT_EQ(itensConcedidos(b.dm, "ANA", &estado), QStringList{});

  // Index 1 is ANA, the new user appended after MESTRE.
  t.box->setCurrentIndex(1);
  EXPECT_EQ(t.marcadas(), QStringList{});
  // Double clicks and Return both toggle a row's mark. REL/IND is toggled twice below and ends
  // unmarked, as three blanks.
  t.duploClique(t.linha("OPE", ""));
  t.duploClique(t.linha("OPE", "USU"));
  t.enter(t.linha("PRD", ""));
  t.enter(t.linha("PRD", "CON"));
  t.duploClique(t.linha("REL", "IND"));
  t.enter(t.linha("REL", "IND"));  // marked and unmarked again
  EXPECT_EQ(t.celula(t.linha("REL", "IND"), TF_GASISUSU::ColMarca), "   ");
  // The answer is queued before the click, because Gravar asks for confirmation.
  b.mensagens.responde(Botao::Sim);
  t.botao("btnGravar")->click();
  ASSERT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Deseja Gravar as Alterações?")});
  EXPECT_EQ(acessoFora("ANA"), (QStringList{"OPE||", "OPE|USU|", "PRD||", "PRD|CON|"}));

  ASSERT_EQ(login(b.dm, "ANA", "A1"), QByteArray("ANA"));
  // Granted module rows and routine rows map to menu item names, the module alone or module plus
  // routine: PRD and PRDCON, for example.
  EXPECT_EQ(itensConcedidos(b.dm, "ANA", &estado), (QStringList{"PRD", "PRDCON", "OPE", "OPEUSU"}));
  EXPECT_TRUE(Alcancavel(estado, "OPEUSU"));
  EXPECT_TRUE(Alcancavel(estado, "PRDCON"));
  // Items that were not granted stay unreachable even inside a granted module: PRDIND under PRD,
  // OPESEN under OPE.
  EXPECT_FALSE(Alcancavel(estado, "PRDIND"));
  EXPECT_FALSE(Alcancavel(estado, "OPESEN"));
  EXPECT_FALSE(Alcancavel(estado, "RELIND"));
}

TEST_F(UsuariosUi, SavingAnsweredNoWritesNothing) {
  TelaUsuarios t(b.dm);
  t.enter(0);  // unmark full rights of MESTRE
  t.enter(t.linha("EXP", "RUX"));
  // Answering No leaves both toggles unsaved, and only the one confirmation is asked.
  b.mensagens.responde(Botao::Nao);
  t.botao("btnGravar")->click();
  EXPECT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(acessoFora("MESTRE"), QStringList{"TUDO||"});
}

TEST_F(UsuariosUi, AddingRefusesBlankNamesAndPasswordsAndExistingUsers) {
  TelaUsuarios t(b.dm);
  // Each case must produce exactly one message. Lowercase mestre collides with MESTRE, so names
  // are compared in capitals.
  struct Caso {
    const char *nome, *senha, *mensagem;
  } casos[] = {
      {"  ", "A", "Usuário inválido."},
      {"NOVO", " ", "Senha inválida."},
      {"mestre", "X", "Usuário já existe."},
  };
  for (const Caso &c : casos) {
    // Messages are cleared for each case so that each case is checked on its own.
    b.mensagens.limpa();
    respondeInclusao(QString::fromLatin1(c.nome), QString::fromLatin1(c.senha));
    t.botao("ADICIONAR_BUTTON")->click();
    EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8(c.mensagem)}) << c.nome;
  }
  b.mensagens.limpa();
  respondeInclusao("NOVO", "N", false);  // "Sair"
  t.botao("ADICIONAR_BUTTON")->click();
  // Leaving through Sair raises no message and adds nothing, either to the box or to the database.
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(t.usuarios(), QStringList{"MESTRE"});
  EXPECT_EQ(b.consultaFora("select username from sysuaf"), QStringList{"MESTRE"});
}

TEST_F(UsuariosUi, TypingInTheUserBoxIsIgnoredAndReloadingDropsUnsavedMarks) {
  b.executaFora("insert into sysuaf (username, senha) values ('MARIA', 'X')");
  TelaUsuarios t(b.dm);
  ASSERT_EQ(t.box->currentText(), "MARIA");
  t.box->setFocus();
  // Neither typing nor arrow keys change the selected user.
  QTest::keyClicks(t.box, "M");
  QTest::keyClick(t.box, Qt::Key_Down);
  EXPECT_EQ(t.box->currentText(), "MARIA");
  QTest::keyClick(t.box, Qt::Key_Tab);  // the focus still leaves it
  EXPECT_EQ(t.dlg.focusWidget(), t.grade);

  t.enter(t.linha("IMP", "REM"));
  EXPECT_EQ(t.marcadas(), QStringList{"IMP|REM"});
  t.box->setFocus();  // entering the box reloads from the database
  EXPECT_EQ(t.marcadas(), QStringList{});
}

TEST_F(UsuariosUi, DeletingTheOnlyUserEmptiesTheBoxAndDisablesItsButtons) {
  b.executaFora("insert into sysuaf (username, senha) values ('ANA', 'X')");
  b.executaFora("insert into acesso (username, modulo, rotina, funcao) values ('ANA', 'OPE', ' ', ' ')");
  TelaUsuarios t(b.dm);
  // Deleting ANA asks for confirmation. The box then selects MESTRE and shows its full-rights
  // mark, and ANA's grant is removed as well.
  b.mensagens.responde(Botao::Sim);
  t.botao("ELIMINAR_BUTTON")->click();
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Confirma Exclusão do Usuário?")});
  EXPECT_EQ(t.usuarios(), QStringList{"MESTRE"});
  EXPECT_EQ(t.marcadas(), QStringList{"TUDO|"});
  EXPECT_EQ(acessoFora("ANA"), QStringList{});

  // Deleting the last user empties the box and disables the buttons that act on a selected user,
  // while adding stays possible.
  b.mensagens.responde(Botao::Sim);
  t.botao("ELIMINAR_BUTTON")->click();
  EXPECT_EQ(t.usuarios(), QStringList{});
  EXPECT_EQ(t.marcadas(), QStringList{});
  for (const char *n : {"btnGravar", "ALTERA_BUTTON", "ELIMINAR_BUTTON"}) EXPECT_FALSE(t.botao(n)->isEnabled()) << n;
  EXPECT_TRUE(t.botao("ADICIONAR_BUTTON")->isEnabled());
  EXPECT_EQ(b.consultaFora("select count(*) from sysuaf"), QStringList{"0"});

  // Adding a user after that selects the new user and enables deletion again.
  respondeInclusao("NOVO", "N");
  t.botao("ADICIONAR_BUTTON")->click();
  EXPECT_EQ(t.box->currentText(), "NOVO");
  EXPECT_TRUE(t.botao("ELIMINAR_BUTTON")->isEnabled());
}

TEST_F(UsuariosUi, SettingAPasswordStoresTheDigestAndAnEmptyPromptChangesNothing) {
  TelaUsuarios t(b.dm);
  const QStringList antes = b.consultaFora("select senha from sysuaf");
  // The set-password dialog opens with focus on its single password field.
  quandoAberto<TF_SISUSU02>([](TF_SISUSU02 *d) {
    auto *edt = filho<QLineEdit>(d, "NOVA_PASSWORD_EDT");
    EXPECT_EQ(d->focusWidget(), edt);
    EXPECT_EQ(edt->echoMode(), QLineEdit::Password);
    filho<QPushButton>(d, "btnGravar")->click();  // empty: closes as cancelled
  });
  t.botao("ALTERA_BUTTON")->click();
  EXPECT_EQ(b.consultaFora("select senha from sysuaf"), antes);

  // The typed password is uppercased before hashing, so troca is stored as the digest of TROCA and
  // logging in with TROCA works.
  quandoAberto<TF_SISUSU02>([](TF_SISUSU02 *d) {
    QTest::keyClicks(filho<QLineEdit>(d, "NOVA_PASSWORD_EDT"), "troca");
    filho<QPushButton>(d, "btnGravar")->click();
  });
  t.botao("ALTERA_BUTTON")->click();
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(b.consultaFora("select senha from sysuaf"), QStringList{QString::fromLatin1(DigestoSenha("TROCA"))});
  EXPECT_EQ(login(b.dm, "MESTRE", "TROCA"), QByteArray("MESTRE"));
}

TEST_F(UsuariosUi, OwnPasswordGivesItsMessagesInOrderAndClosesOnlyOnSuccessOrSair) {
  b.executaFora("update sysuaf set senha = 'VELHA' where username = 'MESTRE'");  // an earlier version's
  // The dialog is bound to the user name passed in, which its label shows.
  TF_GASISPAS dlg(b.dm, "MESTRE");
  ativa(&dlg);
  EXPECT_EQ(filho<QLabel>(&dlg, "USERNAME_LABEL")->text(), "MESTRE");
  auto *antiga = filho<QLineEdit>(&dlg, "oldpass_edt");
  auto *nova = filho<QLineEdit>(&dlg, "newpass_edt");
  auto *verif = filho<QLineEdit>(&dlg, "verificpass_edt");
  for (QLineEdit *e : {antiga, nova, verif}) {
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e->maxLength(), 6);
  }
  auto *gravar = filho<QPushButton>(&dlg, "OKBtn");
  // Each attempt clears the three fields and types the old password. Return then moves focus to
  // the new-password field and then to the verification field, and the text goes into whichever
  // field has focus before OKBtn is pressed.
  auto tenta = [&](const char *a, const char *n, const char *v) {
    for (QLineEdit *e : {antiga, nova, verif}) e->clear();
    antiga->setFocus();
    QTest::keyClicks(antiga, a);
    QTest::keyClick(antiga, Qt::Key_Return);
    QTest::keyClicks(dlg.focusWidget(), n);
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    QTest::keyClicks(dlg.focusWidget(), v);
    gravar->click();
  };
  // Four failures give one message each, in this order. The fourth fails only because x is not the
  // stored VELHA.
  tenta("x", "", "");
  tenta("x", "x", "y");
  tenta("x", "n", "y");
  tenta("x", "n", "n");
  EXPECT_EQ(b.mensagens.textos(), (QStringList{QString::fromUtf8("Nova Senha é obrigatória."),
                                               QString::fromUtf8("Nova Senha deve ser diferente da Anterior."),
                                               QString::fromUtf8("Nova Senha diferente da Verificação."),
                                               QString::fromUtf8("Senha Anterior Inválida.")}));
  EXPECT_TRUE(dlg.isVisible());
  // Escape, close and accept all leave the dialog open; only success or Sair close it.
  QTest::keyClick(verif, Qt::Key_Escape);
  dlg.close();
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());

  b.mensagens.limpa();
  // The stored plain VELHA is accepted as the old password, and the new password is stored as the
  // digest of NOVA.
  tenta("velha", "nova", "nova");
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Senha Alterada !")});
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(b.consultaFora("select senha from sysuaf"), QStringList{QString::fromLatin1(DigestoSenha("NOVA"))});
}

TEST_F(UsuariosUi, OwnPasswordOfAUserNoLongerStoredAndSair) {
  // APAGADO has no row in sysuaf. The field checks pass, so the lookup fails with the
  // not-registered message.
  TF_GASISPAS dlg(b.dm, "APAGADO");
  ativa(&dlg);
  QTest::keyClicks(filho<QLineEdit>(&dlg, "oldpass_edt"), "a");
  QTest::keyClicks(filho<QLineEdit>(&dlg, "newpass_edt"), "b");
  QTest::keyClicks(filho<QLineEdit>(&dlg, "verificpass_edt"), "b");
  filho<QPushButton>(&dlg, "OKBtn")->click();
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Usuário não cadastrado !")});
  filho<QPushButton>(&dlg, "CancelBtn")->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}
