/*
 * Keeps a query result as packed rows: each row is a table of 32-bit cell offsets followed by
 * tagged cells, written once into a byte block by storeRow or the cursor form of appendRow.
 * rowStart_ maps a physical row to its block and offset, and order_ maps the visible row numbers
 * to physical rows, so sortBy and removeRow only rearrange order_ and never move bytes. setValue
 * writes a whole new copy of the row and points its physical entry at it. RowSetModel shows a set
 * to Qt views through sourceColumn, without owning it.
 */
#include "core/db/rowset.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/base/texto.h"

namespace {
// The first byte of every stored cell; value and textView branch on it, and sameValue compares it
// along with the bytes.
enum Tag : char { kNull = 0, kText = 1, kInt = 2, kDouble = 3 };
}

// One name that differs from its trimmed upper-case form turns off columnIndex's direct comparison
// for the whole set.
RowSet::RowSet(std::vector<QByteArray> columnNames) : names_(std::move(columnNames)) {
  for (const QByteArray &n : names_)
    if (texto::Maiuscula(texto::Trim(n)) != n) namesNormal_ = false;
}

namespace {
// Blocks double from the first to the largest, so that a set of a few rows stays small.
constexpr std::size_t kFirstBlock = 4096;
// Limits grow 4096, 8192, 16384 … until they reach 1 MiB, where they stay.
constexpr std::size_t kBlock = 1 << 20;

// glibc raises its mmap threshold to the size of each mapped block it frees: once a
// large set has been released, the blocks of the next one come from the heap instead,
// where freed pages stay resident among the small allocations made around them, and a
// second long run in the process (a consistency run) peaks higher than the first. The
// threshold is fixed at glibc's starting value before the first block, so every block
// of kBlock is mapped, as in the first run, and goes back to the system with its set.
void fixaLimiarDeMapeamento() {
  // Runs mallopt only once per process, when the static is first initialized; its result is not
  // used further.
  static const bool fixado = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
  static_cast<void>(fixado);
}

void put(char *&p, const void *src, std::size_t n) {
  std::memcpy(p, src, n);
  p += n;
}
}  // namespace

// Rows the cursor has already passed are not included; the loop stops at the first failed fetch.
RowSet RowSet::fetchAll(const fb::Statement &stmt, fb::ResultSet &rs) {
  std::vector<QByteArray> names;
  for (const fb::Column &c : stmt.columns()) names.push_back(c.name);
  RowSet out(std::move(names));
  while (rs.fetch()) out.appendRow(rs);
  return out;
}

int RowSet::columnIndex(const QByteArray &name) const {
  if (namesNormal_) {
    // A name asked as the column is named is found without converting anything: the
    // first column equal to it is also the first equal to its converted form.
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<int>(i);
  }
  const QByteArray up = texto::Maiuscula(texto::Trim(name));
  for (size_t i = 0; i < names_.size(); ++i)
    if ((namesNormal_ ? names_[i] : texto::Maiuscula(texto::Trim(names_[i]))) == up) return static_cast<int>(i);
  return -1;
}

char *RowSet::reserveRow(std::size_t physical, std::size_t bytes) {
  // Each block reserves at least limit_, so its capacity is never below limit_ and room equals the
  // capacity: a row is added only where it fits without reallocating, and the offsets recorded for
  // earlier rows stay valid.
  const std::size_t room = blocks_.empty() ? 0 : std::max(blocks_.back().capacity(), limit_);
  if (blocks_.empty() || blocks_.back().size() + bytes > room) {
    // A row larger than the new limit gets a block reserved to its own size; later small rows may
    // still fill what that block has left.
    limit_ = blocks_.empty() ? kFirstBlock : std::min(kBlock, 2 * limit_);
    fixaLimiarDeMapeamento();
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(limit_, bytes));
  }
  std::vector<char> &b = blocks_.back();
  const std::size_t start = b.size();
  b.resize(start + bytes);
  // The block index goes in the high 32 bits and the byte offset in the low 32; rowData splits
  // them the same way.
  rowStart_[physical] = (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | start;
  return b.data() + start;
}

