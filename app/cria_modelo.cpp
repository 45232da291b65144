// Build tool: makes the template database ZOKMAG.NEW (an empty dialect-3 database,
// page size 4096, default character set NONE) that "Novo" copies.

#include <QByteArray>
#include <QFile>
#include <cstdio>

#include "core/db/fb.h"
#include "core/base/sanitizer_options.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: %s <arquivo>\n", argv[0]);
    return 2;
  }
  const QByteArray path = argv[1];
  QFile::remove(QString::fromLocal8Bit(path));
  try {
    fb::Attachment att = fb::Attachment::create(path, "SYSDBA", "", 4096);
    att.detach();
  } catch (const fb::Error &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
