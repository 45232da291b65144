/*
 * Wraps the Firebird object interface in move-only owners of its handles (connection, transaction,
 * prepared statement, cursor, service manager), each call raising fb::Error when the engine
 * reports a failure. A scoped Status carries every call's status vector; its raise() turns a
 * failure into Error with the engine's text, its gds codes and its SQLSTATE. The order of use is:
 * attach or create an Attachment, start a Transaction on it, prepare a Statement with both, then
 * execute it or open a ResultSet. Statements take ":name" parameters, which TraduzParametros turns
 * into "?" markers, and build the input message from the bound values at each run. A ResultSet
 * keeps raw pointers to the connection and transaction for reading blobs, so both must outlive it.
 */
#include "core/db/fb.h"

#include <QHash>

#include <firebird/Interface.h>
#include <ibase.h>
#include <iberror.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/texto.h"

using namespace Firebird;

namespace fb {
namespace {

// Fetched once, on first use; the function-local static is initialised only once, even across
// threads.
IMaster *master() {
  static IMaster *m = fb_get_master_interface();
  return m;
}

// A status object that is disposed of when it leaves scope.
class Status {
 public:
  // Each Status owns a fresh IStatus and disposes of it at scope end. CheckStatusWrapper records
  // errors instead of throwing, so a check() must follow the calls it guards.
  Status() : raw_(master()->getStatus()), wrap_(raw_) {}
  ~Status() { raw_->dispose(); }
  Status(const Status &) = delete;
  Status &operator=(const Status &) = delete;
  // The unary & overload lets calls pass `&st` where the interface expects the status wrapper.
  CheckStatusWrapper *operator&() { return &wrap_; }  // NOLINT(google-runtime-operator)
  bool failed() const { return (wrap_.getState() & IStatus::STATE_ERRORS) != 0; }
  [[noreturn]] void raise() {
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, &wrap_);
    std::vector<intptr_t> codes;
    const intptr_t *v = wrap_.getErrors();
    // Each entry is a tag and one value, except isc_arg_cstring (tag, length, pointer). For
    // {isc_arg_gds, isc_lock_conflict, isc_arg_string, text, isc_arg_end} v steps 2 and then 2,
    // and codes ends up holding only isc_lock_conflict, which Error::hasCode can find later.
    while (v && *v != isc_arg_end) {
      if (v[0] == isc_arg_gds) codes.push_back(v[1]);
      v += (v[0] == isc_arg_cstring) ? 3 : 2;
    }
    // Zeroed to six bytes for the five SQLSTATE characters and their terminator; only the five go
    // into the Error.
    char state[6] = {0};
    fb_sqlstate(state, wrap_.getErrors());
    QByteArray raw(buf);
    throw Error(texto::paraQString(texto::Trim(raw)), std::move(codes), QByteArray(state, 5));
  }
  void check() {
    if (failed()) raise();
  }

