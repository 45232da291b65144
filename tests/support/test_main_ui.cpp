#include <QApplication>
#include <gtest/gtest.h>

#include "core/base/sanitizer_options.h"
#include "tests/support/servico_teste.h"
#include "tests/support/filho.h"

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("ZOK Eletrônico"));
  // A child of a kill or stop test runs its role and no test.
  if (const QByteArray papel = PapelFilho(); !papel.isEmpty()) return ExecutaFilho(papel);
  ::testing::InitGoogleTest(&argc, argv);
  const int r = RUN_ALL_TESTS();
  EncerraServicosDeTeste();
  return r;
}