void RowSet::shrinkToFit() {
  // Earlier blocks were closed when full, so only the last can hold spare room; shrinking it may
  // move its bytes, which ends any view textView gave out.
  if (!blocks_.empty()) blocks_.back().shrink_to_fit();
}

const char *RowSet::rowData(std::uint32_t physical) const {
  const std::uint64_t at = rowStart_[physical];
  return blocks_[static_cast<size_t>(at >> 32)].data() + (at & 0xFFFFFFFFu);
}

// A row: the offsets of its n cells and of its end (n + 1 of 32 bits, from the row's
// start), then each cell: a tag and its bytes.
void RowSet::storeRow(std::size_t physical, const std::vector<fb::Value> &values) {
  const size_t n = names_.size();
  // First pass sizes the row so reserveRow is asked once. Example with two columns, Text "AB" and
  // Integer 5: 12 bytes of offsets, 3 for the text cell, 9 for the integer, 24 in all.
  std::size_t bytes = (n + 1) * sizeof(std::uint32_t);
  for (size_t c = 0; c < n; ++c) {
    // Columns beyond the given values are stored as NULL; extra values are ignored.
    const fb::Value &v = c < values.size() ? values[c] : fb::Value();
    switch (v.type()) {
      case fb::Value::Type::Null: bytes += 1; break;
      case fb::Value::Type::Text: bytes += 1 + static_cast<std::size_t>(v.asText().size()); break;
      case fb::Value::Type::Integer:
      case fb::Value::Type::Double: bytes += 1 + 8; break;
    }
  }
  // When setValue calls this for an existing row, the row gets new space and its old bytes stay in
  // their block, unreferenced.
  char *row = reserveRow(physical, bytes);
  // In the example above the offsets written are 12 and 15, and the end offset is 24.
  char *p = row + (n + 1) * sizeof(std::uint32_t);
  for (size_t c = 0; c < n; ++c) {
    const auto off = static_cast<std::uint32_t>(p - row);
    std::memcpy(row + c * sizeof off, &off, sizeof off);
    const fb::Value &v = c < values.size() ? values[c] : fb::Value();
    switch (v.type()) {
      case fb::Value::Type::Null: *p++ = kNull; break;
      case fb::Value::Type::Text: {
        *p++ = kText;
        const QByteArray t = v.asText();
        put(p, t.constData(), static_cast<std::size_t>(t.size()));
        break;
      }
      case fb::Value::Type::Integer: {
        *p++ = kInt;
        const qint64 x = v.asInteger();
        put(p, &x, sizeof x);
        break;
      }
      case fb::Value::Type::Double: {
        *p++ = kDouble;
        const double x = v.asDouble();
        put(p, &x, sizeof x);
        break;
      }
    }
  }
  const auto end = static_cast<std::uint32_t>(p - row);
  std::memcpy(row + n * sizeof end, &end, sizeof end);
}

void RowSet::appendRow(const std::vector<fb::Value> &values) {
  // The placeholder gives the row its physical number before storeRow fills in where it starts.
  rowStart_.push_back(0);
  storeRow(rowStart_.size() - 1, values);
  order_.push_back(static_cast<std::uint32_t>(rowStart_.size() - 1));
}

