#include "core/rules/embaralha.h"

#include <gtest/gtest.h>

TEST(Embaralha, KnownValuesOfTheConstants) {
  // Position 1: + 17; position 2: + 5 + 23; position 3: + 14 + 17; position 4: + 15 + 23.
  EXPECT_EQ(Embaralha("4999"), QByteArray("EUX_"));
  EXPECT_EQ(Embaralha(QByteArray(4, '\0')), QByteArray("\x11\x1C\x1F\x26"));
  EXPECT_EQ(Embaralha("\xFF"), QByteArray("\x10"));  // 255 + 17 wraps to 16
  EXPECT_EQ(Desembaralha("\x10"), QByteArray("\xFF"));
  EXPECT_EQ(Embaralha(""), QByteArray());
  EXPECT_EQ(Desembaralha(""), QByteArray());
}

TEST(Embaralha, DesembaralhaUndoesItForEveryLengthAndByte) {
  for (int len = 0; len <= 300; ++len) {
    QByteArray t(len, '\0');
    for (int i = 0; i < len; ++i) t[i] = static_cast<char>((i * 37 + len * 11) & 0xFF);
    const QByteArray e = Embaralha(t);
    ASSERT_EQ(e.size(), len);
    ASSERT_EQ(Desembaralha(e), t) << "length " << len;
    ASSERT_EQ(Embaralha(Desembaralha(t)), t) << "length " << len;
  }
  for (int b = 0; b < 256; ++b) {
    const QByteArray t(300, static_cast<char>(b));
    ASSERT_EQ(Desembaralha(Embaralha(t)), t) << "byte " << b;
  }
  // A long text: the addend of far positions stays exact.
  const QByteArray longo(100000, '\xFE');
  EXPECT_EQ(Desembaralha(Embaralha(longo)), longo);
}

TEST(Embaralha, TheSameByteDiffersByPosition) {
  const QByteArray e = Embaralha("AAAA");
  EXPECT_NE(e[0], e[1]);  // odd and even position
  EXPECT_NE(e[0], e[2]);  // two odd positions
  EXPECT_NE(e[1], e[3]);  // two even positions
}

TEST(CalculaChkSum, FourDigitsWeightedByPosition) {
  EXPECT_EQ(CalculaChkSum(""), QByteArray("4999"));
  EXPECT_EQ(CalculaChkSum("AB"), QByteArray("5196"));  // 1*65 + 2*66 = 197
  EXPECT_EQ(CalculaChkSum("BA"), QByteArray("5195"));  // the order counts
  // 255 * (1 + ... + 5000) mod 4999 + 4999, without reducing as it goes.
  const qint64 esperado = (255LL * 5000 * 5001 / 2) % 4999 + 4999;
  EXPECT_EQ(CalculaChkSum(QByteArray(5000, '\xFF')), QByteArray::number(esperado));
  for (int len : {1, 7, 4998, 4999, 5000, 20000}) {
    const QByteArray c = CalculaChkSum(QByteArray(len, '\xFF'));
    ASSERT_EQ(c.size(), 4) << len;
    EXPECT_GE(c.toInt(), 4999);
    EXPECT_LE(c.toInt(), 9997);
  }
}

TEST(MarcaPaciente, KnownPatientAndWhatChangesTheMark) {
  // Joined: "898001160123456" "01/02/1990" "M" "010" "01" "" -> checksum 5479.
  const QByteArray marca = MarcaPaciente("898001160123456", "01/02/1990", "M", "010", "1", "");
  EXPECT_EQ(CalculaChkSum("89800116012345601/02/1990M01001"), QByteArray("5479"));
  EXPECT_EQ(marca, Embaralha("5479"));
  EXPECT_EQ(marca, QByteArray("FPV_"));

  // Blanks around the fields do not count.
  EXPECT_EQ(MarcaPaciente(" 898001160123456 ", "01/02/1990 ", " M", "010 ", "01", "   "), marca);

  // Any one field changed, or the day and month swapped, changes the mark.
  EXPECT_NE(MarcaPaciente("898001160123457", "01/02/1990", "M", "010", "1", ""), marca);
  EXPECT_NE(MarcaPaciente("898001160123456", "02/01/1990", "M", "010", "1", ""), marca);
  EXPECT_NE(MarcaPaciente("898001160123456", "01/02/1990", "F", "010", "1", ""), marca);
  EXPECT_NE(MarcaPaciente("898001160123456", "01/02/1990", "M", "020", "1", ""), marca);
  EXPECT_NE(MarcaPaciente("898001160123456", "01/02/1990", "M", "010", "3", ""), marca);
  EXPECT_NE(MarcaPaciente("898001160123456", "01/02/1990", "M", "010", "1", "0001"), marca);
  // The order of the joined fields counts (sex and nationality exchanged).
  EXPECT_NE(MarcaPaciente("898001160123456", "01/02/1990", "010", "M", "1", ""), marca);
}
