#pragma once
// A query component bound to the data module's connection and one transaction
// (the shared one unless another is given). It keeps the form the screens use:
// close, clear the SQL text, add it line by line with named parameters, set the
// parameters, open (or execute), walk the rows, close. The statement stays
// prepared while the SQL text does not change, so a loop that only changes
// parameters prepares once.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/hora_de_eventos.h"
#include "core/db/fb.h"
#include "core/db/rowset.h"

class TRUX_Data_Module;

class Query {
 public:
  Query(TRUX_Data_Module &dm, QString name);
  ~Query();
  Query(const Query &) = delete;
  Query &operator=(const Query &) = delete;

  const QString &objectName() const { return name_; }

  // SQL text. Changing it closes the query and rebuilds the parameter list from
  // the named parameters of the new text (all unset, i.e. NULL).
  void clearSql();
  void addSql(const QByteArray &line);
  void setSql(const QByteArray &text);
  QByteArray sql() const { return lines_.join("\n"); }

  // Parameters by name, without regard to case. Setting an unknown name raises.
  void setParam(const QByteArray &name, const fb::Value &v);
  int paramCount() const { return static_cast<int>(paramNames_.size()); }
  const std::vector<QByteArray> &paramNames() const { return paramNames_; }
  // Empties the parameter list (the data module's before-close handler does this).
  void clearParams();

  // Opens a SELECT and fetches its first row.
  void open();
  // Runs a statement without a cursor; returns the rows it changed.
  std::uint64_t execSql();
  void close();

  bool isOpen() const { return opened_; }
  bool eof() const { return eof_; }
  bool isEmpty() const { return eof_ && fetched_ == 0; }
  void next();
  // Rows fetched so far.
  int recNo() const { return fetched_; }

  int fieldIndex(const QByteArray &name) const;  // -1 when absent
  // The current row's value; raises when the column is absent; NULL when at end.
  fb::Value field(const QByteArray &name) const;
  fb::Value field(int index) const;
  // The same column's text (field(index).asText(), empty where that is null) written into
  // `out`, whose buffer is reused: a walk that keeps one buffer per column allocates nothing.
  void fieldText(int index, QByteArray &out) const;
  QByteArray text(const QByteArray &name) const { return field(name).asText(); }
  const std::vector<fb::Column> &columns() const { return stmt_.columns(); }

  // Reads every remaining row (from the current one on) into a row set and closes. A
  // stop asked through `parar` (VerificaParada at every row) closes and raises Cancelado.
  RowSet fetchAll(const TestaParada &parar = {});

  // Runs before every close (the data module's RUX_IBQueryBeforeClose).
  std::function<void()> beforeClose;

  // Uses `tra` instead of the shared transaction (nullptr: the shared one again).
  void setTransaction(fb::Transaction *tra) { transaction_ = tra; }

  // Called by the data module when the transaction ends or the connection closes.
  void dropCursor() noexcept;
  void unprepare() noexcept;

 private:
  void prepareIfNeeded();
  void textChanged();
  fb::Transaction &transaction();

  TRUX_Data_Module &dm_;
  QString name_;
  QList<QByteArray> lines_;
  std::vector<QByteArray> paramNames_;
  std::vector<std::optional<fb::Value>> paramValues_;
  fb::Statement stmt_;
  // The prepared statement's column names trimmed and in upper case, as fieldIndex
  // compares them; filled at its first use after each prepare.
  mutable std::vector<QByteArray> nomesColunas_;
  fb::ResultSet cursor_;  // its message holds the current row
  bool eof_ = true;
  bool opened_ = false;
  int fetched_ = 0;
  fb::Transaction *transaction_ = nullptr;
};
