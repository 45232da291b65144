// libFuzzer target of the DBF reader: every input is written as a file, opened and walked
// the way the kit import walks a file (every record, every field, look-ups by name, reads
// past both ends). The reader's two error kinds are its answers to bad files; anything
// else (a crash, a sanitizer report, another exception) is a fault.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "core/kit/dbf_arquivo.h"

namespace {

// The input's file, in a folder of this run's own.
const QString &caminho() {
  static const QTemporaryDir pasta;
  static const QString p = pasta.filePath(QStringLiteral("entrada.dbf"));
  return p;
}

void percorre(TDbfArquivo &f) {
  const qint32 limite = qMin<qint32>(f.registros, 5000);
  for (qint32 n = 1; n <= limite; ++n) {
    LeRegistroDbf(f, n);
    for (int i = 0; i <= f.quantidadeCampos + 1; ++i) (void)LeCampoDbf(f, i);
    for (const CampoDbf &c : f.campos) (void)LeCampoDbf(f, IndiceCampoDbf(f, c.nome));
  }
  if (f.registros > 0) {
    LeRegistroDbf(f, f.registros);
    LeRegistroDbf(f, 1);
  }
  try {
    LeRegistroDbf(f, f.registros + 1);
  } catch (const ErroFatalDbf &e) {
    if (e.numero() != 4) throw;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  {
    QFile out(caminho());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    out.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
  }
  TDbfArquivo f;
  try {
    AbreDbf(f, caminho());
    percorre(f);
    FechaDbf(f);
  } catch (const ErroLeituraDbf &) {
    // A damaged file: the answer expected for most inputs.
    if (f.aberto) FechaDbf(f);
  }
  return 0;
}
