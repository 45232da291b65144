#pragma once
// A thin RAII layer over Firebird's client interface. Every Firebird error becomes
// fb::Error carrying the server's text, the error codes and the SQLSTATE (never the
// values of parameters). A successful detach/commit/rollback/close/free releases
// the interface, so the wrapper drops its pointer then; on failure or destruction it
// releases it itself. Objects are move-only.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/base/mensagem.h"
#include "core/base/valor.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IService;
}  // namespace Firebird

namespace fb {

class Error : public ErroDeBiblioteca {
 public:
  Error(const QString &text, std::vector<intptr_t> codes, QByteArray sqlState);
  // The server's text, as the database reported it.
  const QString &text() const { return text_; }
  // The first GDS code (0 when the error did not come from Firebird).
  intptr_t code() const { return codes_.empty() ? 0 : codes_.front(); }
  const std::vector<intptr_t> &codes() const { return codes_; }
  bool hasCode(intptr_t c) const;
  const QByteArray &sqlState() const { return sqlState_; }
  // A row lock held by another transaction (lock conflict, update conflict, deadlock).
  bool isLockConflict() const;

 private:
  QString text_;
  std::vector<intptr_t> codes_;
  QByteArray sqlState_;
};

class Attachment {
 public:
  Attachment() = default;
  ~Attachment();
  Attachment(Attachment &&o) noexcept;
  Attachment &operator=(Attachment &&o) noexcept;
  Attachment(const Attachment &) = delete;
  Attachment &operator=(const Attachment &) = delete;

  // Opens `database` (a plain path opens the embedded engine; "host:path" a server),
  // with character set NONE and SQL dialect 3. `cachePages` > 0 asks for a page cache
  // of that many pages when this attachment is the one that opens the database in the
  // embedded engine; a value kept in the database header prevails, and through a
  // server the cache is the server's setting.
  static Attachment attach(const QByteArray &database, const QByteArray &user, const QByteArray &password,
                           int cachePages = 0);
  // Creates an empty dialect-3 database, default character set NONE.
  static Attachment create(const QByteArray &database, const QByteArray &user, const QByteArray &password,
                           int pageSize = 4096);

  bool isOpen() const { return att_ != nullptr; }
  // Asks the server whether the attachment still answers; throws fb::Error otherwise.
  void ping();
  void detach();
  void dropDatabase();
  // Releases the interface without talking to the server (a connection that no longer answers).
  void forceClose() noexcept;
  // The engine's cancel of the operation running on this attachment, callable from
  // another thread while it runs: the operation fails with isc_cancelled. Best effort
  // (nothing running: nothing happens).
  void cancelOperation() noexcept;
  // Forgets a cancel that came when nothing was left to cancel, so that it does not
  // fail the attachment's next call. Only while no operation runs on it.
  void clearCancel() noexcept;
  Firebird::IAttachment *get() const { return att_; }

  // Something that lives as long as the connection beside it: the long calls' worker
  // (chamada_longa.h). The attachment lets go of it when the connection closes (detach,
  // dropDatabase, forceClose), is replaced or destroyed; it ends when its last holder
  // lets it go.
  struct Companheiro {
    virtual ~Companheiro() = default;
  };
  std::shared_ptr<Companheiro> &companheiro() { return companheiro_; }

 private:
  explicit Attachment(Firebird::IAttachment *a) : att_(a) {}
  Firebird::IAttachment *att_ = nullptr;
  std::shared_ptr<Companheiro> companheiro_;
};

// Transaction parameters of the program: read committed, record versions, no wait, write.
struct TransactionOptions {
  bool readCommitted = true;
  bool recVersion = true;
  bool wait = false;
  bool write = true;
};

class Transaction {
 public:
  Transaction() = default;
  ~Transaction();
  Transaction(Transaction &&o) noexcept;
  Transaction &operator=(Transaction &&o) noexcept;
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;

  static Transaction start(Attachment &att, const TransactionOptions &opts = {});
  bool isActive() const { return tra_ != nullptr; }
  void commit();
  void rollback();
  // Lets go of a transaction the engine could not end, without committing it: the engine
  // rolls it back once nothing holds it (at the latest with the connection).
  void abandona() noexcept;
  Firebird::ITransaction *get() const { return tra_; }

 private:
  explicit Transaction(Firebird::ITransaction *t) : tra_(t) {}
  Firebird::ITransaction *tra_ = nullptr;
};

struct Column {
  QByteArray name;   // alias when the statement gives one, else the field name
  QByteArray field;  // the underlying field name
  unsigned type = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned subType = 0;
  unsigned offset = 0;      // of the value in the output message
  unsigned nullOffset = 0;  // of its NULL flag
};

class ResultSet;

// A column of the fetched row read in place, without a Value: its type as value()
// gives it and, for a text, where its bytes lie in the fetched message (valid until
// the next fetch).
struct Cell {
  Value::Type type = Value::Type::Null;
  const char *text = nullptr;
  int size = 0;
  qint64 integer = 0;
  double number = 0;
};

// A prepared statement. SQL uses named parameters (":name"); the names are
// matched without regard to case, one name used twice binds both places, and a
// ":" inside quotes, double quotes or comments is not a parameter.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement &&o) noexcept;
  Statement &operator=(Statement &&o) noexcept;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  static Statement prepare(Attachment &att, Transaction &tra, const QByteArray &sql);

