// The main window's patient items open their screens.

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/gamenu.h"
#include "tests/support/fixtures.h"

namespace {

// Triggers the item and returns the object name of the modal screen it opened (closed
// as soon as it shows).
QString AbrePeloMenu(TF_GAMENU &w, const char *item) {
  QString aberta;
  QTimer fecha;
  QObject::connect(&fecha, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget()) {
      aberta = m->objectName();
      m->close();
    }
  });
  fecha.start(20);
  w.itemMenu(item)->trigger();
  fecha.stop();
  return aberta;
}

}  // namespace

TEST(GamenuPacientes, PatientItemsOpenTheListAndTheImport) {
  BancoAtualizado b;
  TF_GAMENU w(b.dm);
  EXPECT_EQ(AbrePeloMenu(w, "Paciente1"), QString("TFrmLstPaciente"));
  EXPECT_EQ(AbrePeloMenu(w, "ImportaodePaciente2"), QString("TFrmImpPaciente"));
}
