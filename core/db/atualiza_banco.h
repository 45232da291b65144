#pragma once
// The schema upgrade chain: brings a database of any older schema version to the
// current one, one step per version, and the two production-table corrections that
// the consistency run calls.

#include <QByteArray>
#include <QSet>
#include <utility>
#include <vector>

#include "core/db/fb.h"

class TRUX_Data_Module;

// Where the chain reads and writes the schema version marker: the main window's
// label Estado_Sistema_Label, loaded from S_CTR.CTR_TAB before the chain runs. The
// chain never reads the marker from the database itself.
struct MarcadorVersao {
  virtual ~MarcadorVersao() = default;
  virtual QByteArray texto() const = 0;
  // Shows a new marker (and repaints it at once).
  virtual void define(const QByteArray &marcador) = 0;
};

// A marker held in memory, for tests and for callers without a window.
class MarcadorEmMemoria : public MarcadorVersao {
 public:
  explicit MarcadorEmMemoria(QByteArray inicial = {}) : texto_(std::move(inicial)) {}
  QByteArray texto() const override { return texto_; }
  void define(const QByteArray &marcador) override { texto_ = marcador; }

 private:
  QByteArray texto_;
};

// The marker as stored in S_CTR.CTR_TAB (empty when there is no control row), read
// through RUX_IBQuery; for callers that have no window to load it.
QByteArray MarcadorDoBanco(TRUX_Data_Module &dm);

// The current schema version.
inline constexpr const char *kVersaoAtualBanco = "0121";

// Runs the chain from the marker in `marcador`. True when every step due ran and the
// closing correction ran; false after a step reported failure (its message has been
// shown). A database error of any other step escapes unchanged; the marker then stays
// at the last completed step.
bool AtualizaVersaoBanco(TRUX_Data_Module &dm, MarcadorVersao &marcador);

// Marks with PRD_ADVQT = "04" the production lines whose total per competence,
// procedure and patient card exceeds the procedure's maximum quantity; commits when
// anything was marked.
void MarcaExcessoQtdPaciente(TRUX_Data_Module &dm);

// The (competence, procedure, card) groups over the maximum, as MarcaExcessoQtdPaciente
// reads them.
class ExcessoQtdPaciente {
 public:
  bool vazio() const { return grupos_.isEmpty(); }
  // Whether a line of these values is one that MarcaExcessoQtdPaciente marks (when it
  // does not hold the mark already).
  bool marca(const fb::Value &cmp, const fb::Value &pa, const fb::Value &cns) const;

 private:
  friend ExcessoQtdPaciente LeExcessoQtdPaciente(TRUX_Data_Module &dm);
  QSet<QByteArray> grupos_;
};
ExcessoQtdPaciente LeExcessoQtdPaciente(TRUX_Data_Module &dm);
// The marking of those groups, leaving alone the lines whose row key (RDB$DB_KEY) is
// in `poupadas`.
void MarcaExcessoQtdPaciente(TRUX_Data_Module &dm, const ExcessoQtdPaciente &excesso, const QSet<QByteArray> &poupadas);

// Rewrites the classification "12" (or " 12") of service "103" as "012" in S_PRD and
// commits; does nothing when there is no such line.
void CorrigeClassificacaoServico(TRUX_Data_Module &dm);

// The statements of the two (the marking's reads: its groups, then its lines), for a
// raw run of the same work.
QByteArray SqlGruposExcesso();
QByteArray SqlLinhasExcesso();
QByteArray SqlCorrigeClassificacao();
std::vector<std::pair<QByteArray, QByteArray>> ParametrosCorrigeClassificacao();
