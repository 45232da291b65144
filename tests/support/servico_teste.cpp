/*
 * Starts and watches the tests' helper processes and keeps the list of cleanups that runs when the
 * test program ends. ProcessoServico starts a child whose stderr goes to a file in its own
 * temporary folder and whose inherited descriptors close on exec, then blocks until the child
 * prints a first stdout line or fails; registro and ativo look at that file and the child's state
 * later. AoFimDosTestes queues callbacks that EncerraServicosDeTeste runs, the last one first.
 * SemProxy clears the proxy variables for its lifetime, and SoqueteLocal owns one loopback TCP
 * socket.
 */
#include "tests/support/servico_teste.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// A function-local static is built at its first call, so the list exists whenever AoFimDosTestes
// is first called, whatever the order of static initialization.
std::vector<std::function<void()>> &fins() {
  static std::vector<std::function<void()>> f;
  return f;
}

// In the child, before exec: every descriptor above stderr closes on exec.
void FechaHerdados() {
  // One call marks every descriptor from 3 up as close-on-exec. When it fails, fcntl marks each
  // one up to the sysconf limit, capped at 65536; an unknown limit (-1) also gives 65536.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  const long maximo = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (maximo > 0 && maximo < 65536 ? maximo : 65536); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

ProcessoServico::ProcessoServico(const QString &nome, const QString &programa, const QStringList &argumentos)
    : nome_(nome) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder for " + nome.toStdString());
  processo_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.txt")));
  // The modifier runs in the child between fork and exec, so the parent's descriptors stay open in
  // the parent.
  processo_.setChildProcessModifier(FechaHerdados);
  processo_.start(programa, argumentos);
  // Gathers stdout and the stderr file before the kill, then waits for the child, so no child is
  // left behind when the exception is thrown.
  const auto falha = [&](const QString &oque) {
    const QByteArray saida = processo_.readAllStandardOutput() + registro();
    processo_.kill();
    processo_.waitForFinished(-1);
    return std::runtime_error((nome_ + QLatin1Char(' ') + oque).toStdString() + "; its output:\n" +
                              saida.toStdString());
  };
  // A single deadline covers both the start and the wait for the first line, so the whole
  // constructor waits at most 180 s.
  QDeadlineTimer prazo(kEsperaUltimoRecursoMs);
  if (!processo_.waitForStarted(static_cast<int>(prazo.remainingTime())))
    throw falha(QStringLiteral("could not be started (%1 %2): %3")
                    .arg(programa, argumentos.join(QLatin1Char(' ')), processo_.errorString()));
  // A line can arrive over several reads, so output is added up until a newline appears; anything
  // after that first newline is dropped.
  for (;;) {
    pronto_ += processo_.readAllStandardOutput();
    if (const qsizetype fim = pronto_.indexOf('\n'); fim >= 0) {
      pronto_.truncate(fim);
      return;
    }
    // Checked after reading, so a line the child printed just before it exited still counts as
    // ready.
    if (processo_.state() == QProcess::NotRunning)
      throw falha(QStringLiteral("ended before it was ready (exit code %1)").arg(processo_.exitCode()));
    if (prazo.hasExpired())
      throw falha(QStringLiteral("printed no first line within %1 s").arg(kEsperaUltimoRecursoMs / 1000));
    processo_.waitForReadyRead(static_cast<int>(prazo.remainingTime()));
  }
}

ProcessoServico::~ProcessoServico() {
  processo_.kill();
  processo_.waitForFinished(-1);
}

QByteArray ProcessoServico::registro() const {
  QFile f(dir_.filePath(QStringLiteral("stderr.txt")));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A zero wait lets QProcess notice an exit without an event loop, so the state it reports is
// current.
bool ProcessoServico::ativo() {
  processo_.waitForFinished(0);
  return processo_.state() != QProcess::NotRunning;
}

void AoFimDosTestes(std::function<void()> fim) { fins().push_back(std::move(fim)); }

// Each callback is moved out and popped before it runs, so a callback that calls AoFimDosTestes
// adds one that runs next, and no callback runs twice.
void EncerraServicosDeTeste() {
  while (!fins().empty()) {
    const std::function<void()> fim = std::move(fins().back());
    fins().pop_back();
    fim();
  }
}

// Only variables that are set are saved, so the destructor restores exactly those, including ones
// set to an empty value.
SemProxy::SemProxy() {
  for (const char *nome : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                           "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    if (!qEnvironmentVariableIsSet(nome)) continue;
    guardadas_.emplace_back(nome, qgetenv(nome));
    qunsetenv(nome);
  }
}

SemProxy::~SemProxy() {
  for (const auto &[nome, valor] : guardadas_) qputenv(nome, valor);
}

SoqueteLocal SoqueteLocal::Conectado(int porta) { return SoqueteLocal(porta); }

SoqueteLocal SoqueteLocal::SemEscuta() { return SoqueteLocal(0); }

// A nonzero target connects to it; zero binds port 0 so the system picks a port. In both cases
// getsockname gives this socket's own local port.
SoqueteLocal::SoqueteLocal(int destino) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(destino));
  socklen_t n = sizeof a;
  auto *endereco = reinterpret_cast<sockaddr *>(&a);
  if (fd_ < 0 || (destino > 0 ? ::connect(fd_, endereco, n) : ::bind(fd_, endereco, n)) != 0 ||
      ::getsockname(fd_, endereco, &n) != 0) {
    // errno is copied before close(), which could change it.
    const std::string erro = std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error((destino > 0 ? "cannot connect to 127.0.0.1:" + std::to_string(destino)
                                          : std::string("cannot bind a port of 127.0.0.1")) +
                             ": " + erro);
  }
  porta_ = ntohs(a.sin_port);
}

// The moved-from object gets -1 so its destructor closes nothing.
SoqueteLocal::SoqueteLocal(SoqueteLocal &&outro) noexcept : fd_(outro.fd_), porta_(outro.porta_) { outro.fd_ = -1; }

SoqueteLocal::~SoqueteLocal() {
  if (fd_ >= 0) ::close(fd_);
}
