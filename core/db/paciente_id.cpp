#include "core/db/paciente_id.h"

#include <limits>

#include "core/db/data_module.h"

namespace {

qint64 valor(Query &q, const QByteArray &sql, const char *parametro = nullptr, qint64 passo = 0) {
  q.close();
  q.clearSql();
  q.addSql(sql);
  if (parametro) q.setParam(parametro, passo);
  q.open();
  const qint64 v = q.field("VALOR").asIntegerOr(0);
  q.close();
  return v;
}

}  // namespace

int ProximoIdPaciente(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery2;
  q.close();
  q.clearSql();
  q.addSql("SELECT MAX(ID_CADCNS) AS VALOR");
  q.addSql("FROM CADCNS");
  q.open();
  const qint64 minimo = q.field("VALOR").asIntegerOr(0) + 1;  // NULL (empty register) reads as 0
  q.close();

  qint64 id = minimo;
  if (valor(q, "SELECT COUNT(*) AS VALOR FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ID_CADCNS'") > 0) {
    // Every value the generator hands out is handed out once; when it lags behind rows
    // stored without it, one increment by the gap brings it past them.
    id = valor(q, "SELECT GEN_ID(GEN_ID_CADCNS, 1) AS VALOR FROM RDB$DATABASE");
    if (id < minimo)
      id = valor(q, "SELECT GEN_ID(GEN_ID_CADCNS, CAST(:passo AS BIGINT)) AS VALOR FROM RDB$DATABASE", "passo",
                 minimo - id);
  }
  q.clearSql();
  if (id > std::numeric_limits<int>::max())
    throw fb::Error(QStringLiteral("ID_CADCNS fora do limite: %1").arg(id), {}, {});
  return static_cast<int>(id);
}
