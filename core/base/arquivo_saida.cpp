#include "core/base/arquivo_saida.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

constexpr qsizetype kBuffer = 1 << 16;

// True when the test hook makes `chamada` fail; errno then holds its error.
bool falhaDeTeste(const char *chamada) {
  if (!ArquivoSaida::FalhaDeTeste) return false;
  const int erro = ArquivoSaida::FalhaDeTeste(chamada);
  if (erro != 0) errno = erro;
  return erro != 0;
}

[[noreturn]] void Falha(const char *acao, const QString &caminho, int erro) {
  throw std::runtime_error(
      (QString::fromUtf8(acao) + caminho + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(erro)))
          .toStdString());
}

// Writes all of `n` bytes, retrying short writes and interruptions; false with errno set.
bool escreveTudo(int fd, const char *dados, qsizetype n) {
  while (n > 0) {
    const ssize_t k = falhaDeTeste("write") ? -1 : ::write(fd, dados, static_cast<size_t>(n));
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (k == 0) {
      errno = ENOSPC;
      return false;
    }
    dados += k;
    n -= k;
  }
  return true;
}

// Flushes a folder's entries (a rename in it) to the disk. Some file systems refuse
// fsync on a folder; the rename itself has happened then, so that is not an error.
void descarregaPasta(const QString &caminho) {
  const QByteArray pasta = QFile::encodeName(QFileInfo(caminho).absolutePath());
  const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The permission bits of the regular file at `caminho`, if there is one. A link there
// lends nothing: it is replaced, and what it points to is not the file replaced.
std::optional<mode_t> ModoAnterior(const QString &caminho) {
  struct stat st {};
  if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 07777;
}

int abreExclusivo(const QByteArray &nome, mode_t modo) {
  int fd;
  do {
    fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::function<int(const char *)> ArquivoSaida::FalhaDeTeste;

void ArquivoSaida::RemoveSobras(const QString &caminho) {
  const QFileInfo fi(caminho);
  const QRegularExpression re(QStringLiteral("^\\.") + QRegularExpression::escape(fi.fileName()) +
                              QStringLiteral("\\.[0-9a-f]{1,16}\\.tmp$"));
  QDirIterator it(fi.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    if (!re.match(it.fileName()).hasMatch()) continue;
    const QByteArray nome = QFile::encodeName(it.filePath());
    // A link under such a name goes as a link: what it points to is never opened.
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      ::unlink(nome.constData());
      continue;
    }
    // A writer of this name at work holds its file locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(nome.constData());
    ::close(fd);
  }
}

void ArquivoSaida::Copia(const QString &origem, const QString &caminho, Acesso acesso) {
  QFile entrada(origem);
  const auto falhaLeitura = [&] {
    throw std::runtime_error(
        (QString::fromUtf8("Não foi possível ler o arquivo ") + origem + QStringLiteral(": ") + entrada.errorString())
            .toStdString());
  };
  if (!entrada.open(QIODevice::ReadOnly)) falhaLeitura();
  ArquivoSaida destino(caminho, acesso);
  for (QByteArray bloco; !(bloco = entrada.read(1 << 20)).isEmpty();) destino.escreve(bloco);
  if (entrada.error() != QFileDevice::NoError) falhaLeitura();
  destino.conclui();
}

QString ArquivoSaida::NomeTemporario(const QString &caminho) {
  const QFileInfo fi(caminho);
  for (;;) {
    const QString nome = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
                         QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".tmp");
    if (!QFileInfo::exists(nome)) return nome;
  }
}

ArquivoSaida::ArquivoSaida(const QString &caminho, Acesso acesso) : caminho_(caminho), acesso_(acesso) {
  const mode_t modo = acesso == Acesso::SoOperador ? 0600 : 0666;
  RemoveSobras(caminho);
  for (int tentativa = 0; fd_ < 0; ++tentativa) {
    temporario_ = NomeTemporario(caminho);
    nomeTemporario_ = QFile::encodeName(temporario_);
    fd_ = abreExclusivo(nomeTemporario_, modo);
    if (fd_ < 0 && (errno != EEXIST || tentativa > 10)) Falha("Não foi possível criar o arquivo ", caminho_, errno);
  }
  // Held until the file is closed: RemoveSobras of another writer leaves it alone.
  (void)::flock(fd_, LOCK_EX | LOCK_NB);
  // A file replaced keeps its permissions (a settings file protected by the operator
  // stays protected, a report the operator shared stays shared).
  if (const std::optional<mode_t> anterior = ModoAnterior(caminho_)) (void)::fchmod(fd_, *anterior);
  buffer_.reserve(kBuffer);
}

ArquivoSaida::~ArquivoSaida() {
  if (completo_) ::unlink(nomeTemporario_.constData());
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(nomeTemporario_.constData());
}

void ArquivoSaida::falha(const char *acao, int erro) {
  ::close(fd_);
  fd_ = -1;
  ::unlink(nomeTemporario_.constData());
  Falha(acao, caminho_, erro);
}

void ArquivoSaida::descarrega() {
  if (buffer_.isEmpty()) return;
  if (!escreveTudo(fd_, buffer_.constData(), buffer_.size())) falha("Não foi possível gravar o arquivo ", errno);
  buffer_.resize(0);  // keeps its room for the next pieces
}

void ArquivoSaida::escreve(const char *dados, qsizetype tamanho) {
  if (fd_ < 0) throw std::logic_error("ArquivoSaida: escrita depois de concluído");
  if (buffer_.size() + tamanho > kBuffer) descarrega();
  if (tamanho >= kBuffer) {
    if (!escreveTudo(fd_, dados, tamanho)) falha("Não foi possível gravar o arquivo ", errno);
    return;
  }
  buffer_.append(dados, tamanho);
}

void ArquivoSaida::completa() {
  if (fd_ < 0) throw std::logic_error("ArquivoSaida: concluído duas vezes");
  descarrega();
  if (falhaDeTeste("fsync") || ::fsync(fd_) != 0) falha("Não foi possível gravar o arquivo ", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || falhaDeTeste("close")) {
    const int erro = errno;
    ::unlink(nomeTemporario_.constData());
    Falha("Não foi possível gravar o arquivo ", caminho_, erro);
  }
  completo_ = true;
}

void ArquivoSaida::publica() {
  if (!completo_) throw std::logic_error("ArquivoSaida: publicado sem estar completo");
  completo_ = false;
  if (falhaDeTeste("rename") || ::rename(nomeTemporario_.constData(), QFile::encodeName(caminho_).constData()) != 0) {
    const int erro = errno;
    ::unlink(nomeTemporario_.constData());
    Falha("Não foi possível gravar o arquivo ", caminho_, erro);
  }
  descarregaPasta(caminho_);
}

void ArquivoSaida::Publica(const QString &temporario, const QString &caminho, Acesso acesso) {
  const QByteArray tmp = QFile::encodeName(temporario);
  // Only a regular file is put in place, never a link: a link would make the final name
  // point at a file elsewhere.
  const int fd = ::open(tmp.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP)
    throw std::runtime_error((QString::fromUtf8("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                              temporario + QString::fromUtf8(" é um link simbólico"))
                                 .toStdString());
  if (fd < 0) Falha("Não foi possível abrir o arquivo ", temporario, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || falhaDeTeste("fsync") || ::fsync(fd) != 0) {
    const int erro = errno;
    ::close(fd);
    Falha("Não foi possível gravar o arquivo ", caminho, erro);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error((QString::fromUtf8("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                              temporario + QString::fromUtf8(" não é um arquivo comum"))
                                 .toStdString());
  }
  const std::optional<mode_t> anterior = ModoAnterior(caminho);
  const mode_t modo = anterior ? *anterior : acesso == Acesso::SoOperador ? mode_t{0600} : st.st_mode & 07777;
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != modo && (falhaDeTeste("fchmod") || ::fchmod(fd, modo) != 0)) {
    const int erro = errno;
    ::close(fd);
    Falha("Não foi possível proteger o arquivo ", caminho, erro);
  }
  ::close(fd);
  if (falhaDeTeste("rename") || ::rename(tmp.constData(), QFile::encodeName(caminho).constData()) != 0)
    Falha("Não foi possível gravar o arquivo ", caminho, errno);
  descarregaPasta(caminho);
}
