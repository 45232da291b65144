#include "installer/atualizador.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <exception>

#include "core/base/digesto_arquivo.h"
#include "core/base/mensagem.h"
#include "core/base/nova_versao.h"
#include "core/base/pasta_programa.h"

namespace {

constexpr int kFatiaMs = 100;

QString Pasta(const QString &nome) { return QDir(PastaPrograma()).filePath(nome); }

// True when `caminho` is a regular file (not a link) directly in the program folder.
bool ArquivoDaPasta(const QString &caminho) {
  if (caminho.isEmpty()) return false;
  const QFileInfo fi(caminho);
  if (!fi.isFile() || fi.isSymLink()) return false;
  return QFileInfo(fi.absolutePath()).canonicalFilePath() == QFileInfo(PastaPrograma()).canonicalFilePath();
}

}  // namespace

Atualizador::Atualizador() {
  ProcessaMensagens = [] { QCoreApplication::processEvents(); };
  Minimiza = [] {};
  Restaura = [] {};
}

void Atualizador::espera(int ms) {
  // The window stays responsive while the main program ends.
  QDeadlineTimer prazo(ms);
  while (!prazo.hasExpired() && !fim_) {
    ProcessaMensagens();
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kFatiaMs, std::max<qint64>(prazo.remainingTime(), 0))));
  }
}

bool Atualizador::LeNovaVersaoIni() {
  try {
    const QString caminho = CaminhoNovaVersao();
    if (!QFileInfo(caminho).isFile()) return false;
    Exec = LeExecNovaVersao(caminho);
    return true;
  } catch (const std::exception &) {
    return false;  // an unreadable hand-over file: nothing is done
  }
}

bool Atualizador::setupConfere() const {
  if (!ArquivoDaPasta(Exec) || !ArquivoDaPasta(Exec + QString::fromLatin1(kExtensaoDigesto))) return false;
  QFile digesto(Exec + QString::fromLatin1(kExtensaoDigesto));
  if (!digesto.open(QIODevice::ReadOnly)) return false;
  return ArquivoConfere(Exec, digesto.read(kTamanhoMaximoDigesto));
}

void Atualizador::excluiSetupRecusado() const {
  for (const QString &f : {Exec, Exec + QString::fromLatin1(kExtensaoDigesto)})
    if (ArquivoDaPasta(f)) QFile::remove(f);
}

bool Atualizador::ExecutaEEspera(const QString &arquivo, const QStringList &parametros) {
  // Deleting a QProcess kills its program: one that is left when the wait stops early
  // is not deleted, so that the setup always runs to its own end.
  auto *p = new QProcess;
  p->setProgram(arquivo);
  p->setArguments(parametros);
  p->setWorkingDirectory(PastaPrograma());
  p->start();
  if (!p->waitForStarted()) {
    delete p;
    return false;
  }
  while (!p->waitForFinished(kFatiaMs)) {
    if (p->state() == QProcess::NotRunning) break;
    ProcessaMensagens();
    if (fim_) return true;
  }
  delete p;
  return true;
}

bool Atualizador::Executa() {
  ProcessaMensagens();
  Minimiza();
  espera(esperas.inicial);
  if (!LeNovaVersaoIni()) return false;
  espera(esperas.segunda);
  ProcessaMensagens();
  espera(esperas.terceira);

  const QString programa = Pasta(QString::fromLatin1(kNomePrograma));
  const QString antigo = programa + QStringLiteral(".old");
  bool executou = false;
  if (setupConfere()) {
    QFile::remove(antigo);
    const bool guardado = QFile::rename(programa, antigo);
    QFile::setPermissions(Exec, QFile::permissions(Exec) | QFileDevice::ExeOwner);
    executou = ExecutaEEspera(Exec, {});
    if (guardado) {
      if (QFileInfo::exists(programa))
        QFile::remove(antigo);
      else
        QFile::rename(antigo, programa);
    }
  } else {
    excluiSetupRecusado();
  }
  Restaura();
  if (!executou) MostraInformacao(QStringLiteral("Application 1 failed: ") + Exec);
  QFile::remove(CaminhoNovaVersao());
  if (!QProcess::startDetached(programa, {}, PastaPrograma())) {
    Restaura();
    MostraInformacao(QStringLiteral("Erro ao Executar: ") + programa);
  }
  return true;
}
