/*
 * Holds one attachment (att_) and one shared transaction (tra_) for the whole program.
 * transaction() starts that transaction when first needed, and commit, rollback and
 * descartaTransacao end it, each first making every registered query drop its cursor through
 * endOfTransaction. closeAll unprepares those queries before the connection is closed or replaced.
 * ApontaBanco only turns a folder into a database name. ConectaBanco attaches to that name, sorts
 * a failure into a DefeitoBanco and leaves the message in ultimoErro_. DesconectaBanco commits and
 * detaches as a long call that a stop cannot cut short.
 */
#include "core/db/data_module.h"

#include <firebird/Interface.h>
#include <iberror.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "core/base/configuracao.h"
#include "core/base/ini_file.h"
#include "core/base/texto.h"
#include "core/db/backup_restore.h"
#include "core/db/chamada_longa.h"

namespace {
constexpr const char *kArquivoBanco = "ZOKMAG.GDB";
}  // namespace

// "localhost:/x", "server:/x", "server/3050:/x" route to a server; a plain path
// (also "C:" style names do not occur on Linux) opens the embedded engine.
bool RotaServidor(const QString &name) {
  // Example: "server/3050:/x" has its colon at 11, host "server/3050" has one slash at 6, and 0 <
  // 6 < 10, so the result is true. ":x" or a name with no colon gives false, and "host/:x" (empty
  // port) gives false.
  qsizetype colon = name.indexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  // A host, or a host and its port after one "/".
  const QString host = name.left(colon);
  const qsizetype slash = host.indexOf(QLatin1Char('/'));
  return slash < 0 || (slash > 0 && slash < host.size() - 1 && host.indexOf(QLatin1Char('/'), slash + 1) < 0);
}

// Each of the ten queries gets the same hook, so whichever query closes, it is RUX_IBQuery's
// parameters that are cleared. ready_ is set only after all hooks are in place.
TRUX_Data_Module::TRUX_Data_Module()
    : RUX_IBQuery(*this, "RUX_IBQuery"), RUX_IBQuery2(*this, "RUX_IBQuery2"),
      RUX_IBQuery_Consulta(*this, "RUX_IBQuery_Consulta"), QryAux(*this, "QryAux"),
      RUX_IBQuery_Consiste(*this, "RUX_IBQuery_Consiste"), QryDetalheZKI(*this, "QryDetalheZKI"),
      QryLstZKI(*this, "QryLstZKI"), QryConsultaAux(*this, "QryConsultaAux"), QryProfissional(*this, "QryProfissional"),
      QryDetalheProfissional(*this, "QryDetalheProfissional") {
  for (Query *q : {&RUX_IBQuery, &RUX_IBQuery2, &RUX_IBQuery_Consulta, &QryAux, &RUX_IBQuery_Consiste, &QryDetalheZKI,
                   &QryLstZKI, &QryConsultaAux, &QryProfissional, &QryDetalheProfissional})
    q->beforeClose = [this] { RUX_IBQueryBeforeClose(); };
  ready_ = true;
}

// ready_ goes false first and the queries are unprepared before the commit. A commit error is
// swallowed, and the attachment is force-closed in every case.
TRUX_Data_Module::~TRUX_Data_Module() {
  ready_ = false;
  closeAll();
  if (tra_.isActive()) {
    try {
      tra_.commit();
    } catch (const fb::Error &) {
      // Destruction cannot report; DesconectaBanco is the reporting path.
    }
  }
  att_.forceClose();
}

void TRUX_Data_Module::RUX_IBQueryBeforeClose() { RUX_IBQuery.clearParams(); }

void TRUX_Data_Module::registerQuery(Query *q) { queries_.push_back(q); }

void TRUX_Data_Module::unregisterQuery(Query *q) { std::erase(queries_, q); }

// One Query per distinct SQL text, created and given its text on the first request, then reused.
// Because it is held by unique_ptr, the returned reference stays valid as more entries are added.
Query &TRUX_Data_Module::consultaPreparada(const QByteArray &sql) {
  std::unique_ptr<Query> &q = preparadas_[sql];
  if (!q) {
    q = std::make_unique<Query>(*this, QStringLiteral("consultaPreparada"));
    q->setSql(sql);
  }
  return *q;
}

// Called before every end of tra_, so no query keeps a cursor of a finished transaction. It is
// noexcept because it also runs on failure paths.
void TRUX_Data_Module::endOfTransaction() noexcept {
  for (Query *q : queries_) q->dropCursor();
}

void TRUX_Data_Module::closeAll() noexcept {
  for (Query *q : queries_) q->unprepare();
}

