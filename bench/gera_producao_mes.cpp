// Builds the synthetic database of the consistency benchmark:
//   gera_producao_mes <folder> [individualized lines] [consolidated lines]
// (default 100,000 of each: a month of 200,000 lines).

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "bench/producao_sintetica.h"
#include "core/base/sanitizer_options.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <pasta> [individualizadas] [consolidadas]\n", argv[0]);
    return 2;
  }
  bench::TamanhoProducao t;
  if (argc > 2) t.individualizadas = QByteArray(argv[2]).toInt();
  if (argc > 3) t.consolidadas = QByteArray(argv[3]).toInt();
  try {
    bench::GeraBancoSintetico(QString::fromLocal8Bit(argv[1]), t);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "falhou: %s\n", e.what());
    return 1;
  }
  return 0;
}
