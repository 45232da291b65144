#pragma once
// Helpers of the screen tests: find a control by object name, show a screen as the
// active window, and act on a modal dialog once it is open.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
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

// Runs `f` on the dialog `acha` finds once it is visible (looked for every 10 ms while
// the test's event loop runs). A dialog not shown within a minute is a failure that
// names `oque`, and whatever modal window is open then is closed, so that the test
// never hangs.
inline void quandoAberto(std::function<QDialog *()> acha, std::function<void(QDialog *)> f,
                         const QString &oque = QStringLiteral("dialog"),
                         QDeadlineTimer prazo = QDeadlineTimer(std::chrono::minutes(1))) {
  QTimer::singleShot(10, [acha, f, oque, prazo] {
    if (QDialog *d = acha(); d && d->isVisible()) return f(d);
    if (!prazo.hasExpired()) return quandoAberto(acha, f, oque, prazo);
    ADD_FAILURE() << oque.toStdString() << " not shown";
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
  quandoAberto(
      dialogoAberto<D>, [f](QDialog *d) { f(static_cast<D *>(d)); },
      QString::fromLatin1(D::staticMetaObject.className()));
}

// The modal window on top, when it is a dialog.
inline QDialog *modalAberto() { return qobject_cast<QDialog *>(QApplication::activeModalWidget()); }

// Shows a screen and makes it the active window, as the operator would find it.
inline bool MostraAtiva(QWidget *w) {
  w->show();
  QApplication::setActiveWindow(w);
  const bool ativa = QTest::qWaitForWindowActive(w);
  QApplication::processEvents();
  return ativa;
}

// Answers the file dialog `nome` of `tela` once it is shown: picks `arquivo`, or
// cancels when it is empty. `visto` receives the dialog's title and folder. The answer
// is given again until the dialog has closed.
inline void respondeArquivo(QWidget *tela, const char *nome, const QString &arquivo, QStringList *visto = nullptr) {
  auto *timer = new QTimer(tela);
  auto respondido = std::make_shared<bool>(false);
  auto respondida = std::make_shared<QPointer<QFileDialog>>();  // null once destroyed
  auto tentativas = std::make_shared<int>(3000);                // 30 s
  QObject::connect(timer, &QTimer::timeout, tela, [=] {
    // Answered and closed: a later dialog of the name belongs to a later answer.
    if (*respondido && (respondida->isNull() || !(*respondida)->isVisible())) return timer->deleteLater();
    auto *dlg = tela->findChild<QFileDialog *>(nome);
    if (!dlg || !dlg->isVisible()) {
      if (--*tentativas > 0) return;
      ADD_FAILURE() << "no file dialog " << nome;
      return timer->deleteLater();
    }
    if (visto && !*respondido) *visto << dlg->windowTitle() << dlg->directory().absolutePath() << dlg->nameFilters();
    *respondido = true;
    *respondida = dlg;
    if (arquivo.isEmpty()) return dlg->reject();
    // The whole path typed as the name: selectFile() of a file in another folder is
    // lost when it comes while the dialog is still reading its first folder.
    if (auto *nomeArquivo = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
      nomeArquivo->setText(arquivo);
    else
      dlg->selectFile(arquivo);
    static_cast<QDialog *>(dlg)->accept();
  });
  timer->start(10);
}
