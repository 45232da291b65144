#include "core/base/divisor_linhas.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

QList<QByteArray> Divide(const QByteArray &t) {
  DivisorLinhas d(t);
  QByteArrayView l;
  QList<QByteArray> r;
  while (d.proxima(l)) r.push_back(l.toByteArray());
  EXPECT_EQ(DivisorLinhas::Conta(t), r.size());
  EXPECT_EQ(texto::DivideLinhas(t), r);  // the whole list at once gives the same lines
  return r;
}

}  // namespace

TEST(DivisorLinhas, QuebrasDeLinha) {
  const struct {
    QByteArray texto;
    QList<QByteArray> linhas;
  } casos[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {QByteArray("a\0b\r\n", 5), {QByteArray("a\0b", 3)}},
      {" x \t\xE9\r\n", {" x \t\xE9"}},  // bytes as they are
  };
  for (const auto &c : casos) EXPECT_EQ(Divide(c.texto), c.linhas) << c.texto.toPercentEncoding().constData();
}

TEST(DivisorLinhas, LeUmArquivoEDizQualFalta) {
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
