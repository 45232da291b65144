#include "core/ui/common/teclado_entrada.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/ui/common/controle_saida.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

// A small entry screen: three edits, a combo box, a grid and the buttons "Gravar"
// and "Sair", in that tab order.
struct Tela {
  QDialog dlg;
  QLineEdit *a = new QLineEdit(&dlg);
  QLineEdit *b = new QLineEdit(&dlg);
  QLineEdit *c = new QLineEdit(&dlg);
  QComboBox *combo = new QComboBox(&dlg);
  QTableWidget *grade = new QTableWidget(2, 2, &dlg);
  QPushButton *gravar = new QPushButton("Gravar", &dlg);
  QPushButton *sair = new QPushButton("Sair", &dlg);
  TecladoEntrada *teclado;

  Tela() {
    auto *lay = new QVBoxLayout(&dlg);
    for (QWidget *w : std::initializer_list<QWidget *>{a, b, c, combo, grade, gravar, sair}) lay->addWidget(w);
    a->setObjectName("a");
    b->setObjectName("b");
    c->setObjectName("c");
    combo->addItems({"um", "dois", "tres"});
    teclado = new TecladoEntrada(&dlg);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    a->setFocus();
  }
  QWidget *foco() const { return dlg.focusWidget(); }
  void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(foco(), k, m); }
};

}  // namespace

TEST(TecladoEntrada, EnterAndArrowsWalkTheFieldsAndTheScreenKeysAreSignals) {
  Tela t;
  QSignalSpy enter(t.teclado, &TecladoEntrada::teclaEnter);
  QSignalSpy f1(t.teclado, &TecladoEntrada::teclaF1);
  QSignalSpy f4(t.teclado, &TecladoEntrada::teclaF4);
  QSignalSpy esc(t.teclado, &TecladoEntrada::teclaEsc);

  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.b);
  ASSERT_EQ(enter.count(), 1);
  EXPECT_EQ(enter.at(0).at(0).value<QWidget *>(), t.a);
  t.tecla(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(t.foco(), t.c);
  t.tecla(Qt::Key_Up);
  EXPECT_EQ(t.foco(), t.b);
  t.tecla(Qt::Key_Down);
  EXPECT_EQ(t.foco(), t.c);

  t.tecla(Qt::Key_F1);
  ASSERT_EQ(f1.count(), 1);
  EXPECT_EQ(f1.at(0).at(0).value<QWidget *>(), t.c);
  t.tecla(Qt::Key_F4);
  EXPECT_EQ(f4.count(), 1);
  // Only Alt keeps F4 from the screen (Alt+F4 closes the window).
  t.tecla(Qt::Key_F4, Qt::ControlModifier);
  t.tecla(Qt::Key_F4, Qt::MetaModifier);
  EXPECT_EQ(f4.count(), 3);
  t.tecla(Qt::Key_F4, Qt::AltModifier);
  EXPECT_EQ(f4.count(), 3);
  t.tecla(Qt::Key_Escape);
  EXPECT_EQ(esc.count(), 1);
  EXPECT_TRUE(t.dlg.isVisible());  // Esc leaves the decision to the screen
  EXPECT_EQ(t.foco(), t.c);        // F1, F4 and Esc do not move the focus

  // The combo box keeps the arrows for its items; Enter moves on.
  t.tecla(Qt::Key_Down);
  EXPECT_EQ(t.foco(), t.combo);
  t.tecla(Qt::Key_Down);
  EXPECT_EQ(t.foco(), t.combo);
  EXPECT_EQ(t.combo->currentIndex(), 1);
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.grade);
  // The grid keeps Enter and the arrows too; Esc still reaches the screen.
  t.grade->setCurrentCell(0, 0);
  t.tecla(Qt::Key_Down);
  EXPECT_EQ(t.foco(), t.grade);
  EXPECT_EQ(t.grade->currentRow(), 1);
  t.tecla(Qt::Key_Escape);
  EXPECT_EQ(esc.count(), 2);
  EXPECT_TRUE(t.dlg.isVisible());

  // Enter on a button presses it; where Enter moves on from buttons, Space presses them.
  QSignalSpy clicado(t.gravar, &QPushButton::clicked);
  t.gravar->setFocus();
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(clicado.count(), 1);
  t.teclado->defineEnterNoBotao(EnterNoBotao::Avanca);
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.sair);
  EXPECT_EQ(clicado.count(), 1);
  t.gravar->setFocus();
  t.tecla(Qt::Key_Space);
  EXPECT_EQ(clicado.count(), 2);
  // Ctrl+C and Ctrl+V are not taken by the scheme.
  t.a->setFocus();
  t.a->setText("123");
  t.a->selectAll();
  t.tecla(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QString("123"));
}

