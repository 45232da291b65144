#pragma once
// Makes chosen system calls of the program's file writing fail, through ArquivoSaida's
// test hook, for the life of the object.

#include <exception>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/base/arquivo_saida.h"

class FalhaProvocada {
 public:
  // The `vez`-th call of `chamada` (counted from 1; 0 for every one) fails with `erro`.
  struct Regra {
    const char *chamada;
    int vez;
    int erro;
  };
  explicit FalhaProvocada(std::initializer_list<Regra> regras) : regras_(regras) {
    ArquivoSaida::FalhaDeTeste = [this](const char *chamada) {
      const int n = ++contagem_[chamada];
      for (const Regra &r : regras_)
        if (std::string(r.chamada) == chamada && (r.vez == 0 || r.vez == n)) {
          ++falhas_;
          return r.erro;
        }
      return 0;
    };
  }
  ~FalhaProvocada() { ArquivoSaida::FalhaDeTeste = nullptr; }
  FalhaProvocada(const FalhaProvocada &) = delete;
  FalhaProvocada &operator=(const FalhaProvocada &) = delete;

  // How many calls were made to fail.
  int falhas() const { return falhas_; }

 private:
  std::vector<Regra> regras_;
  std::map<std::string, int> contagem_;
  int falhas_ = 0;
};

// The text of what `f` raised, or "" when it raised nothing.
template <class F>
std::string erroDe(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return {};
}
