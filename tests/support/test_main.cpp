#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/base/sanitizer_options.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8("ZOK Eletrônico"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