TEST(TecladoEntrada, AnyKeySetsTheTagBackToZero) {
  Tela t;
  t.teclado->setTag(1);
  t.tecla(Qt::Key_Shift);
  EXPECT_EQ(t.teclado->tag(), 1);
  t.tecla(Qt::Key_Left);
  EXPECT_EQ(t.teclado->tag(), 0);
}

TEST(TecladoEntrada, FullFieldMovesOn) {
  Tela t;
  t.a->setMaxLength(3);
  t.b->setMaxLength(2);
  t.teclado->defineAvanco(t.a, Avanco::AoCompletar);
  t.teclado->defineAvancoPadrao(Avanco::TeclaAposCheio);

  // On change: the third character moves on.
  QTest::keyClicks(t.a, "12");
  EXPECT_EQ(t.foco(), t.a);
  QTest::keyClicks(t.a, "3");
  EXPECT_EQ(t.foco(), t.b);
  // Not while the program fills the field (Tag 1), nor for a field without the focus.
  t.a->setFocus();
  t.a->clear();
  t.teclado->setTag(1);
  t.a->setText("456");
  EXPECT_EQ(t.foco(), t.a);
  t.teclado->setTag(0);
  t.c->setFocus();
  t.a->setText("789");
  EXPECT_EQ(t.foco(), t.c);

  // After full: a typed character moves on and is dropped; editing keys act.
  t.b->setFocus();
  t.b->setText("ab");
  t.b->end(false);
  QTest::keyClick(t.b, Qt::Key_Backspace);
  EXPECT_EQ(t.b->text(), QString("a"));
  QTest::keyClicks(t.b, "b");
  EXPECT_EQ(t.foco(), t.b);
  QTest::keyClick(t.b, Qt::Key_Left);
  EXPECT_EQ(t.foco(), t.b);
  QTest::keyClicks(t.b, "c");
  EXPECT_EQ(t.foco(), t.c);
  EXPECT_EQ(t.b->text(), QString("ab"));
  // Trailing blanks do not count as filled.
  t.b->setFocus();
  t.b->setText("a ");
  t.b->setCursorPosition(1);
  QTest::keyClick(t.b, Qt::Key_Delete);
  QTest::keyClicks(t.b, "x");
  EXPECT_EQ(t.b->text(), QString("ax"));
  EXPECT_EQ(t.foco(), t.b);
}

// A pasted control character is a blank first: kept where the set takes a blank, so
// words never run together.
TEST(FiltroEntrada, HoldsForPastedTextToo) {
  struct Caso {
    FiltroEntrada::Conjunto conjunto;
    bool maiuscula;
    const char *colado;
    const char *esperado;
  };
  const Caso casos[] = {
      {FiltroEntrada::Conjunto::Digitos, false, "12-3\r\n4 5a", "12345"},
      {FiltroEntrada::Conjunto::LetrasDigitos, false, "2251-05 xY\t", "225105 xY "},
      {FiltroEntrada::Conjunto::LetrasDigitos, false, "ação", "ao"},
      {FiltroEntrada::Conjunto::Qualquer, true, "joão\tda\r\nsilva\x7f straße µ", "JOÃO DA  SILVA  STRAßE µ"},
  };
  for (const Caso &c : casos) {
    QLineEdit e;
    FiltraEntrada(&e, c.conjunto, c.maiuscula);
    QApplication::clipboard()->setText(QString::fromUtf8(c.colado));
    e.paste();
    EXPECT_EQ(e.text(), QString::fromUtf8(c.esperado)) << c.colado;
  }
  // Typed keys go through the same filter; the cursor stays where the text went.
  QLineEdit e;
  FiltraEntrada(&e, FiltroEntrada::Conjunto::Digitos);
  QTest::keyClicks(&e, "1a2");
  e.setCursorPosition(1);
  QTest::keyClicks(&e, "x9");
  EXPECT_EQ(e.text(), QString("192"));
  EXPECT_EQ(e.cursorPosition(), 2);
}

