#pragma once
// The reference-table kit import: replaces the contents of ten reference tables with
// the records of the month's kit of DBF files in one folder. The screen TFImp_RUX
// drives it and shows its progress; the logic here opens no window but the message
// boxes of core/mensagem.h.
//
// Transactions: the run commits what was pending when it starts, then loads the
// tables in groups, committing the shared transaction after each group. Any error
// (database, damaged file, fatal DBF fault, cancel) rolls back the shared transaction
// and is rethrown: the groups committed before stay loaded, the current one is undone,
// so no table is ever left emptied or half-loaded. Every step opens its file before it
// empties its table. Kit file names are found without regard to case.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/db/fb.h"

class TRUX_Data_Module;
struct TDbfArquivo;
class InsercaoEmLote;
class ComandoEmLote;

// What the run reports while it works. The screen shows it on its labels and gauges;
// every method has a do-nothing default.
class AcompanhaImportacao {
 public:
  virtual ~AcompanhaImportacao() = default;
  // The overall gauge: its maximum (the records of six of the files).
  virtual void iniciaTotal(qint64 maximo) { (void)maximo; }
  // A table step begins: its title (Tabela_Label).
  virtual void iniciaTabela(const QString &titulo) { (void)titulo; }
  // Its file is open: the file gauge's maximum.
  virtual void iniciaArquivo(qint32 registros) { (void)registros; }
  // One record read: both gauges advance by one.
  virtual void registroLido() {}
  // The key of the row being inserted (CNES_Label).
  virtual void chave(const QByteArray &chave) { (void)chave; }
  // The kit version (the code-table row of table 55), for the main window's status
  // panel, once the group that stored it has been committed.
  virtual void versaoKit(const QByteArray &descricao) { (void)descricao; }
  // The points where the run lets pending window messages through.
  virtual void processaMensagens() {}
  // Between those points, at least every kIntervaloEventosMs (core/base/hora_de_eventos.h):
  // the same, so that a stop request is seen at once.
  virtual void intervaloDeEventos() {}
  // Asked before every record; true ends the run with Cancelado.
  virtual bool cancelado() { return false; }
  // The overall gauge goes to its maximum.
  virtual void concluiTotal() {}
};

// An index the import drops before it loads its table and builds again after it.
struct IndiceDaCarga {
  const char *tabela, *indice, *cria;
};
// The index of `tabela`, or nullptr when the table keeps its indexes through the load.
const IndiceDaCarga *IndiceDaCargaDe(const char *tabela);

class ImportaKit {
 public:
  // The working competence when S_CTR has no row.
  static constexpr const char *kNaoInformado = "nao informado";

  ImportaKit(TRUX_Data_Module &dm, AcompanhaImportacao &acompanha);
  ~ImportaKit();
  ImportaKit(const ImportaKit &) = delete;
  ImportaKit &operator=(const ImportaKit &) = delete;

  // S_CTR.CTR_MVM read with "SELECT * FROM S_CTR" on RUX_IBQuery, or kNaoInformado.
  static QByteArray LeCompetenciaTrabalho(TRUX_Data_Module &dm);
  void defineCompetencia(const QByteArray &competencia) { competencia_ = competencia; }
  const QByteArray &competencia() const { return competencia_; }

  // The checks before the run: a valid working competence (six digits, month 01-12)
  // and the files every step needs. Shows the error box of the first that fails and
  // returns false; nothing is changed.
  bool VerificaPreCondicoes(const QString &pasta);

  // The run itself, after the checks: every step and commit (the screen then shows
  // "Importação Concluida!"). Errors are rethrown after the rollback described above.
  void ExecutaImportacao(const QString &pasta);

  // The sum of the record counts of the six main files (the overall gauge's maximum).
  qint64 Ler_total_de_linhas_geral(const QString &pasta);

