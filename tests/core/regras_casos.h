#pragma once
// A table of rule results: each row names its case, the result obtained and the one expected.

#include <gtest/gtest.h>
#include <QByteArray>

#include <tuple>
#include <vector>

using Casos = std::vector<std::tuple<const char *, QByteArray, QByteArray>>;

inline void confere(const Casos &casos) {
  for (const auto &[caso, obtido, esperado] : casos) EXPECT_EQ(obtido, esperado) << caso;
}
