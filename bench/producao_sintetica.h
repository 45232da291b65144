#pragma once
// A synthetic database for the benchmarks: the full schema, the full-size synthetic kit
// (bench/kit_sintetico.h) loaded by the kit import, and a month of production of the
// size a large establishment records (consolidated and individualized lines) drawn from
// that kit's codes, with kCompetenciaAtual as its working competence. A fixed seed:
// every run builds the same database.

#include <QByteArray>
#include <QString>

#include "bench/kit_sintetico.h"

class TRUX_Data_Module;

namespace bench {

inline constexpr const char *kCompetenciaAtual = kCompetenciaKitSintetico;
inline constexpr const char *kVersaoKit = kVersaoKitSintetico;

struct TamanhoProducao {
  int individualizadas = 100000;
  int consolidadas = 100000;
};

// Creates `pasta`/ZOKMAG.GDB from the template ZOKMAG.NEW beside the program, connects
// `dm` to it and brings it to the current schema; its writes are forced, as the
// template's, unless `escritaForcada` is false.
void CriaBancoDoModelo(const QString &pasta, TRUX_Data_Module &dm, bool escritaForcada = true);

// Creates `pasta`/ZOKMAG.GDB as CriaBancoDoModelo does and fills kit and production. Prints its progress on stderr.
void GeraBancoSintetico(const QString &pasta, const TamanhoProducao &tamanho);

// Copies the database that GeraBancoSintetico left in `origem` into `trabalho` and
// connects `dm` to the copy, so that every benchmark run starts from the same lines.
// The copy's writes are forced, as the template's, unless `escritaForcada` is false.
void ConectaCopia(const QString &origem, const QString &trabalho, TRUX_Data_Module &dm, bool escritaForcada = true);

// The lines of S_PRD (the size a bench prints); commits.
long long LinhasDeProducao(TRUX_Data_Module &dm);

}  // namespace bench
