/*
 * Checks SimulaTecla and EstadoTecla against a real, shown widget. SimulaTecla posts key events to
 * whichever widget has focus instead of delivering them at once, so each test calls processEvents
 * before reading what the Gravador recorded. The fixture shows and activates the recorder window
 * and makes it the focus widget, and it aborts setup if the window system refuses. The expected
 * sequences compare whole events (type, key, modifiers and text), so a change in any field is a
 * mismatch, which PrintTo spells out.
 */
#include "core/ui/common/teclado_sistema.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/QTest>

namespace {

// One recorded key event. Equality compares all four fields, so the expected vectors pin the
// modifiers and text as well as the key.
struct Tecla {
  QEvent::Type tipo;
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
  bool operator==(const Tecla &o) const { return tipo == o.tipo && key == o.key && mods == o.mods && text == o.text; }
};

// Lets gtest print a Tecla in failure messages: the key in hex and the modifiers as their integer
// bit mask.
void PrintTo(const Tecla &t, std::ostream *os) {
  *os << (t.tipo == QEvent::KeyPress ? "press " : "release ") << std::hex << t.key << " mods " << t.mods.toInt()
      << " text '" << t.text.toStdString() << "'";
}

// A focusable widget that appends every key press and release it receives to teclas, in arrival
// order.
class Gravador : public QWidget {
 public:
  // StrongFocus is needed so that setFocus in SetUp can make this the focus widget.
  Gravador() { setFocusPolicy(Qt::StrongFocus); }
  std::vector<Tecla> teclas;

 protected:
  void keyPressEvent(QKeyEvent *e) override { teclas.push_back({e->type(), e->key(), e->modifiers(), e->text()}); }
  void keyReleaseEvent(QKeyEvent *e) override { teclas.push_back({e->type(), e->key(), e->modifiers(), e->text()}); }
};

class TecladoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    janela.resize(200, 100);
    janela.show();
    // Activation is waited for because a hidden or inactive window leaves no focus widget, and
    // then SimulaTecla delivers nothing, as the last test shows.
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    janela.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &janela);
  }
  Gravador janela;
};

constexpr auto P = QEvent::KeyPress;
constexpr auto R = QEvent::KeyRelease;

}  // namespace

TEST_F(TecladoTest, EnterIsQueuedForTheFocusedWidget) {
  SimulaTecla(Qt::Key_Return, Qt::NoModifier, false);
  EXPECT_TRUE(janela.teclas.empty());  // queued, not sent at once
  QCoreApplication::processEvents();
  const std::vector<Tecla> esperado = {{P, Qt::Key_Return, Qt::NoModifier, "\r"},
                                       {R, Qt::Key_Return, Qt::NoModifier, "\r"}};
  EXPECT_EQ(janela.teclas, esperado);
}

TEST_F(TecladoTest, ModifiersGoDownInOrderAndComeUpReversed) {
  // Whatever order the flags are combined in, Control, Shift and Alt go down in that order, and
  // each press carries the modifiers already down, itself included. Releases unwind in reverse.
  // The true argument adds KeypadModifier to the main key only.
  SimulaTecla(Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, true);
  QCoreApplication::processEvents();
  const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
  const Qt::KeyboardModifiers csa = cs | Qt::AltModifier;
  const std::vector<Tecla> esperado = {
      {P, Qt::Key_Control, Qt::ControlModifier, ""},
      {P, Qt::Key_Shift, cs, ""},
      {P, Qt::Key_Alt, csa, ""},
      {P, Qt::Key_A, csa | Qt::KeypadModifier, ""},
      {R, Qt::Key_A, csa | Qt::KeypadModifier, ""},
      {R, Qt::Key_Alt, cs, ""},
      {R, Qt::Key_Shift, Qt::ControlModifier, ""},
      {R, Qt::Key_Control, Qt::NoModifier, ""},
  };
  EXPECT_EQ(janela.teclas, esperado);
}

TEST_F(TecladoTest, ShiftAloneGivesTheCapitalText) {
  SimulaTecla(Qt::Key_B, Qt::ShiftModifier, false);
  SimulaTecla(Qt::Key_B, Qt::NoModifier, false);
  QCoreApplication::processEvents();
  // Shift+B yields four events (Shift down, B down, B up, Shift up) and plain b yields two, so 6
  // in all. Index 1 is the shifted press and index 4 the plain one.
  ASSERT_EQ(janela.teclas.size(), 6u);
  EXPECT_EQ(janela.teclas[1], (Tecla{P, Qt::Key_B, Qt::ShiftModifier, "B"}));
  EXPECT_EQ(janela.teclas[4], (Tecla{P, Qt::Key_B, Qt::NoModifier, "b"}));
}

TEST_F(TecladoTest, NothingHappensWithoutAFocusedWidget) {
  janela.hide();
  QCoreApplication::processEvents();
  // Hiding the only window must leave no focus widget; this asserts the precondition before the
  // key is simulated.
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  SimulaTecla(Qt::Key_Return, Qt::NoModifier, false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(janela.teclas.empty());
}

// The mask 0x7FFE covers bits 1 to 14, so the check allows only bit 15 and bit 0 to be set, for
// modifier and ordinary keys alike.
TEST(EstadoTecla, OnlyBitFifteenAndBitZeroCanBeSet) {
  for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_A, Qt::Key_CapsLock}) {
    const auto v = static_cast<quint16>(EstadoTecla(key));
    EXPECT_EQ(v & 0x7FFEu, 0u) << key;
  }
  // No key is held down in a test run.
  EXPECT_EQ(EstadoTecla(Qt::Key_Shift), 0);
  EXPECT_EQ(EstadoTecla(Qt::Key_A), 0);
}
