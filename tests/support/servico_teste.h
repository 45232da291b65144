#pragma once
// The processes of the tests' services (the register's HTTPS service, the FTP server):
// one per test program, started at its first use and ended after the last test.
//
//   struct Servidor {
//     ProcessoServico processo{"the FTP server", "/usr/bin/python3", {script, ...}};
//   };
//   const int porta = UnicoDoPrograma<Servidor>().processo.pronto().toInt();

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The last-resort limit of the waits for a service or another child of a test: on a
// machine under heavy load one can take long to answer; this only keeps one that
// neither answers nor ends from holding its test until ctest kills it.
constexpr int kEsperaUltimoRecursoMs = 180000;

class ProcessoServico {
 public:
  // Starts `programa` and waits until it printed its first line on stdout (ready), or
  // ended: then it throws std::runtime_error at once with the service's own output
  // (likewise after kEsperaUltimoRecursoMs). `nome` names the service in those texts. The child inherits none of this
  // program's open files (the embedded engine's lock files among them) and ends by
  // itself when its stdin closes, as it does when this program ends.
  ProcessoServico(const QString &nome, const QString &programa, const QStringList &argumentos);
  // Kills it.
  ~ProcessoServico();
  ProcessoServico(const ProcessoServico &) = delete;
  ProcessoServico &operator=(const ProcessoServico &) = delete;

  // The first line, without its end.
  QByteArray pronto() const { return pronto_; }
  // What it wrote on stderr so far (a file, so that a service's log never fills a pipe).
  QByteArray registro() const;
  // False once it ended (looked at now).
  bool ativo();

 private:
  QString nome_;
  QTemporaryDir dir_;
  QProcess processo_;
  QByteArray pronto_;
};

// Runs `fim` after the test program's last test (EncerraServicosDeTeste, called by the
// test mains); the last registered runs first.
void AoFimDosTestes(std::function<void()> fim);
void EncerraServicosDeTeste();

// The one T of the test program: made at its first use, destroyed after the last test.
// When making it threw, every later use throws the same text at once.
template <class T>
T &UnicoDoPrograma() {
  static std::unique_ptr<T> unico;
  static std::string falha;
  if (!falha.empty()) throw std::runtime_error(falha);
  if (!unico) {
    try {
      unico = std::make_unique<T>();
    } catch (const std::exception &e) {
      falha = e.what();
      throw;
    }
    AoFimDosTestes([] { unico.reset(); });
  }
  return *unico;
}

// A TCP socket of 127.0.0.1, closed with this object; throws std::runtime_error when
// the system refuses it.
class SoqueteLocal {
 public:
  // Connected to `porta`.
  static SoqueteLocal Conectado(int porta);
  // Bound to a port the system picks and never listening: while it lives, no one else
  // takes the port and a connection to it is refused.
  static SoqueteLocal SemEscuta();
  ~SoqueteLocal();
  SoqueteLocal(SoqueteLocal &&outro) noexcept;
  SoqueteLocal &operator=(SoqueteLocal &&) = delete;
  // Its own port.
  int porta() const { return porta_; }

 private:
  explicit SoqueteLocal(int destino);
  int fd_ = -1;
  int porta_ = 0;
};

// Clears the proxy variables while it lives and puts them back after: a test whose
// transfers go to its own service on 127.0.0.1 must not send them through the machine's
// proxy (libcurl honours these variables, as the program keeps doing).
class SemProxy {
 public:
  SemProxy();
  ~SemProxy();
  SemProxy(const SemProxy &) = delete;
  SemProxy &operator=(const SemProxy &) = delete;

 private:
  std::vector<std::pair<const char *, QByteArray>> guardadas_;
};
