#include "core/rules/funcoes_banco.h"

#include "core/db/data_module.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/base/valor.h"

namespace {

qint64 inteiro(const QByteArray &s) { return fb::Value(s).asInteger(); }

// True when the value can be bound to a CHAR(width) column: the engine refuses a longer
// one (trailing spaces aside), and a longer value can never be equal to a stored one.
bool cabeNaColuna(const QByteArray &valor, qsizetype width) {
  qsizetype n = valor.size();
  while (n > width && valor[n - 1] == ' ') --n;
  return n <= width;
}

}  // namespace

QByteArray MesCompetencia(TRUX_Data_Module &dm) {
  static const QByteArray kMeses = "..JANFEVMARABRMAIJUNJULAGOSETOUTNOVDEZ";
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT CTR_MVM FROM S_CTR ");
  try {
    q.open();
    QByteArray mes = "???";
    if (!q.eof()) {
      const qint64 m = inteiro(q.text("CTR_MVM").mid(4, 2));
      if (m >= 1 && m <= 12) mes = kMeses.mid(static_cast<qsizetype>(3 * m) - 1, 3);
    }
    q.close();
    return mes;
  } catch (...) {
    q.close();
    throw;
  }
}

// ---------------------------------------------------------------------------

QByteArray BuscaTpccProcedimento(TRUX_Data_Module &dm, const QByteArray &competencia, const QByteArray &procedimento) {
  Query &q = dm.RUX_IBQuery_Consulta;
  q.close();
  q.clearSql();
  if (!cabeNaColuna(competencia, 6)) return "0";
  q.addSql("SELECT PA_TPCC FROM S_PA");
  q.addSql("WHERE PA_CMP = :PA_CMP AND PA_ID = :PA_ID");
  q.setParam("PA_CMP", competencia);
  q.setParam("PA_ID", procedimento.left(9));
  q.open();
  if (q.eof()) return "0";
  return q.text("PA_TPCC");
}

QByteArray NomeMunicipio(TRUX_Data_Module &dm, const QByteArray &municipio) {
  Query &q = dm.RUX_IBQuery_Consulta;
  q.close();
  q.clearSql();
  q.addSql("SELECT NOME FROM CADMUN");
  q.addSql("WHERE CODUF = :CODUF AND CODMUNIC = :CODMUNIC");
  q.setParam("CODUF", municipio.left(2));
  q.setParam("CODMUNIC", municipio.mid(2, 4));
  q.open();
  if (q.eof()) return texto::cp("Não Encontrado");
  return q.text("NOME");
}

bool ExisteCodigoTabela(TRUX_Data_Module &dm, const QByteArray &tabela, const QByteArray &item) {
  // The shared look-up query is left closed and empty, as callers of this look-up expect.
  dm.RUX_IBQuery_Consulta.close();
  dm.RUX_IBQuery_Consulta.clearSql();
  if (!cabeNaColuna(tabela, 2) || !cabeNaColuna(item, 8)) return false;
  // Prepared once per connection: a run asks it for every code it has not seen yet.
  Query &q = dm.consultaPreparada("SELECT CDN_IT FROM S_CDN WHERE CDN_TB = :CDN_TB AND CDN_IT = :CDN_IT");
  q.close();
  q.setParam("CDN_TB", tabela);
  q.setParam("CDN_IT", item);
  q.open();
  const bool existe = !q.eof();
  q.close();
  return existe;
}

// ---------------------------------------------------------------------------
