/*
 * Both paths read one column named VALOR through a Query that is closed before and after each
 * read. ProximoIdPaciente runs on the shared RUX_IBQuery2 and clears its SQL before returning.
 * NumeradorPaciente::proximo learns on its first call whether the generator exists, then uses the
 * data module's prepared statements.
 */
#include "core/db/paciente_id.h"

#include <limits>

#include "core/db/data_module.h"

namespace {

constexpr char kTemGerador[] =
    "SELECT COUNT(*) AS VALOR FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ID_CADCNS'";
constexpr char kDoGerador[] = "SELECT GEN_ID(GEN_ID_CADCNS, 1) AS VALOR FROM RDB$DATABASE";

qint64 le(Query &q) {
  q.close();
  q.open();
  // A NULL here reads as 0, as does MAX over an empty table, so minimo is then 1.
  const qint64 v = q.field("VALOR").asIntegerOr(0);
  q.close();
  return v;
}

qint64 valor(Query &q, const QByteArray &sql, const char *parametro = nullptr, qint64 passo = 0) {
  q.close();
  q.clearSql();
  q.addSql(sql);
  if (parametro) q.setParam(parametro, passo);
  return le(q);
}

int comoId(qint64 id) {
  // The error carries no codes and no SQLSTATE, so its code() is 0.
  if (id > std::numeric_limits<int>::max())
    throw fb::Error(QStringLiteral("ID_CADCNS fora do limite: %1").arg(id), {}, {});
  return static_cast<int>(id);
}

}  // namespace

int ProximoIdPaciente(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery2;
  const qint64 minimo = valor(q, "SELECT MAX(ID_CADCNS) AS VALOR FROM CADCNS") + 1;  // empty register: 1

  qint64 id = minimo;
  if (valor(q, kTemGerador) > 0) {
    // Every value the generator hands out is handed out once; when it lags behind rows
    // stored without it, one increment by the gap brings it past them.
    id = valor(q, kDoGerador);
    // Example: stored maximum 120 gives minimo 121, and a generator answering 100 is advanced by
    // 21, which returns 121.
    if (id < minimo)
      id = valor(q, "SELECT GEN_ID(GEN_ID_CADCNS, CAST(:passo AS BIGINT)) AS VALOR FROM RDB$DATABASE", "passo",
                 minimo - id);
  }
  q.clearSql();
  return comoId(id);
}

int NumeradorPaciente::proximo() {
  if (!gerador_) {
    const int id = ProximoIdPaciente(dm_);
    // The first call always goes through ProximoIdPaciente, so the generator passes the stored ids
    // before later calls read it alone.
    gerador_ = le(dm_.consultaPreparada(kTemGerador)) > 0;
    return id;
  }
  if (!*gerador_) return ProximoIdPaciente(dm_);
  return comoId(le(dm_.consultaPreparada(kDoGerador)));
}