void RowSet::appendRow(const fb::ResultSet &rs) {
  const size_t n = names_.size();
  // Columns the cursor has beyond the set's names are not stored.
  if (static_cast<size_t>(rs.columnCount()) < n) throw std::logic_error("RowSet: cursor with fewer columns");
  // First pass: the size of the row; the cells that cannot be read in place are built.
  std::vector<fb::Cell> &cells = cells_;
  cells.resize(n);
  scratch_.resize(n);
  std::size_t bytes = (n + 1) * sizeof(std::uint32_t);
  for (size_t c = 0; c < n; ++c) {
    fb::Cell &k = cells[c];
    // A cell the cursor cannot give in place is built as a Value and described by the same Cell
    // fields, so the second pass treats both kinds alike.
    if (!rs.cell(static_cast<int>(c), k)) {
      scratch_[c] = rs.value(static_cast<int>(c));
      k.type = scratch_[c].type();
      if (k.type == fb::Value::Type::Text) {
        k.text = scratch_[c].asText().constData();  // the value's own bytes, kept in scratch_
        k.size = static_cast<int>(scratch_[c].asText().size());
      } else if (k.type == fb::Value::Type::Integer) {
        k.integer = scratch_[c].asInteger();
      } else if (k.type == fb::Value::Type::Double) {
        k.number = scratch_[c].asDouble();
      }
    }
    bytes += k.type == fb::Value::Type::Null   ? 1
             : k.type == fb::Value::Type::Text ? 1 + static_cast<std::size_t>(k.size)
                                               : 1 + 8;
  }
  // The row is numbered and placed only after every cell has been read, so a failure while reading
  // leaves the set unchanged.
  rowStart_.push_back(0);
  const std::size_t physical = rowStart_.size() - 1;
  char *row = reserveRow(physical, bytes);
  char *p = row + (n + 1) * sizeof(std::uint32_t);
  for (size_t c = 0; c < n; ++c) {
    const auto off = static_cast<std::uint32_t>(p - row);
    std::memcpy(row + c * sizeof off, &off, sizeof off);
    const fb::Cell &k = cells[c];
    switch (k.type) {
      case fb::Value::Type::Null: *p++ = kNull; break;
      case fb::Value::Type::Text:
        *p++ = kText;
        put(p, k.text, static_cast<std::size_t>(k.size));
        break;
      case fb::Value::Type::Integer:
        *p++ = kInt;
        put(p, &k.integer, sizeof k.integer);
        break;
      case fb::Value::Type::Double:
        *p++ = kDouble;
        put(p, &k.number, sizeof k.number);
        break;
    }
  }
  const auto end = static_cast<std::uint32_t>(p - row);
  std::memcpy(row + n * sizeof end, &end, sizeof end);
  // The visible position is added last, at the end of order_.
  order_.push_back(static_cast<std::uint32_t>(physical));
}

fb::Value RowSet::value(int row, int column) const {
  const QByteArrayView celula = cell(row, column);
  const char *p = celula.data();
  // Any tag other than text, integer or double, the NULL tag among them, gives an empty Value.
  switch (p[0]) {
    case kText: return fb::Value(QByteArray(p + 1, celula.size() - 1));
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

QByteArrayView RowSet::cell(int row, int column) const {
  // order_.at rejects a row outside the visible range with out_of_range; the column is checked
  // just after.
  const char *start = rowData(order_.at(static_cast<size_t>(row)));
  const size_t c = static_cast<size_t>(column);
  if (c >= names_.size()) throw std::out_of_range("RowSet column");
  std::uint32_t a, b;
  std::memcpy(&a, start + c * sizeof a, sizeof a);
  std::memcpy(&b, start + (c + 1) * sizeof b, sizeof b);
  // The view spans from the cell's offset to the next one, so it holds the tag and the cell's
  // bytes.
  return QByteArrayView(start + a, static_cast<qsizetype>(b - a));
}

bool RowSet::textView(int row, int column, QByteArrayView *text) const {
  const QByteArrayView c = cell(row, column);
  // An empty text cell still counts: it returns true with an empty view.
  if (c.isEmpty() || c[0] != kText) return false;
  *text = c.sliced(1);
  return true;
}

// Tags are compared too, so Integer 1 and Double 1.0 differ, while two NULLs are equal.
bool RowSet::sameValue(int rowA, int rowB, int column) const { return cell(rowA, column) == cell(rowB, column); }

fb::Value RowSet::value(int row, const QByteArray &column) const {
  int c = columnIndex(column);
  if (c < 0) throw std::out_of_range(("Campo não encontrado: " + column).toStdString());
  return value(row, c);
}

std::vector<fb::Value> RowSet::rowValues(int row) const {
  std::vector<fb::Value> v(names_.size());
  // Each cell is decoded through value(), so the copy holds new Values, not views into the blocks.
  for (int c = 0; c < columnCount(); ++c) v[static_cast<size_t>(c)] = value(row, c);
  return v;
}

void RowSet::setValue(int row, int column, const fb::Value &v) {
  std::vector<fb::Value> vals = rowValues(row);
  vals.at(static_cast<size_t>(column)) = v;
  // storeRow keeps the physical number, so the row's place in order_ and any sort stay as they
  // were.
  storeRow(order_.at(static_cast<size_t>(row)), vals);
}

// Only the visible entry goes; the row's bytes remain in their block until clear.
void RowSet::removeRow(int row) { order_.erase(order_.begin() + row); }

void RowSet::clear() {
  // Column names and the scratch vectors survive; the next append starts again from a first block
  // of 4096.
  blocks_.clear();
  limit_ = 0;
  rowStart_.clear();
  order_.clear();
}

void RowSet::sortBy(int column, bool ascending) {
  std::vector<fb::Value> keys(rowStart_.size());
  // Keys are indexed by physical row so that the comparator, which receives physical numbers from
  // order_, finds them directly.
  for (int r = 0; r < rowCount(); ++r) keys[order_[static_cast<size_t>(r)]] = value(r, column);
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    const fb::Value &a = keys[x];
    const fb::Value &b = keys[y];
    // NULL sorts before any value and two NULLs are equal; a text on either side compares both as
    // text, otherwise both as doubles.
    if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
    if (a.type() == fb::Value::Type::Text || b.type() == fb::Value::Type::Text) return a.asText() < b.asText();
    return a.asDouble() < b.asDouble();
  };
  // Descending swaps the comparator's arguments, so NULLs come last and equal keys keep their
  // current order. Example ascending: NULL, 10, 9 becomes NULL, 9, 10.
  if (ascending)
    std::stable_sort(order_.begin(), order_.end(), less);
  else
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t x, std::uint32_t y) { return less(y, x); });
}

