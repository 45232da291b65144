/*
 * Sets up the Qt application, names it and builds the data module.
 */
#include <QApplication>

#include "core/data_module.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("ZOK Eletrônico"));
  TRUX_Data_Module dm;
  return 0;
}
