#pragma once
// A file-size limit for this process while the object lives (RLIMIT_FSIZE): a write
// past `bytes` fails with EFBIG, as on a full disk, once the bytes before it are
// written. It binds every file of the process, the database's included: only what
// reads the database, and writes no page of it, runs under it.

#include <sys/resource.h>

#include <csignal>

class LimiteDeArquivo {
 public:
  explicit LimiteDeArquivo(rlim_t bytes) : sinal_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (getrlimit(RLIMIT_FSIZE, &antes_) != 0) return;
    rlimit limite = antes_;
    limite.rlim_cur = bytes;
    ativo_ = setrlimit(RLIMIT_FSIZE, &limite) == 0;
  }
  ~LimiteDeArquivo() {
    if (ativo_) setrlimit(RLIMIT_FSIZE, &antes_);
    std::signal(SIGXFSZ, sinal_);
  }
  LimiteDeArquivo(const LimiteDeArquivo &) = delete;
  LimiteDeArquivo &operator=(const LimiteDeArquivo &) = delete;
  bool ativo() const { return ativo_; }

 private:
  rlimit antes_{};
  void (*sinal_)(int);
  bool ativo_ = false;
};