void TRUX_Data_Module::setDatabaseName(const QByteArray &name) { databaseName_ = name; }

// Pending work is rolled back, not committed, and the connection is closed, but nothing is
// attached here. Trailing separators are stripped while keeping one character, so "/" stays "/".
// Example: "LOCALHOST:/dados/" becomes "localhost:/dados/ZOKMAG.GDB", where mid(10) skips the ten
// characters of "localhost:".
void TRUX_Data_Module::ApontaBanco(const QString &folder) {
  if (tra_.isActive()) {
    endOfTransaction();
    try {
      tra_.rollback();
    } catch (const fb::Error &) {
      // A connection that no longer answers: its transaction is released with it.
      tra_ = fb::Transaction();
    }
  }
  closeAll();
  att_.forceClose();
  QString f = folder;
  while (f.size() > 1 && (f.endsWith('/') || f.endsWith('\\'))) f.chop(1);
  QString name;
  if (f.startsWith(QStringLiteral("localhost:"), Qt::CaseInsensitive)) {
    name = QStringLiteral("localhost:") + f.mid(10) + "/" + kArquivoBanco;
  } else if (RotaServidor(f)) {
    name = f + "/" + kArquivoBanco;
  } else {
    name = ArquivoSemCaixa(f.isEmpty() ? QStringLiteral("/") : f, kArquivoBanco);
  }
  databaseName_ = QFile::encodeName(name);
}

// A live attachment answers ping and is kept. A dead one is dropped together with its transaction
// and queries before a fresh attach is tried.
bool TRUX_Data_Module::ConectaBanco() {
  if (att_.isOpen()) {
    try {
      att_.ping();
      return true;
    } catch (const fb::Error &) {
      endOfTransaction();
      closeAll();
      tra_ = fb::Transaction();
      att_.forceClose();
    }
  }
  bancoIncompleto_ = false;
  try {
    fb::Attachment att =
        fb::Attachment::attach(databaseName_, configuracao::UsuarioBanco(), configuracao::SenhaBanco(), kPaginasCache);
    // A restore cut short leaves the database shut down, with the administrator still
    // let in: it would look like a database with missing rows.
    if (const Desligamento d = LeDesligamento(att); d.modo != 0) {
      att.detach();
      bancoIncompleto_ = true;
      ultimoErro_ =
          DescreveBancoIncompleto(databaseName_, d.restauracao ? DefeitoBanco::Interrompido : DefeitoBanco::Desligado);
      return false;
    }
    att_ = std::move(att);
    ultimoErro_.clear();
    return true;
  } catch (const fb::Error &e) {
    ultimoErro_ = e.text();
    // The checks run in order: a database set aside by an interrupted restore wins over a shutdown
    // code, which wins over the damage codes. Any other error leaves bancoIncompleto_ false.
    std::optional<DefeitoBanco> defeito;
    if (BancoDeixadoDeLado(databaseName_))
      defeito = DefeitoBanco::Interrompido;
    else if (e.hasCode(isc_shutdown))  // a full shutdown lets no one in
      defeito = DefeitoBanco::Desligado;
    else if (e.hasCode(isc_bad_db_format) || e.hasCode(isc_db_corrupt) || e.hasCode(isc_badpage) ||
             e.hasCode(isc_page_type_err) || e.hasCode(isc_bad_checksum) || e.hasCode(isc_bug_check) ||
             e.hasCode(isc_no_crypt_plugin))  // a database of the program is never encrypted
      defeito = DefeitoBanco::Danificado;
    if (defeito) {
      bancoIncompleto_ = true;
      // The engine's own words say which pages; for the other two ours say it all.
      ultimoErro_ =
          DescreveBancoIncompleto(databaseName_, *defeito, *defeito == DefeitoBanco::Danificado ? e.text() : QString());
    }
    return false;
  }
}

// Uses a read-only transaction of its own. Example: mode 2 with forced writes 0 gives restauracao
// true, while a null forced-writes value reads as 1 and gives false. No row gives modo -1, which
// is nonzero, so ConectaBanco treats that database as shut down.
Desligamento LeDesligamento(fb::Attachment &att) {
  fb::TransactionOptions leitura;
  leitura.write = false;
  fb::Transaction tra = fb::Transaction::start(att, leitura);
  fb::Statement st = fb::Statement::prepare(att, tra, "SELECT MON$SHUTDOWN_MODE, MON$FORCED_WRITES FROM MON$DATABASE");
  fb::ResultSet rs = st.open(tra);
  Desligamento d;
  if (rs.fetch()) {
    d.modo = rs.value(0).asIntegerOr(0);
    constexpr qint64 kMonoUsuario = 2;
    d.restauracao = d.modo == kMonoUsuario && rs.value(1).asIntegerOr(1) == 0;
  } else {
    d.modo = -1;
  }
  rs.close();
  st.free();
  tra.commit();
  return d;
}

