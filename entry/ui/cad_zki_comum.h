#pragma once
// Pieces the three source files of TFCad_ZKI share: colours, look-up modes and the
// key filters of its fields.
#include <QColor>
#include <QValidator>

#include "core/ui/common/teclado_entrada.h"

namespace cad_zki {

inline const QColor kVermelho(178, 34, 34);         // 0x002222B2
inline const QColor kAmareloAlerta(238, 232, 170);  // 0x00AAE8EE, a procedure warning
inline const QColor kVerdeDinheiro(192, 220, 192);  // 0x00C0DCC0, above the patient's maximum

inline constexpr int kModoCid = 0;
inline constexpr int kModoOcupacao = 2;
inline constexpr int kModoProcedimento = 3;
inline constexpr int kModoProfissional = 7;
inline constexpr int kModoPaciente = 8;
inline constexpr int kModoEquipe = 9;

// Letters A-Z/a-z, the given extra characters and, when `digitos`, 0-9; nothing above
// code 127 and no control character; optionally upper-cased. Typed and pasted alike.
class FiltroCaracteres : public FiltroPorCaractere {
 public:
  FiltroCaracteres(const char *extras, bool maiuscula, bool digitos, QObject *parent)
      : FiltroPorCaractere(maiuscula, parent), extras_(QString::fromLatin1(extras)), digitos_(digitos) {}

 protected:
  bool aceita(QChar c) const override {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (digitos_ && u >= '0' && u <= '9') ||
           (u < 128 && extras_.contains(c));
  }

 private:
  QString extras_;
  bool digitos_;
};

// "F" or "M", typed in either case.
class FiltroSexo : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString &input, int &pos) const override {
    QString out;
    for (QChar c : input)
      if (c.toUpper() == QLatin1Char('F') || c.toUpper() == QLatin1Char('M')) out.append(c.toUpper());
    input = out.left(1);
    pos = static_cast<int>(input.size());
    return Acceptable;
  }
};

}  // namespace cad_zki
