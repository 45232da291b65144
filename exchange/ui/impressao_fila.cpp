#include "exchange/ui/impressao_fila.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrinter>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/base/arquivo_saida.h"
#include "core/base/impressora_padrao.h"

namespace {

// The printer draws the pages of a print preview through an engine of its own that
// records them.
bool EmPrevia(QPrinter &impressora) {
  const QPaintEngine *motor = impressora.paintEngine();
  return !motor || motor->type() == QPaintEngine::Picture;
}

}  // namespace

void ConfereEnvioFila(QPrinter &impressora) {
  if (impressora.outputFormat() != QPrinter::NativeFormat || !impressora.outputFileName().isEmpty()) return;
  if (EmPrevia(impressora)) return;
  ConfereEnvioImpressao(impressora.printerName());
}

ImpressaoEmArquivo::ImpressaoEmArquivo(QPrinter &impressora)
    : impressora_(impressora), arquivo_(impressora.outputFileName()) {
  if (arquivo_.isEmpty() || EmPrevia(impressora)) return;
  ArquivoSaida::RemoveSobras(arquivo_);
  const QString temporario = ArquivoSaida::NomeTemporario(arquivo_);
  // Created here, readable by the operator only: the printer's own writer opens it
  // truncated and keeps its mode. Kept open and locked while the job lives, so that
  // another writer of the name leaves it alone.
  const int fd = ::open(QFile::encodeName(temporario).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error((QString::fromUtf8("Não foi possível imprimir em ") + arquivo_ + QStringLiteral(": ") +
                              QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  fd_ = fd;
  temporario_ = temporario;
  impressora_.setOutputFileName(temporario_);
}

ImpressaoEmArquivo::~ImpressaoEmArquivo() {
  if (fd_ >= 0) ::close(fd_);
  if (temporario_.isEmpty()) return;
  impressora_.setOutputFileName(arquivo_);
  QFile::remove(temporario_);
}

void ImpressaoEmArquivo::conclui() {
  if (temporario_.isEmpty()) return;
  impressora_.setOutputFileName(arquivo_);
  const QString temporario = temporario_;
  temporario_.clear();
  if (QFileInfo(temporario).size() == 0) {
    QFile::remove(temporario);
    return;
  }
  try {
    ArquivoSaida::Publica(temporario, arquivo_);
  } catch (...) {
    QFile::remove(temporario);
    throw;
  }
}