  // One table step each: open the file, empty the table (dropping its index where it
  // has one), insert the records, create the index again, close the file.
  void Importa_PA(const QString &pasta);
  void Importa_CDN(const QString &pasta);
  void Importa_PACID(const QString &pasta);
  void Importa_PACBO(const QString &pasta);
  void Importa_CADMUN(const QString &pasta);
  void Importa_CID(const QString &pasta);
  void Importa_PAPA(const QString &pasta);
  void Importa_PASRV(const QString &pasta);
  void Importa_PAREGR(const QString &pasta);
  void Importa_CEP(const QString &pasta);

  // The path of a kit file in `pasta`, its name matched without regard to case.
  static QString ArquivoKit(const QString &pasta, const QString &nome);

 private:
  std::optional<QByteArray> versaoPendente_;  // kit version read, not yet committed
  struct Passo;
  void executaPasso(const QString &pasta, const Passo &passo);
  // Between the points the steps name, pending messages go through at least every
  // kIntervaloEventosMs, and a stop request then ends the run.
  void atendeEventos();
  // The stop test of the long engine calls (core/db/chamada_longa.h): the same events and
  // stop request as atendeEventos.
  TestaParada testaParada();
  // One statement and the shared transaction's commit, as long calls.
  void executaLongo(const QByteArray &sql);
  void commit();

  // Values in the order of the step's columns; `chave` goes to CNES_Label.
  void inclui(std::vector<fb::Value> &&valores, const QByteArray &chave);
  void Inclui_Procedimento(std::vector<fb::Value> &&valores);
  void Inclui_CDN(const QByteArray &tb, const QByteArray &it, const QByteArray &dscr);
  void Inclui_PACID(const QByteArray &pa, const QByteArray &cid, const QByteArray &cmp);
  void Inclui_PACBO(const QByteArray &pa, const QByteArray &cbo, const QByteArray &cmp);
  void Inclui_CADMUN(const QByteArray &coduf, const QByteArray &codmunic, const QByteArray &nome,
                     const QByteArray &condic, const QByteArray &dthabil);
  void Inclui_CID(std::vector<fb::Value> &&valores);
  void Inclui_PAPA(const QByteArray &cmp, const QByteArray &trat, const QByteArray &princ, const QByteArray &secun,
                   const QByteArray &qtmax);
  void Inclui_PASRV(const QByteArray &cmp, const QByteArray &pa, const QByteArray &srv, const QByteArray &csf);
  void Inclui_PAREGR(const QByteArray &cmp, const QByteArray &pa, const QByteArray &regra);
  void Inclui_CEP(const QByteArray &cep, const QByteArray &municipio);

  TRUX_Data_Module &dm_;
  AcompanhaImportacao &ac_;
  QByteArray competencia_ = kNaoInformado;
  QByteArray competenciaMaisNova_;  // newest PA_CMP of the procedure file
  InsercaoEmLote *lote_ = nullptr;  // the current step's inserts
};

// Inserts rows into one table many per round trip (ComandoEmLote). Constant columns
// are SQL literals of the program. Prepared on the shared transaction; liberar() frees
// the statements (before DDL on the table).
class InsercaoEmLote {
 public:
  struct Constante {
    QByteArray coluna;
    QByteArray literal;
  };
  InsercaoEmLote(TRUX_Data_Module &dm, const QByteArray &tabela, const std::vector<QByteArray> &colunas,
                 const std::vector<Constante> &constantes = {});
  ~InsercaoEmLote();
  InsercaoEmLote(const InsercaoEmLote &) = delete;
  InsercaoEmLote &operator=(const InsercaoEmLote &) = delete;

  // One row, values in the order of the columns (missing ones are empty texts).
  void adiciona(std::vector<fb::Value> &&valores);
  // Inserts the rows still waiting.
  void descarrega();
  // Inserts the rows still waiting and frees the statements.
  void liberar();
  int linhasPorBloco() const;
  // The run's stop test for the blocks (ComandoEmLote::parar).
  void defineParada(TestaParada parar);

 private:
  size_t colunas_;
  std::unique_ptr<ComandoEmLote> comando_;
};
