#pragma once
// The raw baselines of the benchmarks, written straight on the Firebird client interface
// (IAttachment, IStatement, IResultSet and their messages), without the program's
// wrapper: what the engine alone costs for the same work.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/db/fb.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace bruto {

// The rows of a plain fetch loop: every column of every row read from the fetched
// message, nothing kept.
struct Busca {
  std::int64_t linhas = 0;
  double segundos = 0;
};

// Prepares `sql` (":NAME" parameters, every one bound as a text from `parametros`, by
// name), opens it and fetches every row, reading each column's NULL flag and value.
Busca BuscaSimples(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QByteArray &sql,
                   const std::vector<std::pair<QByteArray, QByteArray>> &parametros = {});

// A prepared INSERT whose rows are turned into its own input messages beforehand, so
// that the loop only executes.
class Insercao {
 public:
  Insercao(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QByteArray &insert);
  ~Insercao();
  Insercao(const Insercao &) = delete;
  Insercao &operator=(const Insercao &) = delete;

  // One row, a value per parameter, converted to the statement's parameter types.
  void adiciona(const std::vector<fb::Value> &linha);
  std::size_t linhas() const { return mensagens_.size(); }
  // Executes the prepared statement once per row.
  void executa(Firebird::ITransaction *tra);
  // Executes it for row `linha` only (0-based).
  void executa(std::size_t linha, Firebird::ITransaction *tra);

 private:
  Firebird::IAttachment *att_;
  void *stmt_ = nullptr;  // Firebird::IStatement
  void *meta_ = nullptr;  // Firebird::IMessageMetadata
  unsigned tamanho_ = 0;
  std::vector<std::vector<unsigned char>> mensagens_;
};

// Runs a statement without parameters or cursor (DDL, DELETE).
void Executa(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QByteArray &sql);
// Prepares and runs a statement without cursor, its ":NAME" parameters bound as texts
// from `parametros`, as BuscaSimples binds them.
void Executa(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QByteArray &sql,
             const std::vector<std::pair<QByteArray, QByteArray>> &parametros);

// Turns forced writes of the database file `banco` on or off (gfix -write).
void DefineEscritaForcada(const QString &banco, bool forcada);

// Reads "--escrita-forcada on|off" from argv (default on); removes it from the list.
bool LeEscritaForcada(int &argc, char **argv);

}  // namespace bruto
