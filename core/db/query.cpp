/*
 * Wraps one SQL text, its prepared statement and an open cursor behind the data module's
 * connection. Every change to the text goes through textChanged, which closes the query, discards
 * the statement and rebuilds the parameter list. open and execSql call prepareIfNeeded, which
 * prepares only when no statement is held and rebinds the parameters on every call. The current
 * row lives in the cursor: next advances it, field and fieldText read from it, and fetchAll drains
 * what remains into a RowSet and closes.
 */
#include "core/db/query.h"

#include <cstring>
#include <stdexcept>

#include "core/db/data_module.h"
#include "core/base/texto.h"

// Registering here and unregistering in the destructor keeps the data module's list of live
// queries exact, so it can call dropCursor and unprepare on each of them.
Query::Query(TRUX_Data_Module &dm, QString name) : dm_(dm), name_(std::move(name)) { dm_.registerQuery(this); }

Query::~Query() {
  // dropCursor rather than close, so beforeClose does not run while the object is being destroyed.
  dropCursor();
  dm_.unregisterQuery(this);
}

void Query::textChanged() {
  close();
  // An empty statement makes the next prepareIfNeeded prepare the new text; the cached column
  // names belong to the old statement and go with it.
  stmt_ = fb::Statement();
  nomesColunas_.clear();
  std::vector<int> positions;
  fb::TraduzParametros(sql(), &paramNames_, &positions);
  // Every parameter starts unset, and prepareIfNeeded leaves unset ones unbound.
  paramValues_.assign(paramNames_.size(), std::nullopt);
}

void Query::clearSql() {
  lines_.clear();
  textChanged();
}

void Query::addSql(const QByteArray &line) {
  lines_.append(line);
  textChanged();
}

void Query::setSql(const QByteArray &text) {
  lines_ = text.split('\n');
  textChanged();
}

void Query::setParam(const QByteArray &name, const fb::Value &v) {
  const QByteArray up = texto::Maiuscula(name);
  // The first parameter whose name matches without regard to case takes the value.
  for (size_t i = 0; i < paramNames_.size(); ++i)
    if (texto::Maiuscula(paramNames_[i]) == up) {
      paramValues_[i] = v;
      return;
    }
  throw std::logic_error(
      QStringLiteral("%1: Parameter %2 not found").arg(name_, texto::paraQString(name)).toStdString());
}

void Query::clearParams() {
  paramNames_.clear();
  paramValues_.clear();
}

// A transaction given through setTransaction wins; without one the data module's shared
// transaction is used.
fb::Transaction &Query::transaction() { return transaction_ ? *transaction_ : dm_.transaction(); }

void Query::prepareIfNeeded() {
  // Prepares only after the text changed or unprepare ran, so a loop that only changes parameters
  // reuses the statement.
  if (!stmt_.isPrepared()) stmt_ = fb::Statement::prepare(dm_.attachment(), transaction(), sql());
  // Clearing and rebinding on each call keeps the bound values equal to paramValues_; names the
  // statement does not report (index -1) are skipped.
  stmt_.clearParameters();
  for (size_t i = 0; i < paramNames_.size(); ++i)
    if (paramValues_[i]) {
      int idx = stmt_.parameterIndex(paramNames_[i]);
      if (idx >= 0) stmt_.setParameter(idx, *paramValues_[i]);
    }
}

void Query::open() {
  // A second open on an open query does nothing; close first to run it again with new parameters.
  if (opened_) return;
  prepareIfNeeded();
  cursor_ = stmt_.open(transaction());
  opened_ = true;
  fetched_ = 0;
  eof_ = false;
  // Loads the first row; on an empty result eof_ turns true with fetched_ still 0, which is what
  // isEmpty reports.
  next();
}

std::uint64_t Query::execSql() {
  // A cursor left open is dropped without running beforeClose.
  dropCursor();
  prepareIfNeeded();
  return stmt_.execute(transaction());
}

void Query::close() {
  if (beforeClose) beforeClose();
  dropCursor();
}

void Query::dropCursor() noexcept {
  // Closing can raise once the owning transaction has ended; the fields below are reset in every
  // case, as noexcept requires.
  try {
    cursor_.close();
  } catch (const fb::Error &) {
    // The transaction that owned the cursor is gone; the object is released below.
  }
  cursor_ = fb::ResultSet();
  eof_ = true;
  opened_ = false;
  fetched_ = 0;
}

void Query::unprepare() noexcept {
  dropCursor();
  stmt_ = fb::Statement();
  nomesColunas_.clear();
}

void Query::next() {
  // Closed or finished queries ignore the call, so extra calls are harmless; at the end the cursor
  // is closed at once and eof_ makes field() return NULL.
  if (!opened_ || eof_) return;
  // The row stays in the cursor's message; field() reads a column from it when asked.
  if (cursor_.fetch()) {
    ++fetched_;
  } else {
    eof_ = true;
    cursor_.close();
  }
}

int Query::fieldIndex(const QByteArray &name) const {
  const auto &cols = stmt_.columns();
  // The cache is rebuilt whenever its size differs from the statement's column count, as after
  // textChanged or unprepare emptied it.
  if (nomesColunas_.size() != cols.size()) {
    nomesColunas_.clear();
    for (const fb::Column &c : cols) nomesColunas_.push_back(texto::Maiuscula(texto::Trim(c.name)));
  }
  // A name asked as the column is named (the usual case) is found without converting it:
  // the first column equal to it is also the first equal to its converted form.
  for (size_t i = 0; i < nomesColunas_.size(); ++i)
    if (nomesColunas_[i] == name) return static_cast<int>(i);
  const QByteArray up = texto::Maiuscula(texto::Trim(name));
  for (size_t i = 0; i < nomesColunas_.size(); ++i)
    if (nomesColunas_[i] == up) return static_cast<int>(i);
  return -1;
}

fb::Value Query::field(const QByteArray &name) const {
  int i = fieldIndex(name);
  if (i < 0)
    throw std::logic_error(
        QStringLiteral("%1: Field '%2' not found").arg(name_, texto::paraQString(name)).toStdString());
  return field(i);
}

fb::Value Query::field(int index) const {
  // Past the end or outside the columns the result is a NULL value rather than an error, unlike
  // field(name).
  if (eof_ || index < 0 || index >= cursor_.columnCount()) return {};
  return cursor_.value(index);
}

void Query::fieldText(int index, QByteArray &out) const {
  fb::Cell k;
  if (eof_ || index < 0 || index >= cursor_.columnCount()) {
    out.resize(0);
  } else if (cursor_.cell(index, k) && k.type != fb::Value::Type::Integer && k.type != fb::Value::Type::Double) {
    out.resize(k.size);
    if (k.size > 0) std::memcpy(out.data(), k.text, static_cast<size_t>(k.size));
  } else {
    out = cursor_.value(index).asText();
  }
}

RowSet Query::fetchAll(const TestaParada &parar) {
  std::vector<QByteArray> names;
  for (const fb::Column &c : stmt_.columns()) names.push_back(c.name);
  RowSet out(std::move(names));
  // Straight from the cursor's message, without a Value per cell.
  if (opened_ && !eof_) {
    // The row that open() or next() already fetched goes in first, so it is not lost.
    out.appendRow(cursor_);
    try {
      while (cursor_.fetch()) {
        ++fetched_;
        out.appendRow(cursor_);
        VerificaParada(parar);
      }
    } catch (...) {
      close();
      throw;
    }
    eof_ = true;
  }
  // Closes in every case; a query that was not open or already at its end yields a set with the
  // column names and no rows.
  close();
  return out;
}
