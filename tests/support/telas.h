#pragma once
// Helpers of the screen tests: find a control by object name, show a screen as the
// active window, and act on a modal dialog once it is open.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

template <class W>
W *filho(QWidget *dlg, const char *nome) {
  W *w = dlg->findChild<W *>(QString::fromLatin1(nome));
  if (!w) ADD_FAILURE() << "no widget " << nome;
  return w;
}

inline void mostra(QWidget *w) {
  w->show();
  QApplication::setActiveWindow(w);
  QApplication::processEvents();
}

// Runs `f` on the dialog `acha` finds once it is visible (looked for every 10 ms). A
// dialog that never appears is a failure, and whatever modal window is open then is
// closed, so that the test never hangs.
inline void quandoAberto(std::function<QDialog *()> acha, std::function<void(QDialog *)> f, int tentativas = 300) {
  QTimer::singleShot(10, [acha, f, tentativas] {
    if (QDialog *d = acha(); d && d->isVisible()) return f(d);
    if (tentativas > 0) return quandoAberto(acha, f, tentativas - 1);
    ADD_FAILURE() << "dialog not shown";
    if (auto *m = qobject_cast<QDialog *>(QApplication::activeModalWidget())) m->reject();
  });
}

// The visible top-level dialog of class D, if any.
template <class D>
QDialog *dialogoAberto() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) return d;
  return nullptr;
}

template <class D>
void quandoAberto(std::function<void(D *)> f) {
  quandoAberto(dialogoAberto<D>, [f](QDialog *d) { f(static_cast<D *>(d)); });
}

// Shows a screen and makes it the active window, as the operator would find it.
inline bool MostraAtiva(QWidget *w) {
  w->show();
  QApplication::setActiveWindow(w);
  const bool ativa = QTest::qWaitForWindowActive(w);
  QApplication::processEvents();
  return ativa;
}
