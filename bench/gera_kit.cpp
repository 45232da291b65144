// Writes the full-size synthetic kit:  gera_kit FOLDER [SCALE]
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "bench/kit_sintetico.h"

// Any scale atof cannot read becomes 0, which GeraKitSintetico clamps to the smallest kit rather
// than rejecting.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "use: gera_kit FOLDER [SCALE]\n");
    return 2;
  }
  const double escala = argc > 2 ? std::atof(argv[2]) : 1.0;
  const qint64 n = GeraKitSintetico(QString::fromLocal8Bit(argv[1]), escala);
  // n counts every record written across all the kit's files.
  std::printf("%lld records written to %s\n", static_cast<long long>(n), argv[1]);
  return 0;
}
