#pragma once
// The consistency run: rechecks every stored production line of S_PRD against the
// reference tables of its competence and rewrites the line's flag columns. It first
// deletes the lines more than five months older than the working competence,
// normalises two coded columns (screen run only), runs the two table-wide corrections,
// and then walks the individualized lines (origin "ZKI") and the consolidated lines
// (origin "ZOK"), each origin read whole into memory before its first write.
//
// The consistency screen drives the run with its progress bar; the export drives the
// same steps with its own gauge and without a screen (ExecutaExportacao). Both pass an
// AndamentoConsistencia. All SQL runs on the data module's shared transaction; the run
// commits once per origin (and after each normalisation).

#include <QByteArray>
#include <array>
#include <cstdint>
#include <QHash>
#include <QSet>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/db/atualiza_banco.h"
#include "core/db/rowset.h"

class ComandoEmLote;
class TRUX_Data_Module;

// One entry of a shared-instrument list: a line of a procedure that both bulletins may
// record (instrument B, C or D). Texts as stored; `pa` holds all 10 characters.
struct TDuplaGestao {
  QByteArray uid;  // PRD_UID
  QByteArray cmp;  // PRD_CMP
  QByteArray pa;   // PRD_PA
  QByteArray org;  // PRD_ORG
};

// Where the run shows its progress and learns that the operator wants to stop.
class AndamentoConsistencia {
 public:
  virtual ~AndamentoConsistencia() = default;
  virtual void defineMaximo(int maximo) = 0;
  virtual void definePosicao(int posicao) = 0;
  // Lets the window repaint and take the operator's input. True when the operator asked
  // to stop: the run then rolls back what it has not committed and raises Cancelado.
  virtual bool processaEventos() = 0;
};

// An AndamentoConsistencia that shows nothing and is never cancelled.
class AndamentoSilencioso : public AndamentoConsistencia {
 public:
  void defineMaximo(int) override {}
  void definePosicao(int) override {}
  bool processaEventos() override { return false; }
};

// The working codes of the line being checked.
struct IndicadoresConsistencia {
  QByteArray flpa;   // procedure, PRD_FLPA ("PAM")
  QByteArray flca;   // attendance character, PRD_FLCA ("CAT")
  QByteArray flqt;   // quantity, PRD_FLQT ("QTD")
  QByteArray fler;   // other checks, PRD_FLER ("ERR")
  QByteArray flmun;  // municipality, PRD_FLMUN ("MUN")
  QByteArray flcid;  // CID, PRD_FLCID ("CID")
  QByteArray flcbo;  // occupation, PRD_FLCBO ("CBO")
  QByteArray flida;  // age, PRD_FLIDA ("IDA")
  QByteArray advqt;  // quantity advice, PRD_ADVQT (two characters)
};

class Consistencia {
 public:
  // `competenciaAtual` is the working competence (AAAAMM), `versaoKit` the version text
  // of the imported table kit (its first 6 characters are the kit's competence).
  Consistencia(TRUX_Data_Module &dm, QByteArray competenciaAtual, QByteArray versaoKit);
  ~Consistencia();
  Consistencia(const Consistencia &) = delete;
  Consistencia &operator=(const Consistencia &) = delete;

  enum class Resultado { Concluida, Erro, Cancelada };

  // The run of the consistency screen. Shows "Consistência Concluida!" at the end; an
  // error of the first steps (deletion, normalisations, count) in the default error
  // box, a later one as "Erro na Consistência: " with the error's text, leaving what
  // was written since the last commit pending in the shared transaction. A stop asked
  // through `andamento` rolls back what is not committed. Never throws.
  Resultado ExecutaTela(AndamentoConsistencia &andamento);

  // The export's pass: shows "A Consistência é Obrigatória!" first, makes no
  // normalisations, loads the individualized lines before the quantity-per-patient
  // marking, and shows no message of its own. Errors reach the caller; a stop rolls
  // back what is not committed and raises Cancelado.
  void ExecutaExportacao(AndamentoConsistencia &andamento);

  // The distinct (establishment, competence, procedure, origin) of the lines of
  // `origem` whose procedure has instrument B, C or D in the line's competence. Kept as
  // the individualized list for "ZKI" and as the consolidated list otherwise.
  std::vector<TDuplaGestao> CarregaDuplaGestao(const QByteArray &origem);
  const std::vector<TDuplaGestao> &listaIndividualizada() const { return listaZKI_; }
  const std::vector<TDuplaGestao> &listaConsolidada() const { return listaZOK_; }

  // The SQL of CdsConsiste (one parameter, ORIGEM), for a plain fetch of the same rows.
  static QByteArray SqlConsistencia();

  // A statement of the run, with its parameters (texts, by name); `linhas` when it
  // gives rows, which the run reads to the end.
  struct Comando {
    QByteArray sql;
    std::vector<std::pair<QByteArray, QByteArray>> parametros;
    bool linhas = false;
  };
  // The statements the screen's run sends besides its look-ups and its lines' writes,
  // in its order, for a raw run of the same work.
  static std::vector<Comando> ComandosDaTela(const QByteArray &competenciaAtual);

