#include "core/ui/common/teclado_sistema.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <array>

namespace {

struct Modificador {
  Qt::KeyboardModifier flag;
  Qt::Key key;
};
// The order in which modifiers go down; they come up in the reverse order.
constexpr std::array<Modificador, 3> kModificadores = {{
    {Qt::ControlModifier, Qt::Key_Control},
    {Qt::ShiftModifier, Qt::Key_Shift},
    {Qt::AltModifier, Qt::Key_Alt},
}};

// The text a key press carries, as the keyboard would give it.
QString textoDaTecla(int key, Qt::KeyboardModifiers mods) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    default: break;
  }
  if (key < 0x20 || key > 0x7e || (mods & (Qt::ControlModifier | Qt::AltModifier))) return {};
  const QChar c(key);
  return (key >= Qt::Key_A && key <= Qt::Key_Z && !(mods & Qt::ShiftModifier)) ? QString(c.toLower()) : QString(c);
}

// `mods` is the state before the key changes it, as the window system reports it: for a
// modifier key QKeyEvent itself flips that key's own flag, so its press carries it and
// its release does not.
void envia(QWidget *alvo, QEvent::Type tipo, int key, Qt::KeyboardModifiers mods, const QString &text = {}) {
  QCoreApplication::postEvent(alvo, new QKeyEvent(tipo, key, mods, text));
}

}  // namespace

void SimulaTecla(int key, Qt::KeyboardModifiers shift, bool extended) {
  QWidget *alvo = QApplication::focusWidget();
  if (alvo == nullptr) return;

  Qt::KeyboardModifiers ativos;
  for (const Modificador &m : kModificadores) {
    if (!(shift & m.flag)) continue;
    envia(alvo, QEvent::KeyPress, m.key, ativos);
    ativos |= m.flag;
  }
  const Qt::KeyboardModifiers daTecla = extended ? ativos | Qt::KeypadModifier : ativos;
  const QString text = textoDaTecla(key, ativos);
  envia(alvo, QEvent::KeyPress, key, daTecla, text);
  envia(alvo, QEvent::KeyRelease, key, daTecla, text);
  for (auto it = kModificadores.rbegin(); it != kModificadores.rend(); ++it) {
    if (!(ativos & it->flag)) continue;
    envia(alvo, QEvent::KeyRelease, it->key, ativos);
    ativos &= ~Qt::KeyboardModifiers(it->flag);
  }
}

qint16 EstadoTecla(int key) {
  Qt::KeyboardModifier flag = Qt::NoModifier;
  switch (key) {
    case Qt::Key_Shift: flag = Qt::ShiftModifier; break;
    case Qt::Key_Control: flag = Qt::ControlModifier; break;
    case Qt::Key_Alt: flag = Qt::AltModifier; break;
    case Qt::Key_Meta: flag = Qt::MetaModifier; break;
    default: return 0;
  }
  return (QGuiApplication::queryKeyboardModifiers() & flag) ? static_cast<qint16>(0x8000u) : qint16{0};
}