std::size_t RowSet::memoryBytes() const {
  // Counts reserved capacity, not used size; names, cells_ and scratch_ are left out.
  std::size_t bytes = blocks_.capacity() * sizeof(std::vector<char>);
  for (const std::vector<char> &b : blocks_) bytes += b.capacity();
  return bytes + rowStart_.capacity() * sizeof(std::uint64_t) + order_.capacity() * sizeof(std::uint32_t);
}

// ---------------------------------------------------------------------------- model

void RowSetModel::setRowSet(const RowSet *rows, std::vector<int> columns, QStringList titles) {
  // The reset tells attached views to drop everything they read from the previous set.
  beginResetModel();
  rows_ = rows;
  columns_ = std::move(columns);
  titles_ = std::move(titles);
  endResetModel();
}

void RowSetModel::reset() {
  // An empty reset makes views read the counts and cells again after the set they show has
  // changed.
  beginResetModel();
  endResetModel();
}

int RowSetModel::sourceColumn(int viewColumn) const {
  // Without a column subset the view column is the set column; with one, at() rejects a view
  // column past its end.
  if (columns_.empty()) return viewColumn;
  return columns_.at(static_cast<size_t>(viewColumn));
}

int RowSetModel::rowCount(const QModelIndex &parent) const {
  // A valid parent means a child of a cell, which a flat table does not have.
  return (parent.isValid() || !rows_) ? 0 : rows_->rowCount();
}

int RowSetModel::columnCount(const QModelIndex &parent) const {
  if (parent.isValid() || !rows_) return 0;
  return columns_.empty() ? rows_->columnCount() : static_cast<int>(columns_.size());
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const {
  if (!rows_ || !index.isValid() || role != Qt::DisplayRole) return {};
  // Only the display role is served; every cell, numbers included, is shown through its text form.
  return texto::paraQString(rows_->value(index.row(), sourceColumn(index.column())).asText());
}

QVariant RowSetModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || o != Qt::Horizontal || !rows_) return {};
  // A given title wins for its section; sections past the titles show the column's own name.
  if (section < titles_.size()) return titles_[section];
  return texto::paraQString(rows_->columnName(sourceColumn(section)));
}
