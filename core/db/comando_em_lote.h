#pragma once
// Runs one statement for many rows, many rows per round trip: the statements of several
// rows go into one EXECUTE BLOCK, prepared once with its parameters typed as the caller
// declares them, and the rows still waiting at the end go in one block of their own
// size. Rows run in the order they were added, on the data module's shared
// transaction.
//
// A block that fails changes nothing (a statement is atomic), so its rows are then run
// again one at a time with the plain statement: each row ends exactly as if the rows
// had been run one by one from the start, and a failing row reports the plain
// statement's own error. A block that cannot even be prepared raises its error.

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/db/fb.h"

class TRUX_Data_Module;

class ComandoEmLote {
 public:
  struct Parametro {
    QByteArray nome;  // as written in the statement, without the ":"
    QByteArray tipo;  // its type in a block's header: "TYPE OF COLUMN S_PRD.PRD_FLPA", "CHAR(1)"
  };

  // `comando` is the statement of one row, its parameters written ":NOME" (no "?" of its
  // own, not even inside a literal); every name it uses is one of `parametros`.
  // `maximoLinhas`: rows per block at most. A request takes at most 256 contexts: an
  // UPDATE takes two of them, an INSERT one.
  ComandoEmLote(TRUX_Data_Module &dm, QByteArray comando, std::vector<Parametro> parametros, int maximoLinhas = 100);
  ~ComandoEmLote();
  ComandoEmLote(const ComandoEmLote &) = delete;
  ComandoEmLote &operator=(const ComandoEmLote &) = delete;

  // A row: one value per parameter, in the order of `parametros`, and the caller's mark
  // of it (handed back if it fails). A full block runs at once.
  void adiciona(std::vector<fb::Value> valores, int marca = 0);
  // Runs the rows still waiting.
  void descarrega();
  // Forgets the rows still waiting (their transaction was rolled back).
  void descarta();
  // Runs the rows still waiting and frees the prepared block (before DDL on its table).
  void libera();
  int pendentes() const { return quantidade_; }
  int linhasPorBloco() const { return linhasPorBloco_; }

  // Called for a row whose plain statement failed, with its mark; the rows after it then
  // run. Without it the row's error is raised and the rows after it are forgotten.
  std::function<void(int marca, const std::exception &erro)> falhaDaLinha;

  // A run's stop test: each block then runs as a long engine call (core/db/chamada_longa.h),
  // since a block can wait long on the engine's own work (its cache full of pages to write
  // back); a stop raises Cancelado and the rows still waiting are forgotten. Empty: at once.
  TestaParada parar;

 private:
  // The header part and the statement of row r of a block.
  void linha(int r, QByteArray &cabecalho, QByteArray &corpo) const;
  QByteArray textoBloco(int linhas) const;
  void executa(int linhas);
  void umaAUma(int linhas);

  TRUX_Data_Module &dm_;
  QByteArray comando_;
  std::vector<Parametro> parametros_;
  // The statement cut at its parameters: trechos_[i], then parameter indices_[i], ...
  std::vector<QByteArray> trechos_;
  std::vector<size_t> indices_;
  std::vector<bool> usado_;  // by parameter: written in the statement
  int linhasPorBloco_ = 1;
  std::unique_ptr<fb::Statement> bloco_;
  std::vector<fb::Value> valores_;
  std::vector<int> marcas_;
  int quantidade_ = 0;
};
