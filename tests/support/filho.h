#pragma once
// Child processes for the kill tests: the test program runs itself again with
// ZOK_FILHO=<role>; its main then runs the role's function instead of the tests. The
// parent waits for a marker line the child prints at the moment it wants to be killed,
// kills it with SIGKILL and checks what is left on disk.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "tests/support/servico_teste.h"

// Registers a child role (at static initialisation: `static RegistroFilho r("nome", fn);`).
struct RegistroFilho {
  RegistroFilho(const char *papel, std::function<int()> funcao);
};
// The role of this process (empty in the parent) and the function of a role.
QByteArray PapelFilho();
int ExecutaFilho(const QByteArray &papel);

// In the child: prints `marca` on its own line and waits to be killed.
[[noreturn]] void AvisaEAguarda(const char *marca);
// The value of an environment variable set by the parent.
QString ParametroFilho(const char *nome);

// In the parent: runs the role with the given variables. espera(): until the child
// printed `marca` (true) or ended or timed out (false). mata(): SIGKILL and wait. Once
// the child has ended, saida() holds all it printed.
class ProcessoFilho {
 public:
  ProcessoFilho(const char *papel, const std::map<QString, QString> &parametros);
  ~ProcessoFilho();
  ProcessoFilho(const ProcessoFilho &) = delete;
  ProcessoFilho &operator=(const ProcessoFilho &) = delete;
  bool espera(const char *marca, int ms = kEsperaUltimoRecursoMs);
  // Kills after `ms` milliseconds, or earlier when the child ended by itself; true when killed.
  bool mataApos(int ms);
  void mata();
  // Sends `sinal` (SIGTERM, SIGINT) to the child.
  void sinaliza(int sinal);
  // Waits for the child's own end; its exit code (-1 when it did not end normally).
  int terminou(int ms = kEsperaUltimoRecursoMs);
  QByteArray saida() const { return saida_; }

 private:
  void drena();
  QTemporaryDir travas_;  // the child's lock folder
  long long pid_ = -1;
  int fdSaida_ = -1;
  QByteArray saida_;
  bool morto_ = false;
};
