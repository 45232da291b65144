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
#include <QByteArrayView>
#include <QHash>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/db/data_module.h"
#include "core/db/rowset.h"
#include "core/base/texto.h"

namespace regras {

// Width of the cast; longer values are cut to it before binding (no field of the
// program comes near it).
inline constexpr int kLarguraParametro = 255;

// "CAST(:name AS VARCHAR(255))".
QByteArray Par(const char *nome);

using Parametros = std::initializer_list<std::pair<const char *, QByteArray>>;

// The answers of the rules' look-ups, kept while an instance lives. In that time every
// Leitura and Existe on `dm` with the same statement and parameters, and every
// ExisteCodigo with the same table and item, is answered from what its first run read.
// For a long run that reads the reference tables many times and changes none of them
// (the consistency run); what a failing statement would have read is not kept.
// Instances nest; the innermost one of a data module serves it.
class MemoriaDeLeituras {
 public:
  explicit MemoriaDeLeituras(TRUX_Data_Module &dm);
  ~MemoriaDeLeituras();
  MemoriaDeLeituras(const MemoriaDeLeituras &) = delete;
  MemoriaDeLeituras &operator=(const MemoriaDeLeituras &) = delete;

  // The instance serving `dm`, or nullptr.
  static MemoriaDeLeituras *de(const TRUX_Data_Module &dm);

  // Rows read by a Leitura, by statement and parameters.
  QHash<QByteArray, std::shared_ptr<const RowSet>> linhas;
  // Answers of ExisteCodigo, by table and item.
  QHash<QByteArray, bool> codigos;
  // Lists a rule reads once and then asks many times whether they hold a value (the
  // occupations of a procedure and competence), by the rule's own key; the rule stores
  // and asks for values as it compares them.
  class Lista {
   public:
    bool vazia() const { return vazia_; }
    void adiciona(QByteArrayView valor);
    bool contem(QByteArrayView valor) const;

   private:
    bool vazia_ = true;   // the statement gave no row
    QByteArray valores_;  // each value's length (two bytes) and bytes, one after another
  };
  QHash<QByteArray, Lista> listas;
  // Keeps `lidas` as the rows of `sql` for `parametros`: what a Leitura of them then gives.
  // For rows read at once for many look-ups; they must be what the statement would give.
  void guarda(const QByteArray &sql, Parametros parametros, std::shared_ptr<const RowSet> lidas);

 private:
  const TRUX_Data_Module &dm_;
  MemoriaDeLeituras *anterior_;
};

// The rows of one statement, opened on construction and closed on destruction (or read
// from the active MemoriaDeLeituras).
class Leitura {
 public:
  Leitura(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros);
  ~Leitura();
  Leitura(const Leitura &) = delete;
  Leitura &operator=(const Leitura &) = delete;

  bool fim() const;
  void proxima();
  // The current row's column, trimmed; NULL reads as "".
  QByteArray texto(const char *coluna) const;
  // The current row's column as stored; NULL reads as "".
  QByteArray cru(const char *coluna) const;
  // The current row's column as a number; NULL reads as 0.
  double numero(const char *coluna) const;

 private:
  fb::Value valor(const char *coluna) const;

  Query *q_ = nullptr;                       // reading the database
  std::shared_ptr<const RowSet> guardadas_;  // or the kept rows
  int linha_ = 0;
};

// True when the statement gives at least one row.
bool Existe(TRUX_Data_Module &dm, const QByteArray &sql, Parametros parametros);

// ExisteCodigoTabela (core/funcoes_padrao.h), kept by the active MemoriaDeLeituras.
bool ExisteCodigo(TRUX_Data_Module &dm, const QByteArray &tabela, const QByteArray &item);

// Whether two texts are equal as the database compares them (trailing blanks do not
// count), the first cut to the width of a bound parameter as Leitura binds it.
bool IgualAoParametro(const QByteArray &parametro, const QByteArray &coluna);

// True when the text is not empty and holds only the ASCII digits.
using texto::SoAlgarismos;

// The first 9 bytes of a procedure code: the key of every procedure look-up.
inline QByteArray Procedimento9(const QByteArray &procedimento) { return procedimento.left(9); }

}  // namespace regras
