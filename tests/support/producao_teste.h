#pragma once
// Production lines and reference rows for the tests of the consistency run and the
// export.

#include <QByteArray>
#include <map>

#include "core/db/fb.h"

class BancoTeste;

using LinhaTeste = std::map<QByteArray, fb::Value>;

// `base` with the columns of `mudancas` replaced or added.
LinhaTeste Com(LinhaTeste base, const LinhaTeste &mudancas);

// A procedure row of S_PA that lets a line through every check of the consistency run
// (no document needed, any sex and age, quantity up to 100), with `mudancas` applied.
void InsereProcedimento(BancoTeste &b, const char *p9, const char *cmp, const LinhaTeste &mudancas = {});
