/*
 * Checks that the ServicoNubrel test helper starts on a local HTTPS address.
 */
#include <gtest/gtest.h>

#include "tests/support/servico_nubrel.h"

TEST(ServicoNubrel, Starts) {
  ServicoNubrel s;
  EXPECT_TRUE(s.url().startsWith("https://127.0.0.1:"));
}
