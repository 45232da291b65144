/*
 * Implements fb::Value's conversions. Integers print in decimal and doubles with up to 15
 * significant digits; asInteger and asDouble trim a text before parsing it and raise
 * ConversionError quoting the untrimmed text when the parse fails, and NULL raises in both.
 * integer and number turn only NULL into nullopt, so a non-numeric text still raises there.
 */
#include "core/base/valor.h"

#include <QString>

#include "core/base/texto.h"

namespace fb {

QByteArray Value::asText() const {
  switch (type_) {
    case Type::Null: return {};
    case Type::Text: return text_;
    case Type::Integer: return QByteArray::number(int_);
    case Type::Double: return QByteArray::number(double_, 'g', 15);
  }
  return {};
}

qint64 Value::asInteger() const {
  switch (type_) {
    case Type::Null: throw ConversionError("NULL não é um valor inteiro válido");
    case Type::Integer: return int_;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    case Type::Double: return static_cast<qint64>(double_);
    case Type::Text: {
      bool ok = false;
      QByteArray t = texto::Trim(text_);
      // A decimal point fails this parse, so "12.5" raises rather than giving 12.
      qint64 v = t.toLongLong(&ok);
      if (!ok)
        throw ConversionError(
            ("'" + texto::paraQString(text_) + QString::fromUtf8("' não é um valor inteiro válido")).toStdString());
      return v;
    }
  }
  return 0;
}

double Value::asDouble() const {
  switch (type_) {
    case Type::Null: throw ConversionError("NULL não é um valor de ponto flutuante válido");
    case Type::Integer: return static_cast<double>(int_);
    case Type::Double: return double_;
    case Type::Text: {
      bool ok = false;
      QByteArray t = texto::Trim(text_);
      double v = t.toDouble(&ok);
      if (!ok)
        throw ConversionError(
            ("'" + texto::paraQString(text_) + QString::fromUtf8("' não é um valor de ponto flutuante válido"))
                .toStdString());
      return v;
    }
  }
  return 0;
}

std::optional<qint64> Value::integer() const {
  if (isNull()) return std::nullopt;
  return asInteger();
}

std::optional<double> Value::number() const {
  if (isNull()) return std::nullopt;
  return asDouble();
}

}  // namespace fb
