#include "core/db/rowset.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/base/texto.h"

namespace {
enum Tag : char { kNull = 0, kText = 1, kInt = 2, kDouble = 3 };
}

RowSet::RowSet(std::vector<QByteArray> columnNames) : names_(std::move(columnNames)) {}

RowSet RowSet::fetchAll(const fb::Statement &stmt, fb::ResultSet &rs) {
  std::vector<QByteArray> names;
  for (const fb::Column &c : stmt.columns()) names.push_back(c.name);
  RowSet out(std::move(names));
  std::vector<fb::Value> row(out.names_.size());
  while (rs.fetch()) {
    for (int c = 0; c < out.columnCount(); ++c) row[static_cast<size_t>(c)] = rs.value(c);
    out.appendRow(row);
  }
  return out;
}

int RowSet::columnIndex(const QByteArray &name) const {
  const QByteArray up = texto::Maiuscula(texto::Trim(name));
  for (size_t i = 0; i < names_.size(); ++i)
    if (texto::Maiuscula(texto::Trim(names_[i])) == up) return static_cast<int>(i);
  return -1;
}

void RowSet::storeRow(std::size_t physical, const std::vector<fb::Value> &values) {
  const size_t n = names_.size();
  const size_t start = arena_.size();
  rowStart_[physical] = start;
  arena_.resize(start + (n + 1) * sizeof(std::uint32_t));
  std::vector<std::uint32_t> offs(n + 1);
  for (size_t c = 0; c < n; ++c) {
    offs[c] = static_cast<std::uint32_t>(arena_.size() - start);
    const fb::Value &v = c < values.size() ? values[c] : fb::Value();
    switch (v.type()) {
      case fb::Value::Type::Null: arena_.push_back(kNull); break;
      case fb::Value::Type::Text: {
        arena_.push_back(kText);
        const QByteArray t = v.asText();
        arena_.insert(arena_.end(), t.constData(), t.constData() + t.size());
        break;
      }
      case fb::Value::Type::Integer: {
        arena_.push_back(kInt);
        qint64 x = v.asInteger();
        const char *p = reinterpret_cast<const char *>(&x);
        arena_.insert(arena_.end(), p, p + sizeof x);
        break;
      }
      case fb::Value::Type::Double: {
        arena_.push_back(kDouble);
        double x = v.asDouble();
        const char *p = reinterpret_cast<const char *>(&x);
        arena_.insert(arena_.end(), p, p + sizeof x);
        break;
      }
    }
  }
  offs[n] = static_cast<std::uint32_t>(arena_.size() - start);
  std::memcpy(arena_.data() + start, offs.data(), offs.size() * sizeof(std::uint32_t));
}

void RowSet::appendRow(const std::vector<fb::Value> &values) {
  rowStart_.push_back(0);
  storeRow(rowStart_.size() - 1, values);
  order_.push_back(static_cast<std::uint32_t>(rowStart_.size() - 1));
}

fb::Value RowSet::value(int row, int column) const {
  const std::uint64_t start = rowStart_[order_.at(static_cast<size_t>(row))];
  const size_t c = static_cast<size_t>(column);
  if (c >= names_.size()) throw std::out_of_range("RowSet column");
  std::uint32_t a, b;
  std::memcpy(&a, arena_.data() + start + c * sizeof a, sizeof a);
  std::memcpy(&b, arena_.data() + start + (c + 1) * sizeof b, sizeof b);
  const char *p = arena_.data() + start + a;
  switch (p[0]) {
    case kText: return fb::Value(QByteArray(p + 1, static_cast<int>(b - a - 1)));
    case kInt: {
      qint64 x;
      std::memcpy(&x, p + 1, sizeof x);
      return fb::Value(x);
    }
    case kDouble: {
      double x;
      std::memcpy(&x, p + 1, sizeof x);
      return fb::Value(x);
    }
    default: return fb::Value();
  }
}

fb::Value RowSet::value(int row, const QByteArray &column) const {
  int c = columnIndex(column);
  if (c < 0) throw std::out_of_range(("Campo não encontrado: " + column).toStdString());
  return value(row, c);
}

std::vector<fb::Value> RowSet::rowValues(int row) const {
  std::vector<fb::Value> v(names_.size());
  for (int c = 0; c < columnCount(); ++c) v[static_cast<size_t>(c)] = value(row, c);
  return v;
}

void RowSet::setValue(int row, int column, const fb::Value &v) {
  std::vector<fb::Value> vals = rowValues(row);
  vals.at(static_cast<size_t>(column)) = v;
  storeRow(order_.at(static_cast<size_t>(row)), vals);
}

void RowSet::removeRow(int row) { order_.erase(order_.begin() + row); }

void RowSet::clear() {
  arena_.clear();
  rowStart_.clear();
  order_.clear();
}

void RowSet::sortBy(int column, bool ascending) {
  std::vector<fb::Value> keys(rowStart_.size());
  for (int r = 0; r < rowCount(); ++r) keys[order_[static_cast<size_t>(r)]] = value(r, column);
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    const fb::Value &a = keys[x];
    const fb::Value &b = keys[y];
    if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
    if (a.type() == fb::Value::Type::Text || b.type() == fb::Value::Type::Text) return a.asText() < b.asText();
    return a.asDouble() < b.asDouble();
  };
  if (ascending)
    std::stable_sort(order_.begin(), order_.end(), less);
  else
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t x, std::uint32_t y) { return less(y, x); });
}

std::size_t RowSet::memoryBytes() const {
  return arena_.capacity() + rowStart_.capacity() * sizeof(std::uint64_t) +
         order_.capacity() * sizeof(std::uint32_t);
}

// ---------------------------------------------------------------------------- model

void RowSetModel::setRowSet(const RowSet *rows, std::vector<int> columns, QStringList titles) {
  beginResetModel();
  rows_ = rows;
  columns_ = std::move(columns);
  titles_ = std::move(titles);
  endResetModel();
}

void RowSetModel::reset() {
  beginResetModel();
  endResetModel();
}

int RowSetModel::sourceColumn(int viewColumn) const {
  if (columns_.empty()) return viewColumn;
  return columns_.at(static_cast<size_t>(viewColumn));
}

int RowSetModel::rowCount(const QModelIndex &parent) const {
  return (parent.isValid() || !rows_) ? 0 : rows_->rowCount();
}

int RowSetModel::columnCount(const QModelIndex &parent) const {
  if (parent.isValid() || !rows_) return 0;
  return columns_.empty() ? rows_->columnCount() : static_cast<int>(columns_.size());
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const {
  if (!rows_ || !index.isValid() || role != Qt::DisplayRole) return {};
  return texto::paraQString(rows_->value(index.row(), sourceColumn(index.column())).asText());
}

QVariant RowSetModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || o != Qt::Horizontal || !rows_) return {};
  if (section < titles_.size()) return titles_[section];
  return texto::paraQString(rows_->columnName(sourceColumn(section)));
}
