/*
 * Checks the texto helpers that work on cp1252 bytes. Every byte converts to a QString and back
 * unchanged, characters the table lacks become '?', and trimming, upper-casing and control removal
 * keep one byte per character.
 */
#include "core/base/texto.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTripsThroughQString) {
  QByteArray all;
  // All 256 byte values in order, so index i of the converted string is the character for byte i,
  // which the spot checks below rely on.
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString s = texto::paraQString(all);
  ASSERT_EQ(s.size(), 256);
  EXPECT_EQ(texto::deQString(s), all);
  // Spot checks of the table: the euro sign, the undefined bytes as C1 controls, Latin-1 range.
  EXPECT_EQ(s[0x80], QChar(0x20AC));
  EXPECT_EQ(s[0x8A], QChar(0x0160));
  EXPECT_EQ(s[0x81], QChar(0x0081));
  EXPECT_EQ(s[0x9D], QChar(0x009D));
  EXPECT_EQ(s[0xE7], QChar(0x00E7));
}

TEST(Cp1252, CharactersOutsideTheTableBecomeQuestionMarks) {
  // A character the table lacks becomes a single '?', however many UTF-8 bytes it takes.
  EXPECT_EQ(texto::deQString(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
  EXPECT_EQ(texto::cp("ção"), QByteArray("\xe7\xe3o"));
}

TEST(Texto, TrimRemovesBytesUpToBlank) {
  EXPECT_EQ(texto::Trim(QByteArray("\t\r\n  ab c \x01")), QByteArray("ab c"));
  EXPECT_EQ(texto::Trim(QByteArray("   ")), QByteArray());
  EXPECT_EQ(texto::Trim(QByteArray("\xa0x\xa0")), QByteArray("\xa0x\xa0"));  // NBSP is not blank
  EXPECT_TRUE(texto::EmBranco("\t "));
}

TEST(Texto, UpperCaseKeepsOneBytePerCharacter) {
  struct Caso {
    const char *in, *out;
  } casos[] = {
      {"abc xyz", "ABC XYZ"},
      {"\xe7\xe3o", "\xc7\xc3O"},                // ção
      {"\xf7", "\xf7"},                          // division sign stays
      {"\xdf\xb5", "\xdf\xb5"},                  // sharp s and micro stay
      {"\x9a\x9c\x9e\xff", "\x8a\x8c\x8e\x9f"},  // š œ ž ÿ
  };
  for (const auto &c : casos) EXPECT_EQ(texto::Maiuscula(QByteArray(c.in)), QByteArray(c.out)) << c.in;
  EXPECT_EQ(texto::Maiuscula(QString::fromUtf8("joão ß")), QString::fromUtf8("JOÃO ß"));
}

TEST(Texto, ControlCharactersAreRemovedBeforeStoring) {
  EXPECT_EQ(texto::SemControles("a\r\nb\tc\x7f"), QByteArray("abc"));
}

TEST(Texto, ControlCharactersOfOutsideTextBecomeBlanks) {
  EXPECT_EQ(texto::ControlesEmBranco(QByteArray("RUA\tDAS\nFLORES\r\x01\x1f\x7f\xe7 \x80")),
            QByteArray("RUA DAS FLORES    \xe7 \x80"));
  // Each control becomes one blank, so \r\n gives two and the length stays the same.
  EXPECT_EQ(texto::ControlesEmBranco(QString::fromUtf8("JOÃO\tDA\r\nSILVA\x7f")), QString::fromUtf8("JOÃO DA  SILVA "));
}
