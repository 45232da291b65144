/*
 * Supports the rules' reads: Par writes a text parameter as a wide cast, and Leitura opens a
 * data-module-prepared statement, binding width-limited values, for its lifetime.
 */
#include "core/regras_sql.h"

#include "core/texto.h"

namespace regras {

QByteArray Par(const char *nome) {
  return "CAST(:" + QByteArray(nome) + " AS VARCHAR(" + QByteArray::number(kLarguraParametro) + "))";
}

// q_ is a reference to the data module's prepared query. It is closed first in case it was still
// open, and it must outlive this object.
Leitura::Leitura(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros) : q_(dm.consultaPreparada(sql)) {
  q_.close();
  for (const auto &[nome, valor] : parametros) q_.setParam(nome, valor.left(kLarguraParametro));
  q_.open();
}

Leitura::~Leitura() { q_.close(); }

QByteArray Leitura::texto(const char *coluna) const { return texto::Trim(q_.text(coluna)); }

double Leitura::numero(const char *coluna) const { return q_.field(coluna).asDouble(); }

// Opens the statement, tests whether a first row exists, and closes it when the Leitura goes out
// of scope.
bool Existe(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros) {
  Leitura l(dm, sql, parametros);
  return !l.fim();
}

}  // namespace regras