TEST(FiltroEntrada, APasteIsFilteredBeforeItIsCutToTheFieldsLength) {
  QDialog dlg;
  auto *e = new QLineEdit(&dlg);
  e->setMaxLength(10);
  FiltraEntrada(e, FiltroEntrada::Conjunto::Digitos);
  mostra(&dlg);
  e->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("02.91.25.991-0"));
  // Ctrl+V, Shift+Insert and the context menu's paste alike.
  QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e->text(), "0291259910");
  e->clear();
  QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(e->text(), "0291259910");
  // Into the middle of a text: only the room left is taken, what was there stays.
  e->setText("12345678");
  e->setCursorPosition(4);
  QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e->text(), "1234025678");
  e->clear();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(e, &menu);
  QMenu *aberto = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible()) aberto = m;
  ASSERT_NE(aberto, nullptr);
  for (QAction *a : aberto->actions())
    if (a->text().startsWith(QStringLiteral("&Paste"))) a->trigger();
  aberto->close();
  EXPECT_EQ(e->text(), "0291259910");
  // A screen's own validator gets the same treatment.
  auto *sexo = new QLineEdit(&dlg);
  sexo->setMaxLength(1);
  struct SoM : QValidator {
    State validate(QString &input, int &pos) const override {
      input.remove(QRegularExpression(QStringLiteral("[^M]")));
      pos = static_cast<int>(input.size());
      return Acceptable;
    }
  };
  FiltraEntrada(sexo, new SoM);
  sexo->setFocus();
  QApplication::clipboard()->setText(QStringLiteral(" M"));
  QTest::keyClick(sexo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(sexo->text(), "M");
}

namespace {
struct TelaComSaida : Tela {
  ControleSaida *saida = new ControleSaida(*teclado);
  MensagensGravadas mensagens;
  int verificacoes = 0;
  bool aceita = false;

  TelaComSaida() {
    saida->defineBotoesSaida({gravar, sair});
    saida->defineVerificacao(a, [this] {
      ++verificacoes;
      if (!aceita) MostraErro("Numero inválido!");
      return aceita;
    });
  }
  // A dialog owned by the screen takes the focus and gives it back.
  void visitaOutraJanela() {
    QWidget dialogo(&dlg, Qt::Dialog);
    dialogo.setFocusPolicy(Qt::StrongFocus);
    dialogo.show();
    QApplication::setActiveWindow(&dialogo);
    dialogo.setFocus();
    dialogo.close();
    QApplication::setActiveWindow(&dlg);
  }
};
}  // namespace

TEST(ControleSaida, RefusedValueKeepsTheFocusAndTheMessageShows) {
  TelaComSaida t;
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.verificacoes, 1);
  EXPECT_EQ(t.foco(), t.a);
  EXPECT_EQ(t.mensagens.textos(), QStringList{QString::fromUtf8("Numero inválido!")});
  t.aceita = true;
  t.tecla(Qt::Key_Tab);
  EXPECT_EQ(t.verificacoes, 2);
  EXPECT_EQ(t.foco(), t.b);
  // Leaving another field, or coming back, runs no check of `a`.
  t.tecla(Qt::Key_Up);
  EXPECT_EQ(t.verificacoes, 2);
  EXPECT_EQ(t.foco(), t.a);
}

