#pragma once
// The data module: the one database connection, the one transaction
// (RUX_IBTransaction: read committed, record versions, no wait, write; started by
// the first statement that needs it; committed when the connection closes) and the
// shared scratch queries. Created first, passed by reference to every screen.

#include <QByteArray>
#include <cstdint>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/db/fb.h"
#include "core/db/query.h"

// A grantable option of APLICAC (MODULO, ROTINA, DESCRICAO; FUNCAO is one blank).
struct Aplicacao {
  const char *modulo;
  const char *rotina;
  const char *descricao;
};
extern const Aplicacao kAplicacoes[21];

// True when a folder or database name goes to a server: the part before its first ":"
// is a host ("localhost", "server", "server/3050"), not a path.
bool RotaServidor(const QString &name);

// MON$SHUTDOWN_MODE of the attached database (0: online), read in a transaction of its own.
qint64 ModoDesligamento(fb::Attachment &att);
// The shutdown of the attached database: its mode, and whether it is the one a restore
// holds until its end (single-user maintenance with forced writes off, which the restore
// turns back on as it brings the database online; an administrator's `gfix -shut`
// leaves forced writes as they were).
struct Desligamento {
  qint64 modo = 0;
  bool restauracao = false;
};
Desligamento LeDesligamento(fb::Attachment &att);

class TRUX_Data_Module {
  // Declared before the queries: they register here while they are built and
  // unregister while they are destroyed.
  std::vector<Query *> queries_;

 public:
  TRUX_Data_Module();
  ~TRUX_Data_Module();
  TRUX_Data_Module(const TRUX_Data_Module &) = delete;
  TRUX_Data_Module &operator=(const TRUX_Data_Module &) = delete;

  // Points the connection at folder + "/ZOKMAG.GDB": rolls back pending work, closes
  // the connection, sets the name. "localhost:" (any case) or "host:" route to a server.
  void ApontaBanco(const QString &folder);
  // Tests the open connection (force-closing one that does not answer), then connects.
  // False when connecting failed; ultimoErro() then holds the database's text.
  bool ConectaBanco();
  // The page cache (pages) the connection asks for when it opens the database in the
  // embedded engine. The engine's default of 2048 pages is smaller than the indexes a
  // kit import fills (the postal codes' second index alone takes some 4,000 pages, its
  // keys arriving in no order): with forced writes every row would then wait for one
  // page written back to the disk.
  static constexpr int kPaginasCache = 8192;
  // Commits pending work and closes the connection. False when that failed; ultimoErro()
  // then holds the system's sentence and the database's text. With `eventos`, the commit
  // and the closing run as a long call that lets the window's events through (closing the
  // last connection of the embedded engine writes its cache back to the disk).
  bool DesconectaBanco(const TestaParada &eventos = {});
  // Creates the tables and starting rows of a new database (marker "0103").
  void CriaBanco();

  // The database name as given to the engine.
  const QByteArray &databaseName() const { return databaseName_; }
  void setDatabaseName(const QByteArray &name);
  bool connected() const { return att_.isOpen(); }
  const QString &ultimoErro() const { return ultimoErro_; }
  // After a failed ConectaBanco: the database is there but left aside or half written by
  // a restore or maintenance cut short, shut down by an administrator, or damaged.
  // ultimoErro() then says which and names the kept copy or backup to restore; the
  // program must not go on, nor offer a new one.
  bool bancoIncompleto() const { return bancoIncompleto_; }

  // The connection; raises when not connected.
  fb::Attachment &attachment();
  // RUX_IBTransaction, started when it is not active.
  fb::Transaction &transaction();
  bool inTransaction() const { return tra_.isActive(); }
  // Counts the transactions started so far: a savepoint taken under one number is gone
  // once the number has changed (a commit or a rollback came in between).
  std::uint64_t transacoesIniciadas() const { return transacoesIniciadas_; }
  void commit();
  void rollback();
  // Whether the shared transaction holds writes (rows inserted, changed, deleted or
  // locked) that a rollback would undo: false when no transaction is active. True when
  // the engine could not tell.
  bool transacaoComEscritas();
  // Rolls the shared transaction back; when the engine fails that, the transaction is
  // dropped without being committed (the engine undoes it with the connection), so that
  // no later commit keeps it. Raises the rollback's error.
  void descartaTransacao();

  // Savepoints of the shared transaction (the screens' multi-row saves).
  void savepoint(const QByteArray &name);
  void rollbackToSavepoint(const QByteArray &name);
  void releaseSavepoint(const QByteArray &name);

  // Runs one statement on the shared transaction through a statement of its own.
  std::uint64_t exec(const QByteArray &sql, const std::vector<std::pair<QByteArray, fb::Value>> &params = {});

  // Shared scratch queries.
  Query RUX_IBQuery;
  Query RUX_IBQuery2;
  Query RUX_IBQuery_Consulta;
  Query QryAux;
  Query RUX_IBQuery_Consiste;
  Query QryDetalheZKI;
  Query QryLstZKI;
  Query QryConsultaAux;
  Query QryProfissional;
  Query QryDetalheProfissional;

  // The before-close handler of the shared queries: empties RUX_IBQuery's parameters.
  void RUX_IBQueryBeforeClose();

  // Queries created elsewhere on this connection register here so that they drop
  // their cursors when the transaction ends and their statements when it closes.
  void registerQuery(Query *q);
  void unregisterQuery(Query *q);

  // A query of this connection kept for one SQL text: the first call creates it with
  // that text, later calls return it still prepared. For the checks that run once per
  // line of a long run. The caller binds every parameter before opening it, closes it
  // after reading, and keeps it open across no other call that may use the same text.
  Query &consultaPreparada(const QByteArray &sql);

  // Releases every statement prepared on this connection, cursors included. DDL such
  // as DROP INDEX fails as "object in use" while a statement of the own connection that
  // reads the table stays prepared; the queries prepare again on their next use.
  void LiberaComandos() noexcept { closeAll(); }

 private:
  std::uint64_t transacoesIniciadas_ = 0;
  void endOfTransaction() noexcept;
  void closeAll() noexcept;

  QByteArray databaseName_;
  fb::Attachment att_;
  fb::Transaction tra_;
  QString ultimoErro_;
  bool bancoIncompleto_ = false;
  bool ready_ = false;
  // Last member: destroyed first, while queries_ is still there to unregister from.
  std::map<QByteArray, std::unique_ptr<Query>> preparadas_;
};
