#pragma once
// One parameter or column value of the database layer, and the conversions the
// program applies to values read as text (a text that is not a number raises
// ConversionError). Kept in the base layer: the pure helpers convert with the same
// rules as the database reads.

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <stdexcept>

namespace fb {

// Raised when a value cannot be read as the type asked for.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One parameter or column value. Texts are Windows-1252 bytes as stored.
class Value {
 public:
  enum class Type { Null, Text, Integer, Double };
  Value() = default;
  Value(const QByteArray &t) : type_(Type::Text), text_(t) {}  // NOLINT(google-explicit-constructor)
  Value(const char *t) : type_(Type::Text), text_(t) {}        // NOLINT(google-explicit-constructor)
  Value(int v) : type_(Type::Integer), int_(v) {}              // NOLINT(google-explicit-constructor)
  Value(qint64 v) : type_(Type::Integer), int_(v) {}           // NOLINT(google-explicit-constructor)
  Value(double v) : type_(Type::Double), double_(v) {}         // NOLINT(google-explicit-constructor)
  static Value null() { return {}; }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  // Text form: texts as stored (CHAR blank-padded), numbers in C form, NULL as "".
  QByteArray asText() const;
  // Integer: integers, doubles truncated, texts of decimal digits (blanks around them
  // allowed); anything else, NULL included, raises ConversionError.
  qint64 asInteger() const;
  double asDouble() const;
  // The same conversions with NULL as no value.
  std::optional<qint64> integer() const;
  std::optional<double> number() const;
  // The same conversions with NULL read as `ifNull` (the readers that take a missing
  // value for zero say so where they read).
  qint64 asIntegerOr(qint64 ifNull) const { return isNull() ? ifNull : asInteger(); }
  double asDoubleOr(double ifNull) const { return isNull() ? ifNull : asDouble(); }

 private:
  Type type_ = Type::Null;
  QByteArray text_;
  qint64 int_ = 0;
  double double_ = 0;
};

}  // namespace fb