TEST(ControleSaida, SkippedForSairGravarOtherWindowsAndTag) {
  TelaComSaida t;
  t.sair->setFocus();
  t.a->setFocus();
  t.gravar->setFocus();
  EXPECT_EQ(t.verificacoes, 0);

  // Another window (a dialog owned by the screen) takes the focus from the field and
  // gives it back: no check either way.
  t.a->setFocus();
  t.visitaOutraJanela();
  EXPECT_EQ(t.verificacoes, 0);
  EXPECT_EQ(t.foco(), t.a);

  // While the program fills fields (Tag 1) the check does nothing.
  t.teclado->setTag(1);
  t.b->setFocus();
  EXPECT_EQ(t.verificacoes, 0);
  // Unless the field asks for it; its own skip list replaces the screen's.
  t.saida->defineVerificacao(t.a, [&] { return ++t.verificacoes, true; }, {{t.sair}, true});
  t.a->setFocus();
  t.gravar->setFocus();
  EXPECT_EQ(t.verificacoes, 1);
  t.a->setFocus();
  t.sair->setFocus();
  EXPECT_EQ(t.verificacoes, 1);
}

TEST(ControleSaida, RefusalCancelsTheClickThatTookTheFocus) {
  TelaComSaida t;
  QPushButton outro("Pesquisar", &t.dlg);
  t.dlg.layout()->addWidget(&outro);
  outro.show();
  QSignalSpy clicado(&outro, &QPushButton::clicked);
  t.a->setFocus();
  QTest::mouseClick(&outro, Qt::LeftButton);
  EXPECT_EQ(t.verificacoes, 1);
  EXPECT_EQ(clicado.count(), 0);
  EXPECT_EQ(t.foco(), t.a);
  QApplication::processEvents();
  // Accepted: the click goes through.
  t.aceita = true;
  QTest::mouseClick(&outro, Qt::LeftButton);
  EXPECT_EQ(clicado.count(), 1);
  EXPECT_EQ(t.foco(), &outro);
  // A later click after a refusal is not swallowed.
  t.aceita = false;
  t.a->setFocus();
  QTest::mouseClick(t.b, Qt::LeftButton);
  EXPECT_EQ(t.foco(), t.a);
  QApplication::processEvents();
  t.saida->defineVerificacao(t.a, [] { return true; });
  QTest::mouseClick(&outro, Qt::LeftButton);
  EXPECT_EQ(clicado.count(), 2);
}

TEST(ControleSaida, CheckMayPlaceTheFocusAndAnErrorRefuses) {
  TelaComSaida t;
  // Enter moves the focus to `b`; the check of `a` then places it on `c` itself, and
  // leaving `b` that way runs no check of `b`.
  t.saida->defineVerificacao(t.b, [&] { return ++t.verificacoes, true; });
  t.saida->defineVerificacao(t.a, [&] {
    t.c->setFocus();
    return false;
  });
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.c);
  EXPECT_EQ(t.verificacoes, 0);

  t.saida->defineVerificacao(t.a, []() -> bool { throw std::runtime_error("conexão perdida"); });
  t.a->setFocus();
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.a);
  EXPECT_TRUE(t.mensagens.textos().contains(QString::fromUtf8("conexão perdida")));
}

TEST(ControleSaida, EntryWorkRunsOnlyOnceTheCheckLeftHasAccepted) {
  TelaComSaida t;
  QStringList feito;
  t.saida->defineEntrada(t.b, [&] { feito << "entra b"; });
  t.saida->defineVerificacao(t.b, [&] { return true; }, {{}, false, [&] { feito << "sai b"; }});
  // Refused: `b` is neither entered nor left on the way back.
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.a);
  EXPECT_TRUE(feito.isEmpty());
  t.aceita = true;
  t.tecla(Qt::Key_Return);
  EXPECT_EQ(t.foco(), t.b);
  EXPECT_EQ(feito, QStringList{"entra b"});
  // Leaving towards "Sair" or while Tag is 1 skips the check, not the exit work.
  t.sair->setFocus();
  t.teclado->setTag(1);
  t.b->setFocus();
  t.c->setFocus();
  EXPECT_EQ(feito, (QStringList{"entra b", "sai b", "entra b", "sai b"}));
  // Back from another window is no entry.
  t.b->setFocus();
  feito.clear();
  t.visitaOutraJanela();
  EXPECT_EQ(t.foco(), t.b);
  EXPECT_TRUE(feito.isEmpty());
}
