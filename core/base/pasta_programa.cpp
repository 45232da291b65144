/*
 * Resolves the program folder, where a folder that has been set overrides the executable's own.
 */
#include "core/base/pasta_programa.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &pastaDefinida() {
  static QString p;
  return p;
}
}  // namespace

QString PastaPrograma() {
  // Until a folder is set, the executable's folder is used, cleaned so that it has no trailing
  // separator.
  if (!pastaDefinida().isEmpty()) return pastaDefinida();
  return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void DefinePastaPrograma(const QString &folder) { pastaDefinida() = QDir::cleanPath(folder); }
