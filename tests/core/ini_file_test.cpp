/*
 * Checks IniFile and ArquivoSemCaixa on real files in a temporary directory. A write must change
 * only the matched key's line and keep comments, other sections and the file's own line ends. New
 * keys and sections are appended, absent files and keys give the fallback, and names resolve
 * without regard to case.
 */
#include "core/base/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray le(const QString &p) {
  QFile f(p);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}
void grava(const QString &p, const QByteArray &b) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
}
}  // namespace

TEST(IniFile, ChangedKeyLeavesEveryOtherLineIntact) {
  QTemporaryDir dir;
  const QString p = dir.filePath("ZOKMAG.ini");
  const QByteArray original =
      "; comentário\r\n[ib]\r\nbanco = /dados/antigo\r\nBACKUP=/bkp\r\n\r\n[Outra]\r\nbanco=nao mexer\r\n";
  grava(p, original);
  // IB and BANCO match [ib] and banco while [Outra]'s banco stays; the text up to '=' is kept, so
  // the line becomes 'banco =/dados/novo'.
  IniFile::write(p, "IB", "BANCO", "/dados/novo");
  EXPECT_EQ(le(p), QByteArray("; comentário\r\n[ib]\r\nbanco =/dados/novo\r\nBACKUP=/bkp\r\n\r\n[Outra]\r\n"
                              "banco=nao mexer\r\n"));
  IniFile ini(p);
  EXPECT_EQ(ini.readString("Ib", "Banco"), QByteArray("/dados/novo"));
  EXPECT_EQ(ini.readString("OUTRA", "BANCO"), QByteArray("nao mexer"));
}

TEST(IniFile, NewKeysGoIntoTheirSectionOrANewOne) {
  QTemporaryDir dir;
  const QString p = dir.filePath("x.ini");
  grava(p, "[IB]\nBANCO=/a\n\n[Z]\nK=1\n");
  IniFile ini(p);
  // DONWLOAD follows IB's last key before the blank line; NOVA is appended after one blank line,
  // still with LF ends.
  ini.writeString("IB", "DONWLOAD", "1");
  ini.writeString("NOVA", "X", "a\r\nb");  // line breaks never reach the file
  ini.save();
  EXPECT_EQ(le(p), QByteArray("[IB]\nBANCO=/a\nDONWLOAD=1\n\n[Z]\nK=1\n\n[NOVA]\nX=ab\n"));
}

TEST(IniFile, MissingFileAndKeysGiveTheFallback) {
  QTemporaryDir dir;
  IniFile ini(dir.filePath("nao_existe.ini"));
  EXPECT_EQ(ini.readString("IB", "BANCO", "def"), QByteArray("def"));
  EXPECT_FALSE(ini.hasKey("IB", "BANCO"));
}

TEST(IniFile, FileNameIsFoundWithoutRegardToCase) {
  QTemporaryDir dir;
  grava(dir.filePath("zokmag.INI"), "[IB]\nBANCO=/x\n");
  EXPECT_EQ(ArquivoSemCaixa(dir.path(), "ZOKMAG.ini"), dir.filePath("zokmag.INI"));
  EXPECT_EQ(ArquivoSemCaixa(dir.path(), "ZOKMAG.cfg"), dir.filePath("ZOKMAG.cfg"));
}
