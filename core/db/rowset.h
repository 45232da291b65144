#pragma once
// In-memory copy of a query result (the client datasets of the screens and of the
// consistency run). Rows are packed one after another in byte blocks, doubling from a
// few kilobytes up to a fixed size (a row larger than a block gets one of its own), so
// that the set grows without copying what it holds: 100,000 production lines of about
// 90 columns take about 90 megabytes.

#include <QAbstractTableModel>
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "core/db/fb.h"

class RowSet {
 public:
  RowSet() = default;
  explicit RowSet(std::vector<QByteArray> columnNames);

  // Reads every remaining row of `rs` (columns named as `stmt` names them).
  static RowSet fetchAll(const fb::Statement &stmt, fb::ResultSet &rs);

  int columnCount() const { return static_cast<int>(names_.size()); }
  int rowCount() const { return static_cast<int>(order_.size()); }
  const QByteArray &columnName(int c) const { return names_[static_cast<size_t>(c)]; }
  // Index of the column named `name` without regard to case, -1 when absent.
  int columnIndex(const QByteArray &name) const;

  fb::Value value(int row, int column) const;
  // Whether the two rows hold the same value in the column: the same type and the same
  // bytes (NULL equals NULL). Reads in place.
  bool sameValue(int rowA, int rowB, int column) const;
  // The bytes of a text cell, read in place (valid while the set is unchanged); false,
  // and nothing set, for any other cell.
  bool textView(int row, int column, QByteArrayView *text) const;
  fb::Value value(int row, const QByteArray &column) const;  // throws when the column is absent
  void appendRow(const std::vector<fb::Value> &values);
  // Appends the cursor's current row, read in place from the fetched message.
  void appendRow(const fb::ResultSet &rs);
  void setValue(int row, int column, const fb::Value &v);
  void removeRow(int row);
  void clear();
  // Gives back the room the last block holds beyond its rows (a small set kept for long).
  void shrinkToFit();

  // Stable sort of the rows by one column (texts as bytes, numbers as numbers, NULL first).
  void sortBy(int column, bool ascending);

  std::size_t memoryBytes() const;

 private:
  std::vector<fb::Value> rowValues(int row) const;
  void storeRow(std::size_t physical, const std::vector<fb::Value> &values);
  // Room for a row of `bytes` bytes; records where it starts for `physical`.
  char *reserveRow(std::size_t physical, std::size_t bytes);
  const char *rowData(std::uint32_t physical) const;
  // The stored cell (its tag and bytes) of a visible row.
  QByteArrayView cell(int row, int column) const;

  std::vector<QByteArray> names_;
  bool namesNormal_ = true;                // every name is trimmed and in upper case already
  std::vector<std::vector<char>> blocks_;  // each filled up to limit_ (or one larger row)
  std::size_t limit_ = 0;                  // size of the last block
  std::vector<std::uint64_t> rowStart_;    // physical row -> block << 32 | offset in the block
  std::vector<std::uint32_t> order_;       // visible row -> physical row
  std::vector<fb::Cell> cells_;            // the cells of the cursor row being appended
  std::vector<fb::Value> scratch_;         // those of them that need a Value
};

// A read-only grid model over a RowSet: one column per RowSet column (or the
// subset given), texts converted from Windows-1252 at this edge.
class RowSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RowSetModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
  // The model does not own the row set; call reset() after changing it.
  void setRowSet(const RowSet *rows, std::vector<int> columns = {}, QStringList titles = {});
  void reset();
  const RowSet *rowSet() const { return rows_; }
  int sourceColumn(int viewColumn) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

 private:
  const RowSet *rows_ = nullptr;
  std::vector<int> columns_;
  QStringList titles_;
};
