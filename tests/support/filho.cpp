#include "tests/support/filho.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

extern char **environ;

namespace {
std::map<QByteArray, std::function<int()>> &papeis() {
  static std::map<QByteArray, std::function<int()>> m;
  return m;
}
}  // namespace

RegistroFilho::RegistroFilho(const char *papel, std::function<int()> funcao) { papeis()[papel] = std::move(funcao); }

QByteArray PapelFilho() { return qgetenv("ZOK_FILHO"); }

int ExecutaFilho(const QByteArray &papel) {
  auto it = papeis().find(papel);
  if (it == papeis().end()) {
    std::fprintf(stderr, "unknown child role %s\n", papel.constData());
    return 2;
  }
  return it->second();
}

void AvisaEAguarda(const char *marca) {
  std::printf("%s\n", marca);
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

QString ParametroFilho(const char *nome) { return QString::fromLocal8Bit(qgetenv(nome)); }

ProcessoFilho::ProcessoFilho(const char *papel, const std::map<QString, QString> &parametros) {
  int tubo[2];
  if (::pipe(tubo) != 0) throw std::runtime_error("pipe");
  // The child's embedded engine gets a lock folder of its own: the engine's mutexes in
  // shared memory are not robust, and one a killed child held would leave every later
  // process of the shared folder waiting for it forever (the parent opens the database
  // only once the child is gone).
  if (!travas_.isValid()) throw std::runtime_error("lock folder");
  std::vector<QByteArray> env;
  for (char **e = environ; *e; ++e)
    if (!QByteArray(*e).startsWith("FIREBIRD_LOCK=")) env.emplace_back(*e);
  env.push_back("FIREBIRD_LOCK=" + QFile::encodeName(travas_.path()));
  env.push_back(QByteArray("ZOK_FILHO=") + papel);
  for (const auto &[k, v] : parametros) env.push_back((k + "=" + v).toLocal8Bit());
  std::vector<char *> envp;
  for (QByteArray &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  QByteArray programa = QFile::encodeName(QCoreApplication::applicationFilePath());
  char *argv[] = {programa.data(), nullptr};
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&acoes, tubo[0]);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, programa.constData(), &acoes, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  ::close(tubo[1]);
  if (r != 0) {
    ::close(tubo[0]);
    throw std::runtime_error("posix_spawn");
  }
  pid_ = pid;
  fdSaida_ = tubo[0];
}

ProcessoFilho::~ProcessoFilho() {
  if (pid_ > 0 && !morto_) mata();
  if (fdSaida_ >= 0) ::close(fdSaida_);
}

bool ProcessoFilho::espera(const char *marca, int ms) {
  const QByteArray procurado = QByteArray(marca) + '\n';
  QElapsedTimer t;
  t.start();
  while (!saida_.contains(procurado)) {
    const qint64 resta = ms - t.elapsed();
    if (resta <= 0) return false;
    pollfd p{fdSaida_, POLLIN, 0};
    const int pronto = ::poll(&p, 1, static_cast<int>(resta));
    if (pronto < 0 && errno == EINTR) continue;  // a signal of this process, not the child's output
    if (pronto <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(fdSaida_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    saida_.append(buf, n);
  }
  return true;
}

bool ProcessoFilho::mataApos(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    int status = 0;
    if (::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == static_cast<pid_t>(pid_)) {
      morto_ = true;
      drena();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  mata();
  return true;
}

void ProcessoFilho::mata() {
  if (morto_) return;
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  morto_ = true;
  drena();
}

void ProcessoFilho::drena() {
  // The child is gone: what it wrote is in the pipe, and its end of the pipe is closed
  // (unless a process it started holds it still: then what came within a second).
  char buf[4096];
  pollfd p{fdSaida_, POLLIN, 0};
  for (ssize_t n; ::poll(&p, 1, 1000) > 0 && (n = ::read(fdSaida_, buf, sizeof buf)) > 0;) saida_.append(buf, n);
}

void ProcessoFilho::sinaliza(int sinal) {
  if (!morto_) ::kill(static_cast<pid_t>(pid_), sinal);
}

int ProcessoFilho::terminou(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    int status = 0;
    if (::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == static_cast<pid_t>(pid_)) {
      morto_ = true;
      drena();
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  mata();
  return -1;
}
