#include "core/base/divisor_linhas.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace {

QList<QByteArray> Divide(const QByteArray &t) {
  DivisorLinhas d(t);
  QByteArrayView l;
  QList<QByteArray> r;
  while (d.proxima(l)) r.push_back(l.toByteArray());
  EXPECT_EQ(DivisorLinhas::Conta(t), r.size());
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
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {QByteArray("a\0b\r\n", 5), {QByteArray("a\0b", 3)}},
  };
  for (const auto &c : casos) EXPECT_EQ(Divide(c.texto), c.linhas) << c.texto.toPercentEncoding().constData();
}