qint64 ModoDesligamento(fb::Attachment &att) { return LeDesligamento(att).modo; }

// closeAll runs before the call so no prepared query outlives the detach. The commit and detach
// are passed to ChamadaAteOFim so a stop request cannot cut them short.
bool TRUX_Data_Module::DesconectaBanco(const TestaParada &eventos) {
  try {
    closeAll();
    if (att_.isOpen()) {
      ChamadaAteOFim(att_, eventos, "DESCONECTA", [this] {
        if (tra_.isActive()) tra_.commit();
        att_.detach();
      });
    }
    ultimoErro_.clear();
    return true;
  } catch (const fb::Error &e) {
    ultimoErro_ =
        QString::fromUtf8("Não foi possível gravar o trabalho pendente ao fechar o banco de dados:\r") + e.text();
    return false;
  }
}

fb::Attachment &TRUX_Data_Module::attachment() {
  if (!att_.isOpen()) throw std::logic_error("Banco de dados não conectado");
  return att_;
}

// Starts tra_ lazily on the open attachment, throwing if there is none. transacoesIniciadas_
// counts each start.
fb::Transaction &TRUX_Data_Module::transaction() {
  if (!tra_.isActive()) {
    tra_ = fb::Transaction::start(attachment());
    ++transacoesIniciadas_;
  }
  return tra_;
}

// With no active transaction, commit and rollback do nothing.
void TRUX_Data_Module::commit() {
  if (!tra_.isActive()) return;
  endOfTransaction();
  tra_.commit();
}

void TRUX_Data_Module::rollback() {
  if (!tra_.isActive()) return;
  endOfTransaction();
  tra_.rollback();
}

// First reads tra_'s own number, then sums its record counts from the monitoring tables. A sum of
// 0 gives false. No row, a null sum (COALESCE to 1) or any engine error gives true.
bool TRUX_Data_Module::transacaoComEscritas() {
  if (!tra_.isActive()) return false;
  try {
    fb::Statement id = fb::Statement::prepare(att_, tra_, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    fb::ResultSet rs = id.open(tra_);
    if (!rs.fetch()) return true;
    const qint64 numero = rs.value(0).asInteger();
    rs.close();
    id.free();
    // The monitoring tables are read in a transaction of their own: their snapshot lives
    // as long as the transaction that reads them.
    fb::TransactionOptions leitura;
    leitura.write = false;
    fb::Transaction mon = fb::Transaction::start(att_, leitura);
    fb::Statement st = fb::Statement::prepare(
        att_, mon,
        "SELECT COALESCE(SUM(R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES + "
        "R.MON$RECORD_LOCKS), 1) FROM MON$TRANSACTIONS T JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$STAT_ID "
        "WHERE T.MON$TRANSACTION_ID = :ID");
    st.setParameter("ID", fb::Value(numero));
    fb::ResultSet linhas = st.open(mon);
    const bool escritas = !linhas.fetch() || linhas.value(0).asIntegerOr(1) != 0;
    linhas.close();
    st.free();
    mon.commit();
    return escritas;
  } catch (const fb::Error &) {
    return true;  // kept as if written: the caller then keeps it
  }
}

// If the rollback fails, the transaction is abandoned and the error still rethrown, so tra_ is
// left inactive either way.
void TRUX_Data_Module::descartaTransacao() {
  if (!tra_.isActive()) return;
  endOfTransaction();
  try {
    tra_.rollback();
  } catch (const fb::Error &) {
    tra_.abandona();
    throw;
  }
}

// The name is pasted into the statement text and runs on the shared transaction through exec.
void TRUX_Data_Module::savepoint(const QByteArray &name) { exec("SAVEPOINT " + name); }

void TRUX_Data_Module::rollbackToSavepoint(const QByteArray &name) { exec("ROLLBACK TO SAVEPOINT " + name); }

void TRUX_Data_Module::releaseSavepoint(const QByteArray &name) { exec("RELEASE SAVEPOINT " + name); }

// Prepares the statement anew on each call and binds the parameters by name. It returns what
// execute returns and starts tra_ if none is active.
std::uint64_t TRUX_Data_Module::exec(const QByteArray &sql,
                                     const std::vector<std::pair<QByteArray, fb::Value>> &params) {
  fb::Statement st = fb::Statement::prepare(attachment(), transaction(), sql);
  for (const auto &[name, v] : params) st.setParameter(name, v);
  return st.execute(transaction());
}
