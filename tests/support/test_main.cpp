#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/base/sanitizer_options.h"
#include "tests/support/filho.h"
#include "tests/support/servico_teste.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8("ZOK Eletrônico"));
  // A child of a kill test runs its role and no test.
  if (const QByteArray papel = PapelFilho(); !papel.isEmpty()) return ExecutaFilho(papel);
  ::testing::InitGoogleTest(&argc, argv);
  const int r = RUN_ALL_TESTS();
  EncerraServicosDeTeste();
  return r;
}
