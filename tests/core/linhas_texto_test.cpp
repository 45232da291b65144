#include "core/base/linhas_texto.h"

#include <gtest/gtest.h>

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
  for (const C &c : casos) EXPECT_EQ(DivideLinhas(c.entrada), c.linhas) << c.entrada.toPercentEncoding().data();
}
