// The menu items of the professional register, the team import and the occupation-code
// conversion open their screens.

#include "app/gamenu.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/ui/usplash.h"
#include "registers/ui/frm_conv_cbo.h"
#include "registers/ui/frm_imp_profissional.h"
#include "registers/ui/frm_importa_equipe.h"
#include "registers/ui/frm_lst_profissional.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

namespace {

// Logs in as MESTRE: a timer polls every 5 ms for a visible login screen, answers it once and
// stops, and the window is then given up to 60 s for its user to change from ".".
void entraComoMestre(TF_GAMENU &w) {
  auto *timer = new QTimer;
  QPointer<QTimer> login = timer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer] {
    for (QWidget *t : QApplication::topLevelWidgets()) {
      auto *splash = qobject_cast<TFrmSplash *>(t);
      if (!splash || !splash->isVisible()) continue;
      // Stopping first makes the timer answer only this one login.
      timer->stop();
      timer->deleteLater();
      splash->findChild<QLineEdit *>("USERNAME")->setText("MESTRE");
      auto *p = splash->findChild<QLineEdit *>("PASSWORD");
      p->setText("M");
      p->setFocus();
      QTest::keyClick(p, Qt::Key_Return);
      return;
    }
  });
  timer->start();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Usuario() != "."; }, 60000));
  // A timer still waiting for a login that never showed is deleted here, so it cannot answer a
  // later one; once it has deleted itself, the QPointer is null.
  delete login.data();
}

// Returns whether triggering `item` opened a dialog of type D, which is rejected as soon as it
// opens.
template <class D>
bool Abre(TF_GAMENU &w, const char *item) {
  bool aberto = false;
  quandoAberto<D>([&](D *d) {
    aberto = true;
    d->reject();
  });
  w.itemMenu(item)->trigger();
  return aberto;
}

TEST(GamenuCadastros, TheItemsOpenTheirScreens) {
  BancoTeste b;
  TF_GAMENU w(b.dm);
  entraComoMestre(w);
  EXPECT_TRUE(Abre<TFrmLstProfissional>(w, "Profissional1"));
  EXPECT_TRUE(Abre<TFrmImpProfissional>(w, "ImportaodeProfissional2"));
  EXPECT_TRUE(Abre<TFrmImportaEquipe>(w, "ImportarEquipe1"));
  EXPECT_TRUE(Abre<TFrmConvCBO>(w, "OPCONV"));
  w.itemMenu("Sair")->trigger();
}

}  // namespace
