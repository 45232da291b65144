#pragma once
// The reading side of the validation rules (regras_procedimento, regras_paciente):
// each rule runs its own statement, kept prepared by the data module for the life of
// the connection, with every value bound as a parameter.
//
// Text parameters are written in the SQL as Par("name"), a cast to a wide VARCHAR, so
// that a value longer than the column it is compared with (a 10-character procedure
// against a CHAR(9) code, a long CBO) simply matches no row instead of raising a
// truncation error; the cast keeps the column's index in use. Comparisons follow the
// database's rules for text: trailing blanks do not count.

#include <QByteArray>
#include <initializer_list>
#include <utility>

#include "core/data_module.h"
#include "core/texto.h"

namespace regras {

// Width of the cast; longer values are cut to it before binding (no field of the
// program comes near it).
inline constexpr int kLarguraParametro = 255;

// "CAST(:name AS VARCHAR(255))".
QByteArray Par(const char *nome);

using Parametros = std::initializer_list<std::pair<const char *, QByteArray>>;

// The rows of one statement, opened on construction and closed on destruction.
class Leitura {
 public:
  Leitura(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros);
  ~Leitura();
  Leitura(const Leitura &) = delete;
  Leitura &operator=(const Leitura &) = delete;

  bool fim() const { return q_.eof(); }
  void proxima() { q_.next(); }
  // The current row's column, trimmed; NULL reads as "".
  QByteArray texto(const char *coluna) const;
  // The current row's column as a number; NULL reads as 0.
  double numero(const char *coluna) const;

 private:
  Query &q_;
};

// True when the statement gives at least one row.
bool Existe(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros);

// True when the text is not empty and holds only the ASCII digits.
using texto::SoAlgarismos;

// The first 9 bytes of a procedure code: the key of every procedure look-up.
inline QByteArray Procedimento9(const QByteArray &procedimento) { return procedimento.left(9); }

}  // namespace regras