 private:
  IStatus *raw_;
  CheckStatusWrapper wrap_;
};

// Builds the database parameter block: user, password, connection character set NONE and dialect
// 3, plus the page size and default character set on creation. With cachePages 8192 it adds the
// configuration text "DefaultDbCachePages = 8192"; 0 leaves it out.
QByteArray dpb(const QByteArray &user, const QByteArray &password, int pageSize, bool create, int cachePages = 0) {
  Status st;
  IXpbBuilder *b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  st.check();
  b->insertString(&st, isc_dpb_user_name, user.constData());
  b->insertString(&st, isc_dpb_password, password.constData());
  b->insertString(&st, isc_dpb_lc_ctype, "NONE");
  b->insertInt(&st, isc_dpb_sql_dialect, 3);
  if (create) {
    b->insertInt(&st, isc_dpb_page_size, pageSize);
    b->insertString(&st, isc_dpb_set_db_charset, "NONE");
  }
  // The engine's per-database setting, for this opening only (isc_dpb_num_buffers is
  // not honoured by a shared cache).
  if (cachePages > 0)
    b->insertString(&st, isc_dpb_config, ("DefaultDbCachePages = " + QByteArray::number(cachePages)).constData());
  // The inserts are checked together; the builder is disposed of before raising so that it is not
  // lost.
  if (st.failed()) {
    b->dispose();
    st.raise();
  }
  // Copied out before dispose(), since the buffer belongs to the builder.
  QByteArray out(reinterpret_cast<const char *>(b->getBuffer(&st)), static_cast<int>(b->getBufferLength(&st)));
  b->dispose();
  st.check();
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------- Error

Error::Error(const QString &text, std::vector<intptr_t> codes, QByteArray sqlState)
    : ErroDeBiblioteca(QString::fromUtf8("Erro no banco de dados:"), text), text_(text), codes_(std::move(codes)),
      sqlState_(std::move(sqlState)) {}

// A linear scan over the gds codes that Status::raise collected.
bool Error::hasCode(intptr_t c) const {
  for (intptr_t x : codes_)
    if (x == c) return true;
  return false;
}

bool Error::isLockConflict() const {
  // Three codes count as a lock conflict here: lock conflict, update conflict and deadlock.
  return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

// ---------------------------------------------------------------------------- Attachment

Attachment::~Attachment() { forceClose(); }

// The source is left with a null handle, so its destructor's forceClose() does nothing.
Attachment::Attachment(Attachment &&o) noexcept
    : att_(std::exchange(o.att_, nullptr)), companheiro_(std::move(o.companheiro_)) {}

Attachment &Attachment::operator=(Attachment &&o) noexcept {
  if (this != &o) {
    // Whatever connection this object held is closed before it takes the other one.
    forceClose();
    att_ = std::exchange(o.att_, nullptr);
    companheiro_ = std::move(o.companheiro_);
  }
  return *this;
}

Attachment Attachment::attach(const QByteArray &database, const QByteArray &user, const QByteArray &password,
                              int cachePages) {
  // Page size 0 and create false: only the connection's own settings go into the block.
  QByteArray p = dpb(user, password, 0, false, cachePages);
  Status st;
  IProvider *prov = master()->getDispatcher();
  IAttachment *a = prov->attachDatabase(&st, database.constData(), static_cast<unsigned>(p.size()),
                                        reinterpret_cast<const unsigned char *>(p.constData()));
  // The provider is released before the check, so a failure does not keep it.
  prov->release();
  st.check();
  return Attachment(a);
}

Attachment Attachment::create(const QByteArray &database, const QByteArray &user, const QByteArray &password,
                              int pageSize) {
  // On creation the block also carries the page size and the database's character set.
  QByteArray p = dpb(user, password, pageSize, true);
  Status st;
  IProvider *prov = master()->getDispatcher();
  IAttachment *a = prov->createDatabase(&st, database.constData(), static_cast<unsigned>(p.size()),
                                        reinterpret_cast<const unsigned char *>(p.constData()));
  prov->release();
  st.check();
  return Attachment(a);
}

void Attachment::ping() {
  // Without a handle this is a program error, not an engine one; otherwise a round trip to the
  // engine that raises when the connection no longer answers.
  if (!att_) throw std::logic_error("Banco de dados não conectado");
  Status st;
  att_->ping(&st);
  st.check();
}

void Attachment::detach() {
  if (!att_) return;
  Status st;
  att_->detach(&st);
  st.check();
  // Cleared only after a successful detach: when detach raises, the handle stays, and the
  // destructor's forceClose() tries again.
  att_ = nullptr;
  companheiro_.reset();
}

void Attachment::dropDatabase() {
  if (!att_) return;
  Status st;
  att_->dropDatabase(&st);
  st.check();
  // As with detach, a failed drop leaves the connection held.
  att_ = nullptr;
  companheiro_.reset();
}

void Attachment::forceClose() noexcept {
  // Never raises: when detach fails, release() drops the local interface without detaching.
  companheiro_.reset();
  if (!att_) return;
  Status st;
  att_->detach(&st);
  if (st.failed()) att_->release();
  att_ = nullptr;
}

void Attachment::cancelOperation() noexcept {
  if (!att_) return;
  Status st;
  // fb_cancel_raise makes the operation running on this connection end with an error in its own
  // call.
  att_->cancelOperation(&st, fb_cancel_raise);  // a failure leaves the operation to end by itself
}

void Attachment::clearCancel() noexcept {
  if (!att_) return;
  // Disabling drops a cancel still pending; enabling then lets the next ones through.
  Status st;
  att_->cancelOperation(&st, fb_cancel_disable);
  // A separate Status, so that the enable runs on a clean status even when the disable failed;
  // both results are ignored.
  Status st2;
  att_->cancelOperation(&st2, fb_cancel_enable);
}

// ---------------------------------------------------------------------------- Transaction

Transaction::~Transaction() {
  // A transaction still held at destruction is rolled back, not committed; when that fails, the
  // interface is only released.
  if (!tra_) return;
  Status st;
  tra_->rollback(&st);
  if (st.failed()) tra_->release();
  tra_ = nullptr;
}

Transaction::Transaction(Transaction &&o) noexcept : tra_(std::exchange(o.tra_, nullptr)) {}

Transaction &Transaction::operator=(Transaction &&o) noexcept {
  if (this != &o) {
    // The old transaction moves into `dead`, whose destructor rolls it back at scope end, after
    // this object has taken the new handle.
    Transaction dead(std::move(*this));
    tra_ = std::exchange(o.tra_, nullptr);
  }
  return *this;
}

Transaction Transaction::start(Attachment &att, const TransactionOptions &opts) {
  // Builds the transaction parameter block: write or read, then read committed with or without
  // record versions, or else concurrency, then wait or no wait. Options write, read committed,
  // record versions and no wait give the tags write, read_committed, rec_version and nowait.
  Status st;
  IXpbBuilder *b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
  st.check();
  b->insertTag(&st, opts.write ? isc_tpb_write : isc_tpb_read);
  if (opts.readCommitted) {
    b->insertTag(&st, isc_tpb_read_committed);
    b->insertTag(&st, opts.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
  } else {
    b->insertTag(&st, isc_tpb_concurrency);
  }
  b->insertTag(&st, opts.wait ? isc_tpb_wait : isc_tpb_nowait);
  if (st.failed()) {
    b->dispose();
    st.raise();
  }
  // The buffer belongs to the builder, so the builder is disposed of only after the start call has
  // read it.
  ITransaction *t = att.get()->startTransaction(&st, b->getBufferLength(&st), b->getBuffer(&st));
  b->dispose();
  st.check();
  return Transaction(t);
}

void Transaction::commit() {
  if (!tra_) return;
  Status st;
  tra_->commit(&st);
  // A failed commit raises with the handle still set, so the transaction stays active for a
  // rollback, or for the destructor to roll it back.
  st.check();
  tra_ = nullptr;
}

void Transaction::rollback() {
  if (!tra_) return;
  Status st;
  tra_->rollback(&st);
  // A failed rollback keeps the handle as well; abandona() can then drop it.
  st.check();
  tra_ = nullptr;
}

void Transaction::abandona() noexcept {
  if (!tra_) return;
  // Releases the local interface with neither commit nor rollback; the work stays uncommitted, for
  // the engine to undo with the connection.
  tra_->release();
  tra_ = nullptr;
}

// ---------------------------------------------------------------------------- parameters

QByteArray TraduzParametros(const QByteArray &sql, std::vector<QByteArray> *names, std::vector<int> *positions) {
  QByteArray out;
  out.reserve(sql.size());
  names->clear();
  positions->clear();
  QHash<QByteArray, int> indicePorNome;
  const qsizetype n = sql.size();
  auto identChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      qsizetype j = i + 1;
      while (j < n) {
        // A doubled quote inside the text is an escaped quote and does not end it; an unclosed
        // quote runs to the end, where mid() takes what is left.
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out += sql.mid(i, j - i + 1);
      i = j;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // A line comment is copied up to and including its newline, or to the end of the text.
      qsizetype j = sql.indexOf('\n', i);
      if (j < 0) j = n - 1;
      out += sql.mid(i, j - i + 1);
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      qsizetype j = sql.indexOf("*/", i + 2);
      j = j < 0 ? n - 1 : j + 1;
      out += sql.mid(i, j - i + 1);
      i = j;
    } else if (c == ':' && i + 1 < n && identChar(sql[i + 1])) {
      qsizetype j = i + 1;
      while (j < n && identChar(sql[j])) ++j;
      QByteArray name = sql.mid(i + 1, j - i - 1);
      // A block of many rows names thousands of parameters: each is found by its
      // capitals in a table, not by a walk through the names before it.
      const QByteArray chave = texto::Maiuscula(name);
      auto it = indicePorNome.constFind(chave);
      if (it == indicePorNome.constEnd()) {
        it = indicePorNome.insert(chave, static_cast<int>(names->size()));
        names->push_back(name);
      }
      positions->push_back(*it);
      out += '?';
      // The loop's ++i then lands on the first character after the name.
      i = j - 1;
    } else {
      out += c;
    }
  }
  return out;
}

TextoCortado CortaNosParametros(const QByteArray &sql) {
  // Splits the translated text at each "?" into pieces, with the parameter name for each gap, so
  // there is always one more piece than names. Example: "A = :x AND B = :y" gives pieces {"A = ",
  // " AND B = ", ""} and names {"x", "y"}. More "?" marks than translated parameters raise
  // logic_error.
  std::vector<QByteArray> nomes;
  std::vector<int> posicoes;
  const QByteArray traduzido = TraduzParametros(sql, &nomes, &posicoes);
  TextoCortado t;
  QByteArray trecho;
  for (const char c : traduzido) {
    if (c != '?') {
      trecho += c;
      continue;
    }
    if (t.nomes.size() >= posicoes.size()) throw std::logic_error("Comando com \"?\" próprio: " + sql.toStdString());
    t.trechos.push_back(std::exchange(trecho, {}));
    t.nomes.push_back(nomes[static_cast<size_t>(posicoes[t.nomes.size()])]);
  }
  t.trechos.push_back(trecho);
  return t;
}

// ---------------------------------------------------------------------------- Statement

struct Statement::InputShape {
  // Encodes each marker: 1 integer, 2 double, text as (room << 2) | 3. For a marker declared with
  // length 10, a 5-byte text gives room 10 (43), and an 11-byte text gives room 16 (67).
  std::vector<unsigned> signature;  // for each "?": its type and length
  IMessageMetadata *meta = nullptr;
  std::vector<unsigned> offsets, nullOffsets;
  unsigned length = 0;
  ~InputShape() {
    if (meta) meta->release();
  }
};

struct Statement::Input {
  // Holds the shape, so the metadata stays alive while the call uses the buffer, even if shape_ is
  // replaced meanwhile.
  std::shared_ptr<InputShape> shape;
  IMessageMetadata *meta = nullptr;  // the shape's
  std::vector<unsigned char> buffer;
};

Statement::~Statement() {
  if (outMeta_) outMeta_->release();
  if (stmt_) {
    Status st;
    stmt_->free(&st);
    // When free() fails, only the local interface is released.
    if (st.failed()) stmt_->release();
  }
}

Statement::Statement(Statement &&o) noexcept
    : stmt_(std::exchange(o.stmt_, nullptr)), att_(o.att_), outMeta_(std::exchange(o.outMeta_, nullptr)),
      names_(std::move(o.names_)), positionToName_(std::move(o.positionToName_)), values_(std::move(o.values_)),
      textLength_(std::move(o.textLength_)), shape_(std::move(o.shape_)), columns_(std::move(o.columns_)),
      sharedColumns_(std::move(o.sharedColumns_)), type_(o.type_) {}

Statement &Statement::operator=(Statement &&o) noexcept {
  if (this != &o) {
    // The old statement, cursor metadata and all, is freed through `dead`'s destructor.
    Statement dead(std::move(*this));
    stmt_ = std::exchange(o.stmt_, nullptr);
    att_ = o.att_;
    outMeta_ = std::exchange(o.outMeta_, nullptr);
    names_ = std::move(o.names_);
    positionToName_ = std::move(o.positionToName_);
    values_ = std::move(o.values_);
    textLength_ = std::move(o.textLength_);
    shape_ = std::move(o.shape_);
    columns_ = std::move(o.columns_);
    sharedColumns_ = std::move(o.sharedColumns_);
    type_ = o.type_;
  }
  return *this;
}

Statement Statement::prepare(Attachment &att, Transaction &tra, const QByteArray &sql) {
  // Translates the names, sets every value to Null and prepares on the given transaction with
  // metadata fetched at once. It notes the declared length of each CHAR or VARCHAR input marker (0
  // for the others), which buildInput uses to size texts, and reads the output columns. "& ~1u"
  // strips the nullable bit from the type.
  Statement s;
  QByteArray translated = TraduzParametros(sql, &s.names_, &s.positionToName_);
  s.values_.assign(s.names_.size(), Value());
  Status st;
  s.stmt_ = att.get()->prepare(&st, tra.get(), static_cast<unsigned>(translated.size()), translated.constData(),
                               SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
  st.check();
  s.att_ = att.get();
  s.type_ = s.stmt_->getType(&st);
  st.check();
  {
    IMessageMetadata *in = s.stmt_->getInputMetadata(&st);
    st.check();
    const unsigned n = in->getCount(&st);
    s.textLength_.assign(n, 0);
    // The loop stops at the first failure; the check comes after release() so that the metadata is
    // freed either way.
    for (unsigned i = 0; i < n && !st.failed(); ++i) {
      const unsigned t = in->getType(&st, i) & ~1u;
      if (t == SQL_TEXT || t == SQL_VARYING) s.textLength_[i] = in->getLength(&st, i);
    }
    in->release();
    st.check();
  }
  s.outMeta_ = s.stmt_->getOutputMetadata(&st);
  st.check();
  const unsigned count = s.outMeta_->getCount(&st);
  st.check();
  for (unsigned i = 0; i < count; ++i) {
    Column c;
    c.name = s.outMeta_->getAlias(&st, i);
    c.field = s.outMeta_->getField(&st, i);
    // A column without an alias takes its field name.
    if (c.name.isEmpty()) c.name = c.field;
    c.type = s.outMeta_->getType(&st, i) & ~1u;
    c.length = s.outMeta_->getLength(&st, i);
    c.scale = s.outMeta_->getScale(&st, i);
    c.subType = static_cast<unsigned>(s.outMeta_->getSubType(&st, i));
    c.offset = s.outMeta_->getOffset(&st, i);
    c.nullOffset = s.outMeta_->getNullOffset(&st, i);
    st.check();
    s.columns_.push_back(c);
  }
  // ResultSets share this copy, so the column list outlives a moved or destroyed Statement.
  s.sharedColumns_ = std::make_shared<const std::vector<Column>>(s.columns_);
  return s;
}

int Statement::parameterIndex(const QByteArray &name) const {
  // A linear search regardless of case; -1 when the name is not among the statement's parameters.
  const QByteArray up = texto::Maiuscula(name);
  for (size_t k = 0; k < names_.size(); ++k)
    if (texto::Maiuscula(names_[k]) == up) return static_cast<int>(k);
  return -1;
}

// at() raises std::out_of_range for an index outside the parameters.
void Statement::setParameter(int index, const Value &v) { values_.at(static_cast<size_t>(index)) = v; }

void Statement::setParameter(const QByteArray &name, const Value &v) {
  int i = parameterIndex(name);
  if (i < 0) throw std::logic_error("Parâmetro não encontrado: " + name.toStdString());
  values_[static_cast<size_t>(i)] = v;
}

// Every value goes back to Null; the number of parameters stays.
void Statement::clearParameters() { values_.assign(names_.size(), Value()); }

bool Statement::isSelect() const {
  return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

std::unique_ptr<Statement::Input> Statement::buildInput() const {
  auto in = std::make_unique<Input>();
  const unsigned n = static_cast<unsigned>(positionToName_.size());
  // Texts go as VARCHAR of the length the statement declares for them when they fit in
  // it, else of their own length (rounded up, so that near lengths share a layout); the
  // engine converts them to the parameter's type.
  std::vector<unsigned> signature(n);
  for (unsigned i = 0; i < n; ++i) {
    // Values are reached through positionToName_, since one name may stand at several markers.
    const Value &v = values_[static_cast<size_t>(positionToName_[i])];
    switch (v.type()) {
      case Value::Type::Integer: signature[i] = 1; break;
      case Value::Type::Double: signature[i] = 2; break;
      case Value::Type::Text:
      case Value::Type::Null: {
        // At least 1, so no VARCHAR of length 0 is declared.
        const auto len = static_cast<unsigned>(std::max<qsizetype>(1, v.asText().size()));
        const unsigned declared = i < textLength_.size() ? textLength_[i] : 0;
        // Examples: declared 10 with 4 bytes gives 10; 13 bytes gives (13 + 7) / 8 * 8 = 16.
        const unsigned room = len <= declared ? declared : (len + 7) / 8 * 8;
        signature[i] = room << 2 | 3;
        break;
      }
    }
  }
  // The metadata is rebuilt only when some marker's kind or room changed; repeated runs with the
  // same kinds reuse its layout and offsets.
  if (!shape_ || shape_->signature != signature) {
    auto shape = std::make_shared<InputShape>();
    Status st;
    IMetadataBuilder *b = master()->getMetadataBuilder(&st, n);
    st.check();
    for (unsigned i = 0; i < n; ++i) {
      switch (signature[i] & 3) {
        case 1:
          // The + 1 marks the field nullable, so the message has a null indicator for it.
          b->setType(&st, i, SQL_INT64 + 1);
          b->setLength(&st, i, sizeof(ISC_INT64));
          b->setScale(&st, i, 0);
          break;
        case 2:
          b->setType(&st, i, SQL_DOUBLE + 1);
          b->setLength(&st, i, sizeof(double));
          break;
        default:
          b->setType(&st, i, SQL_VARYING + 1);
          b->setLength(&st, i, signature[i] >> 2);
          b->setCharSet(&st, i, 0);  // character set NONE
          break;
      }
    }
    // The builder is released before the check covering both calls.
    shape->meta = b->getMetadata(&st);
    b->release();
    st.check();
    shape->length = shape->meta->getMessageLength(&st);
    shape->offsets.resize(n);
    shape->nullOffsets.resize(n);
    for (unsigned i = 0; i < n; ++i) {
      shape->offsets[i] = shape->meta->getOffset(&st, i);
      shape->nullOffsets[i] = shape->meta->getNullOffset(&st, i);
    }
    st.check();
    shape->signature = std::move(signature);
    shape_ = std::move(shape);
  }
  in->shape = shape_;
  in->meta = shape_->meta;
  // Zero-filled, so the unused tail of each VARCHAR is zeros.
  in->buffer.assign(shape_->length, 0);
  unsigned char *base = in->buffer.data();
  for (unsigned i = 0; i < n; ++i) {
    const Value &v = values_[static_cast<size_t>(positionToName_[i])];
    const unsigned off = shape_->offsets[i];
    // Every field gets its indicator: -1 for Null, 0 otherwise.
    const short nulo = v.isNull() ? -1 : 0;
    std::memcpy(base + shape_->nullOffsets[i], &nulo, sizeof nulo);
    switch (v.type()) {
      case Value::Type::Integer: {
        ISC_INT64 x = v.asInteger();
        std::memcpy(base + off, &x, sizeof x);
        break;
      }
      case Value::Type::Double: {
        double x = v.asDouble();
        std::memcpy(base + off, &x, sizeof x);
        break;
      }
      case Value::Type::Text: {
        const QByteArray t = v.asText();
        // A VARCHAR in the message is a 2-byte length followed by the bytes, which fit because the
        // room is at least the text's size.
        auto len = static_cast<unsigned short>(t.size());
        std::memcpy(base + off, &len, sizeof len);
        std::memcpy(base + off + sizeof len, t.constData(), static_cast<size_t>(t.size()));
        break;
      }
      case Value::Type::Null: break;
    }
  }
  return in;
}

std::uint64_t Statement::execute(Transaction &tra) {
  // The output message is passed only when the statement returns columns; its values are not kept.
  // Returns the engine's count of affected rows.
  auto in = buildInput();
  Status st;
  std::vector<unsigned char> out;
  IMessageMetadata *outMeta = nullptr;
  if (!columns_.empty()) {
    out.assign(outMeta_->getMessageLength(&st), 0);
    st.check();
    outMeta = outMeta_;
  }
  stmt_->execute(&st, tra.get(), in->meta, in->buffer.data(), outMeta, out.empty() ? nullptr : out.data());
  st.check();
  std::uint64_t n = stmt_->getAffectedRecords(&st);
  st.check();
  return n;
}

ResultSet Statement::open(Transaction &tra) {
  auto in = buildInput();
  Status st;
  ResultSet r;
  // Flags 0 open a forward-only cursor over the bound input.
  r.rs_ = stmt_->openCursor(&st, tra.get(), in->meta, in->buffer.data(), outMeta_, 0);
  st.check();
  // The ResultSet takes its own reference, released by its destructor, so the Statement's metadata
  // may be freed first.
  outMeta_->addRef();
  r.meta_ = outMeta_;
  r.att_ = att_;
  r.tra_ = tra.get();
  r.columns_ = sharedColumns_;
  r.buffer_.assign(outMeta_->getMessageLength(&st), 0);
  st.check();
  return r;
}

void Statement::free() {
  // The metadata goes first; a failed free() raises with stmt_ still set, so the destructor tries
  // again.
  if (outMeta_) {
    outMeta_->release();
    outMeta_ = nullptr;
  }
  if (!stmt_) return;
  Status st;
  stmt_->free(&st);
  st.check();
  stmt_ = nullptr;
}

// ---------------------------------------------------------------------------- ResultSet

ResultSet::~ResultSet() {
  // The cursor is closed, or its interface only released when closing fails; then the reference
  // taken in open() is dropped.
  if (rs_) {
    Status st;
    rs_->close(&st);
    if (st.failed()) rs_->release();
  }
  if (meta_) meta_->release();
}

ResultSet::ResultSet(ResultSet &&o) noexcept
    : rs_(std::exchange(o.rs_, nullptr)), meta_(std::exchange(o.meta_, nullptr)), att_(o.att_), tra_(o.tra_),
      columns_(std::move(o.columns_)), buffer_(std::move(o.buffer_)) {}

ResultSet &ResultSet::operator=(ResultSet &&o) noexcept {
  if (this != &o) {
    ResultSet dead(std::move(*this));
    rs_ = std::exchange(o.rs_, nullptr);
    meta_ = std::exchange(o.meta_, nullptr);
    att_ = o.att_;
    tra_ = o.tra_;
    columns_ = std::move(o.columns_);
    buffer_ = std::move(o.buffer_);
  }
  return *this;
}

bool ResultSet::fetch() {
  // False without a cursor or past the last row. Each fetch overwrites buffer_, so text pointers
  // handed out by cell() last only until the next fetch.
  if (!rs_) return false;
  Status st;
  int r = rs_->fetchNext(&st, buffer_.data());
  st.check();
  return r == IStatus::RESULT_OK;
}

bool ResultSet::cell(int column, Cell &out) const {
  // Fills `out` without copying: text points into the row buffer. CHAR text keeps its declared
  // length, pad included. Returns false for date, time, timestamp and blob, which only value()
  // converts.
  if (!columns_ || column < 0 || static_cast<size_t>(column) >= columns_->size())
    throw std::logic_error("Coluna inexistente no cursor: " + std::to_string(column));
  const Column &c = (*columns_)[static_cast<size_t>(column)];
  const unsigned char *base = buffer_.data();
  short nulo;
  std::memcpy(&nulo, base + c.nullOffset, sizeof nulo);
  out.type = Value::Type::Null;
  if (nulo) return true;
  const unsigned char *p = base + c.offset;
  auto scaled = [&](qint64 raw) {
    if (c.scale == 0) {
      out.type = Value::Type::Integer;
      out.integer = raw;
      return true;
    }
    double d = static_cast<double>(raw);
    // Scaled numbers become doubles: raw 12345 with scale -2 is divided by 10 twice, giving
    // 123.45.
    for (int k = 0; k < -c.scale; ++k) d /= 10.0;
    out.type = Value::Type::Double;
    out.number = d;
    return true;
  };
  switch (c.type) {
    case SQL_TEXT:
      out.type = Value::Type::Text;
      out.text = reinterpret_cast<const char *>(p);
      out.size = static_cast<int>(c.length);
      return true;
    case SQL_VARYING: {
      unsigned short len;
      std::memcpy(&len, p, sizeof len);
      out.type = Value::Type::Text;
      out.text = reinterpret_cast<const char *>(p + 2);
      out.size = len;
      return true;
    }
    case SQL_SHORT: {
      short x;
      std::memcpy(&x, p, sizeof x);
      return scaled(x);
    }
    case SQL_LONG: {
      ISC_LONG x;
      std::memcpy(&x, p, sizeof x);
      return scaled(x);
    }
    case SQL_INT64: {
      ISC_INT64 x;
      std::memcpy(&x, p, sizeof x);
      return scaled(x);
    }
    case SQL_FLOAT: {
      float x;
      std::memcpy(&x, p, sizeof x);
      out.type = Value::Type::Double;
      out.number = static_cast<double>(x);
      return true;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double x;
      std::memcpy(&x, p, sizeof x);
      out.type = Value::Type::Double;
      out.number = x;
      return true;
    }
    case SQL_BOOLEAN:
      out.type = Value::Type::Integer;
      // A boolean reads as the integer 1 or 0.
      out.integer = *p != 0;
      return true;
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_BLOB: return false;
    default: return true;  // a type the program does not read: NULL
  }
}

Value ResultSet::value(int column) const {
  // Text, numbers and Null come straight from cell(); the other types are converted below.
  Cell k;
  if (cell(column, k)) {
    switch (k.type) {
      case Value::Type::Text: return Value(QByteArray(k.text, k.size));
      case Value::Type::Integer: return Value(k.integer);
      case Value::Type::Double: return Value(k.number);
      case Value::Type::Null: return Value::null();
    }
  }
  const Column &c = (*columns_)[static_cast<size_t>(column)];
  const unsigned char *p = buffer_.data() + c.offset;
  switch (c.type) {
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME: {
      IUtil *u = master()->getUtilInterface();
      unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, f = 0;
      // The part a type lacks is left at zero: a DATE reads "yyyy-mm-dd 00:00:00", a TIME
      // "0000-00-00 hh:mm:ss". A timestamp stores its date first, then its time; fractions of a
      // second are dropped.
      ISC_DATE date = 0;
      ISC_TIME time = 0;
      if (c.type == SQL_TYPE_DATE) {
        std::memcpy(&date, p, sizeof date);
      } else if (c.type == SQL_TYPE_TIME) {
        std::memcpy(&time, p, sizeof time);
      } else {
        std::memcpy(&date, p, sizeof date);
        std::memcpy(&time, p + sizeof date, sizeof time);
      }
      if (c.type != SQL_TYPE_TIME) u->decodeDate(date, &y, &mo, &d);
      if (c.type != SQL_TYPE_DATE) u->decodeTime(time, &h, &mi, &s, &f);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", y, mo, d, h, mi, s);
      return Value(QByteArray(buf));
    }
    case SQL_BLOB: {
      ISC_QUAD id;
      std::memcpy(&id, p, sizeof id);
      Status st;
      IBlob *blob = nullptr;
      IAttachment *att = att_;
      // Without a connection a blob reads as an empty text.
      if (!att) return Value(QByteArray());
      blob = att->openBlob(&st, tra_, &id, 0, nullptr);
      st.check();
      QByteArray data;
      char chunk[8192];
      for (;;) {
        unsigned got = 0;
        int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (st.failed()) {
          blob->release();
          st.raise();
        }
        // RESULT_SEGMENT is a segment only partly read into the chunk; both results are appended,
        // and anything else ends the read.
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
          data.append(chunk, static_cast<int>(got));
        else
          break;
      }
      blob->close(&st);
      if (st.failed()) {
        blob->release();
        st.raise();
      }
      return Value(data);
    }
    default: return Value();
  }
}

void ResultSet::close() {
  // As with the other handles, the cursor is cleared only when closing succeeded.
  if (!rs_) return;
  Status st;
  rs_->close(&st);
  st.check();
  rs_ = nullptr;
}

// ---------------------------------------------------------------------------- Service

Service::~Service() {
  // A failed detach only releases the local interface.
  if (!svc_) return;
  Status st;
  svc_->detach(&st);
  if (st.failed()) svc_->release();
}

Service::Service(Service &&o) noexcept : svc_(std::exchange(o.svc_, nullptr)) {}

Service &Service::operator=(Service &&o) noexcept {
  if (this != &o) {
    // The service manager held before is detached through `dead`'s destructor.
    Service dead(std::move(*this));
    svc_ = std::exchange(o.svc_, nullptr);
  }
  return *this;
}

Service Service::attach(const QByteArray &serviceName, const QByteArray &user, const QByteArray &password) {
  Status st;
  // The attach block carries only the user and the password.
  IXpbBuilder *b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
  st.check();
  b->insertString(&st, isc_spb_user_name, user.constData());
  b->insertString(&st, isc_spb_password, password.constData());
  if (st.failed()) {
    b->dispose();
    st.raise();
  }
  IProvider *prov = master()->getDispatcher();
  // The provider and the builder are released after the call that reads the builder's buffer; the
  // check then covers them all.
  IService *s = prov->attachServiceManager(&st, serviceName.constData(), b->getBufferLength(&st), b->getBuffer(&st));
  prov->release();
  b->dispose();
  st.check();
  return Service(s);
}

void Service::start(const QByteArray &spb) {
  // The start block goes as it is; building it is left to the caller.
  Status st;
  svc_->start(&st, static_cast<unsigned>(spb.size()), reinterpret_cast<const unsigned char *>(spb.constData()));
  st.check();
}

QByteArray Service::query(const QByteArray &items, int timeoutSeconds, const QByteArray *entrada) {
  // isc_info_svc_timeout: the tag, a 2-byte length (4), then the seconds, little-endian;
  // the input goes as isc_info_svc_line: the tag, a 2-byte length, the bytes.
  QByteArray send;
  // 30 seconds become the bytes tag, 4, 0, 30, 0, 0, 0.
  if (timeoutSeconds > 0) {
    const auto t = static_cast<unsigned>(timeoutSeconds);
    send.append(static_cast<char>(isc_info_svc_timeout));
    send.append(static_cast<char>(4));
    send.append(static_cast<char>(0));
    for (int k = 0; k < 4; ++k) send.append(static_cast<char>((t >> (8 * k)) & 0xFF));
  }
  if (entrada) {
    // Longer input raises logic_error; the length goes in two little-endian bytes.
    if (entrada->size() > kMaximoEntrada) throw std::logic_error("Entrada longa demais para o serviço");
    const auto n = static_cast<unsigned>(entrada->size());
    send.append(static_cast<char>(isc_info_svc_line));
    send.append(static_cast<char>(n & 0xFF));
    send.append(static_cast<char>((n >> 8) & 0xFF));
    send.append(*entrada);
  }
  // The answer is the whole 65000-byte buffer, zeros after the engine's items included; callers
  // parse it from the start.
  QByteArray answer(65000, '\0');
  Status st;
  svc_->query(&st, static_cast<unsigned>(send.size()), reinterpret_cast<const unsigned char *>(send.constData()),
              static_cast<unsigned>(items.size()), reinterpret_cast<const unsigned char *>(items.constData()),
              static_cast<unsigned>(answer.size()), reinterpret_cast<unsigned char *>(answer.data()));
  st.check();
  return answer;
}

QByteArray Service::serverVersion() {
  const char item = isc_info_svc_server_version;
  QByteArray a = query(QByteArray(&item, 1), 0);
  // The answer starts with the item's tag, then a 2-byte little-endian length, then the text: a[1]
  // = 12 and a[2] = 0 give 12 bytes from index 3. Any other first byte gives an empty result.
  if (a.isEmpty() || static_cast<unsigned char>(a[0]) != isc_info_svc_server_version) return {};
  const auto len = static_cast<int>(static_cast<unsigned char>(a[1]) | (static_cast<unsigned char>(a[2]) << 8));
  return a.mid(3, len);
}

void Service::detach() {
  if (!svc_) return;
  Status st;
  svc_->detach(&st);
  // A failed detach raises with svc_ still set, leaving it for the destructor.
  st.check();
  svc_ = nullptr;
}

}  // namespace fb