  bool isPrepared() const { return stmt_ != nullptr; }
  // Distinct parameter names in their order of first appearance, as written.
  const std::vector<QByteArray> &parameterNames() const { return names_; }
  int parameterIndex(const QByteArray &name) const;  // -1 when absent
  void setParameter(int index, const Value &v);
  // An absent name is a programming error: std::logic_error.
  void setParameter(const QByteArray &name, const Value &v);
  void clearParameters();

  bool isSelect() const;
  const std::vector<Column> &columns() const { return columns_; }

  // Runs a statement that returns no cursor; the count of rows it changed.
  std::uint64_t execute(Transaction &tra);
  // Opens the cursor of a SELECT.
  ResultSet open(Transaction &tra);
  void free();

 private:
  struct Input;
  struct InputShape;
  std::unique_ptr<Input> buildInput() const;
  Firebird::IStatement *stmt_ = nullptr;
  Firebird::IAttachment *att_ = nullptr;  // not owned; for blobs of the result
  Firebird::IMessageMetadata *outMeta_ = nullptr;
  std::vector<QByteArray> names_;     // distinct names
  std::vector<int> positionToName_;   // index into names_ for each "?" in order
  std::vector<Value> values_;         // one per distinct name
  std::vector<unsigned> textLength_;  // for each "?": the length the statement declares for a text, else 0
  // The layout of the last input message, kept while the next one has the same types and
  // lengths (a loop that changes only values builds it once).
  mutable std::shared_ptr<InputShape> shape_;
  std::vector<Column> columns_;
  std::shared_ptr<const std::vector<Column>> sharedColumns_;  // the same columns, for the cursors
  unsigned type_ = 0;
};

// An open cursor. It keeps what it reads (the output layout and the column list) for
// itself, so it stays valid when its statement is moved or freed before it is closed
// (the cursor itself ends with the statement on the server).
class ResultSet {
 public:
  ResultSet() = default;
  ~ResultSet();
  ResultSet(ResultSet &&o) noexcept;
  ResultSet &operator=(ResultSet &&o) noexcept;
  ResultSet(const ResultSet &) = delete;
  ResultSet &operator=(const ResultSet &) = delete;

  bool isOpen() const { return rs_ != nullptr; }
  // Fetches the next row; false at the end. Row locks of FOR UPDATE WITH LOCK are
  // taken here, so a lock conflict is raised by this call.
  bool fetch();
  int columnCount() const { return static_cast<int>(columns_ ? columns_->size() : 0); }
  Value value(int column) const;
  // The same value read in place. False for the columns whose value has to be built
  // (dates and times, blobs): read those with value().
  bool cell(int column, Cell &out) const;
  void close();

 private:
  friend class Statement;
  Firebird::IResultSet *rs_ = nullptr;
  Firebird::IMessageMetadata *meta_ = nullptr;  // a reference of its own
  Firebird::IAttachment *att_ = nullptr;        // for blobs, not owned
  Firebird::ITransaction *tra_ = nullptr;       // for blobs, not owned
  std::shared_ptr<const std::vector<Column>> columns_;
  std::vector<unsigned char> buffer_;
};

// A connection to a server's service manager ("service_mgr", "localhost:service_mgr"
// or "host:service_mgr"; the plain name reaches the embedded engine's services).
class Service {
 public:
  Service() = default;
  ~Service();
  Service(Service &&o) noexcept;
  Service &operator=(Service &&o) noexcept;
  Service(const Service &) = delete;
  Service &operator=(const Service &) = delete;

  static Service attach(const QByteArray &serviceName, const QByteArray &user, const QByteArray &password);
  bool isOpen() const { return svc_ != nullptr; }
  // Sends a service request (an SPB starting with the action tag).
  void start(const QByteArray &spb);
  // Asks for `items` (isc_info_svc_*), waiting up to `timeoutSeconds`; the raw answer.
  // `entrada`, when given, answers the service's request for its standard input (at most
  // kMaximoEntrada bytes; none: the end of the input).
  static constexpr qsizetype kMaximoEntrada = 32000;
  QByteArray query(const QByteArray &items, int timeoutSeconds = 1, const QByteArray *entrada = nullptr);
  // The server's version text (isc_info_svc_server_version).
  QByteArray serverVersion();
  void detach();
  Firebird::IService *get() const { return svc_; }

 private:
  explicit Service(Firebird::IService *s) : svc_(s) {}
  Firebird::IService *svc_ = nullptr;
};

// Translates ":name" parameters to "?"; exposed for tests.
QByteArray TraduzParametros(const QByteArray &sql, std::vector<QByteArray> *names, std::vector<int> *positions);

// `sql` cut at its ":name" parameters, for a text that writes them anew (an EXECUTE BLOCK
// of its own): `trechos` holds the text before each parameter and, last, the text after
// the last one; `nomes`, each parameter's name as written, in order. A "?" of the text's
// own, even inside a literal, is a std::logic_error.
struct TextoCortado {
  std::vector<QByteArray> trechos;
  std::vector<QByteArray> nomes;
};
TextoCortado CortaNosParametros(const QByteArray &sql);

}  // namespace fb