  // Reads every line of `origem` with its reference rows into CdsConsiste and puts the
  // current row on the first one.
  void AbreConsistencia(const QByteArray &origem);
  const RowSet &CdsConsiste() const { return cds_; }
  int linhaAtual() const { return linha_; }
  // Puts the current row on `linha` (0-based).
  void defineLinha(int linha) { linha_ = linha; }

  void ZeraIndicadores();
  const IndicadoresConsistencia &indicadores() const { return ind_; }

  // Checks the current row as an individualized line and writes its codes when any of
  // them changed. Rows repeated for several conditioned rules of the procedure are one
  // line: the next `linhasDoGrupo()` rows belong to it and are not checked again. A
  // failing write shows its error box and returns normally. During the run's walk the
  // write waits, with the next lines' writes, until a group of them goes at once.
  void Consiste_ZKI();
  // Checks the current row as a consolidated line and writes its codes. During the run's
  // walk the writes wait for its end: a line's UPDATE sets every row of its key, so the
  // key's last line decides what its rows hold, and a key whose rows all hold that
  // already is not written again.
  void Consiste_ZOK();
  // Rows of CdsConsiste, from the current one, that make up its individualized line.
  int linhasDoGrupo() const;

 private:
  struct Colunas;
  struct Memoria;
  struct GravacoesZOK;

  // The stop test of the run under way (the andamento's), for its long engine calls.
  class ParadaDaExecucao {
   public:
    ParadaDaExecucao(Consistencia &c, AndamentoConsistencia &andamento);
    ~ParadaDaExecucao();
    ParadaDaExecucao(const ParadaDaExecucao &) = delete;
    ParadaDaExecucao &operator=(const ParadaDaExecucao &) = delete;

   private:
    Consistencia &c_;
  };
  TestaParada parar_;  // empty outside a run: the calls run at once and are never stopped
  // Runs `chamada` as a long engine call (core/db/chamada_longa.h); a stop raises
  // Cancelado, and the run's start undoes its writes.
  void longa(const QByteArray &descricao, const std::function<void()> &chamada);
  void commit();
  void executa(AndamentoConsistencia &andamento, bool exportacao);
  void excluiAntigas();
  void normaliza();
  void contaLinhas(AndamentoConsistencia &andamento);
  void chavesDaListaIndividualizada();
  void anexaSemBrancosFinais(QByteArray &chave, int linha, int coluna) const;
  void percorre(AndamentoConsistencia &andamento, const QByteArray &origem, bool exportacao);
  void gravaZOK(AndamentoConsistencia &andamento, ComandoEmLote &lote);
  QByteArray chaveZOK(int linha) const;
  void passo(AndamentoConsistencia &andamento);
  QByteArray texto(int coluna) const;
  QByteArray cru(int coluna) const;
  bool presente(int coluna) const;
  static constexpr size_t kCodigosZKI = 10;  // PRD_FLPA .. PRD_ADVQT of the individualized UPDATE
  std::array<QByteArray, kCodigosZKI> codigosZKI(int idade) const;
  void gravaZKI(const std::array<QByteArray, kCodigosZKI> &codigos, bool preencheNacionalidade);
  QSet<QByteArray> linhasSozinhas();
  bool sozinha(int linha) const;
  void mostraFalhaZKI(int linha, const std::exception &e);
  std::unique_ptr<ComandoEmLote> novoLote(bool individualizado);
  // Writes the current line's codes (the values of the origin's UPDATE, in its order).
  void grava(bool individualizado, std::vector<fb::Value> valores);
  QByteArray exigeCartao(const QByteArray &pa9);

  TRUX_Data_Module &dm_;
  QByteArray competenciaAtual_;
  QByteArray versaoKit_;
  QByteArray limite4_;  // competência atual - 4
  QByteArray limite5_;  // competência atual - 5
  std::vector<TDuplaGestao> listaZKI_;
  std::vector<TDuplaGestao> listaZOK_;
  QSet<QByteArray> chavesZOK_;  // uid|cmp|pa of the consolidated list
  QSet<QByteArray> chavesZKI_;  // uid|cmp|first 9 of pa of the individualized list
  QHash<QByteArray, QByteArray> cartaoPorProcedimento_;
  bool cartaoCarregado_ = false;
  RowSet cds_;
  std::unique_ptr<Colunas> col_;
  std::unique_ptr<Memoria> memo_;
  ComandoEmLote *lote_ = nullptr;                // the writes of the walk under way
  std::unique_ptr<GravacoesZOK> gravacoesZok_;   // the consolidated walk's keys, while it runs
  std::unique_ptr<ExcessoQtdPaciente> excesso_;  // the screen's marking, during its individualized walk
  std::vector<bool> sozinhas_;                   // by row: first row of a line its UPDATE reaches alone
  int linha_ = 0;
  int posicao_ = 0;
  int maximo_ = 0;
  IndicadoresConsistencia ind_;
};
