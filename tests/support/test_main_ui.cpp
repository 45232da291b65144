#include <QApplication>
#include <gtest/gtest.h>

#include "core/base/sanitizer_options.h"
#include "tests/support/servico_teste.h"
#include "tests/support/filho.h"

int main(int argc, char **argv) {
  QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
  if (plataforma.isEmpty()) plataforma = "offscreen";
#ifdef ZOK_TESTE_AREA_TELA
  // The screens of this program open on a desktop of the size this file gives.
  if (plataforma == "offscreen") plataforma += ":configfile=" ZOK_TESTE_AREA_TELA;
#endif
  qputenv("QT_QPA_PLATFORM", plataforma);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("ZOK Eletrônico"));
  // A child of a kill or stop test runs its role and no test.
  if (const QByteArray papel = PapelFilho(); !papel.isEmpty()) return ExecutaFilho(papel);
  ::testing::InitGoogleTest(&argc, argv);
  const int r = RUN_ALL_TESTS();
  EncerraServicosDeTeste();
  return r;
}
