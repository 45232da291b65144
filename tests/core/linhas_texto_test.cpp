// The one line splitter of the program's readers.

#include "core/base/divisor_linhas.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>
#include <stdexcept>

namespace {

TEST(DivideLinhas, EveryBreakEndsALineAndAFinalBreakAddsNone) {
  const struct {
    QByteArray texto;
    QList<QByteArray> linhas;
  } casos[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\r\n", {"a", ""}},
      {" x \t\xE9\r\n", {" x \t\xE9"}},
  };
  for (const auto &c : casos) EXPECT_EQ(texto::DivideLinhas(c.texto), c.linhas) << c.texto.toStdString();
}

TEST(DivideLinhas, ReadsAFileAndNamesOneThatIsMissing) {
  QTemporaryDir dir;
  QFile f(dir.filePath("a.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("um\r\ndois\r\n");
  f.close();
  EXPECT_EQ(texto::LeLinhasArquivo(f.fileName()), (QList<QByteArray>{"um", "dois"}));
  try {
    texto::LeLinhasArquivo(dir.filePath("falta.txt"));
    FAIL() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(QString::fromStdString(e.what()).indexOf(QStringLiteral("falta.txt")), -1);
  }
}

TEST(DivideLinhas, EveryLineEndAndNoEmptyLineAfterTheLast) {
  struct C {
    QByteArray entrada;
    QList<QByteArray> linhas;
  };
  const C casos[] = {
      {"", {}},
      {"A", {"A"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},  // an empty line inside is kept
      {"A\n\rB", {"A", "", "B"}},      // LF then CR: two ends
      {"\r\n", {""}},
      {"A\r\n\r\n", {"A", ""}},
      {QByteArray("A\0B\r\n", 5), {QByteArray("A\0B", 3)}},  // bytes as they are
  };
  for (const C &c : casos) EXPECT_EQ(texto::DivideLinhas(c.entrada), c.linhas) << c.entrada.toPercentEncoding().data();
}

}  // namespace
