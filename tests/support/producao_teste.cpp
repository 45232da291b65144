/*
 * Inserts S_PA procedure rows for tests, starting from a set of defaults that the test overrides
 * column by column.
 */
#include "tests/support/producao_teste.h"

#include "tests/support/fixtures.h"

LinhaTeste Com(LinhaTeste base, const LinhaTeste &mudancas) {
  // Each key in mudancas replaces the default value or adds a new column.
  for (const auto &[k, v] : mudancas) base[k] = v;
  return base;
}

void InsereProcedimento(BancoTeste &b, const char *p9, const char *cmp, const LinhaTeste &mudancas) {
  // Only the procedure id and competence come from the caller; every other column has a fixed
  // default.
  const LinhaTeste r = {{"PA_CMP", cmp},    {"PA_ID", p9},       {"PA_DOC", "0"},     {"PA_SEXO", "A"},
                        {"PA_CNSPCN", "N"}, {"PA_IDADEMN", 0},   {"PA_IDADEMX", 110}, {"PA_QTDMAX", 100},
                        {"PA_TPCC", "1"},   {"PA_EXIGCBO", "S"}, {"PA_6MESES", "N"},  {"PA_IDEZOK", "N"}};
  b.insere("S_PA", Com(r, mudancas));
}
