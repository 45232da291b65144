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
#include <utility>

#include "core/base/arquivo_saida.h"
#include "core/base/digesto_arquivo.h"
#include "core/base/mensagem.h"
#include "core/base/nova_versao.h"
#include "core/base/pasta_programa.h"

namespace {

constexpr int kFatiaMs = 100;
constexpr qint64 kBlocoCopia = 1 << 20;

QString Pasta(const QString &nome) { return QDir(PastaPrograma()).filePath(nome); }
QString Programa() { return Pasta(QString::fromLatin1(kNomePrograma)); }
QString Copia() { return Programa() + QStringLiteral(".old"); }

bool NaPasta(const QFileInfo &fi) {
  return QFileInfo(fi.absolutePath()).canonicalFilePath() == QFileInfo(PastaPrograma()).canonicalFilePath();
}

// True when `caminho` is a regular file (not a link) directly in the program folder.
bool ArquivoDaPasta(const QString &caminho) {
  if (caminho.isEmpty()) return false;
  const QFileInfo fi(caminho);
  return fi.isFile() && !fi.isSymLink() && NaPasta(fi);
}

// True when something (a file, a link, even a dangling one) has that name.
bool Existe(const QString &caminho) {
  const QFileInfo fi(caminho);
  return fi.exists() || fi.isSymLink();
}

// A copy of the main program kept by a run (a regular file, never a link).
bool HaCopia() {
  const QFileInfo fi(Copia());
  return fi.isFile() && !fi.isSymLink();
}

// The copy becomes the main program again (flushed, renamed, the folder flushed), with
// the copy's own mode: whatever holds the program's name is removed first, so that it
// lends the copy nothing. A kill in between leaves the copy alone, which the next run
// puts back; a failure leaves the copy where it is, for the next run.
void DevolveCopia() {
  if (Existe(Programa()) && !QFile::remove(Programa())) return;
  try {
    ArquivoSaida::Publica(Copia(), Programa(), ArquivoSaida::Acesso::Comum);
  } catch (const std::exception &) {
    // the copy stays; the next run puts it back first
  }
}

// A copy found at the start means the last run did not end: the setup it ran may have
// taken the program away or left it cut while writing it in place. The copy is the one
// known-good program, and it comes back over whatever holds the program's name.
void RecuperaPrograma() {
  if (HaCopia()) DevolveCopia();
}

}  // namespace

Atualizador::Atualizador() {
  ProcessaMensagens = [] { QCoreApplication::processEvents(); };
  Minimiza = [] {};
  Restaura = [] {};
  IniciaPrograma = [](const QString &programa) { return QProcess::startDetached(programa, {}, PastaPrograma()); };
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
  // A link goes as well (the link itself, never what it points to); nothing outside the
  // program folder is touched.
  // The programs' own files are never taken for a setup to delete.
  if (Exec.isEmpty()) return;
  for (const QString &f : {Exec, Exec + QString::fromLatin1(kExtensaoDigesto)}) {
    const QFileInfo fi(f);
    const QString nome = fi.fileName();
    if (nome == QLatin1String(kNomePrograma) || nome == QFileInfo(Copia()).fileName() ||
        nome == QLatin1String(kNomeInstalador))
      continue;
    if ((fi.isFile() || fi.isSymLink()) && NaPasta(fi)) QFile::remove(f);
  }
}

bool Atualizador::guardaPrograma() {
  ArquivoSaida::RemoveSobras(Copia());  // copies that a kill cut short
  // A copy that could not be put back stays the known-good program: never replaced by a
  // copy of what the program's name holds now, and no setup runs before it is back.
  if (HaCopia()) return false;
  QFile origem(Programa());
  if (!Existe(Programa())) return true;  // nothing to keep: the setup brings the program
  if (!origem.open(QIODevice::ReadOnly)) return false;
  const QString temporario = ArquivoSaida::NomeTemporario(Copia());
  QFile destino(temporario);
  if (!destino.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  bool ok = true;
  bool primeiro = true;
  while (ok && !origem.atEnd()) {
    const QByteArray bloco = origem.read(kBlocoCopia);
    ok = origem.error() == QFileDevice::NoError && destino.write(bloco) == bloco.size();
    if (ok && std::exchange(primeiro, false)) {
      ok = destino.flush();
      if (AoChegar) AoChegar(Etapa::Copiando);
    }
  }
  ok = ok && destino.flush() && destino.setPermissions(origem.permissions());
  destino.close();
  if (ok) {
    try {
      ArquivoSaida::Publica(temporario, Copia(), ArquivoSaida::Acesso::Comum);  // the program's own mode
      return true;
    } catch (const std::exception &) {
      ok = false;  // reported as a setup that was not run
    }
  }
  QFile::remove(temporario);
  return false;
}

namespace {
// A setup the updater stopped waiting for: kept, never deleted, for the rest of the
// updater's life.
QProcess *SetupDeixado = nullptr;
}  // namespace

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
    if (fim_) {
      setupRodando_ = true;
      SetupDeixado = p;
      return true;
    }
  }
  delete p;
  return true;
}

bool Atualizador::Executa() {
  ProcessaMensagens();
  Minimiza();
  RecuperaPrograma();
  espera(esperas.inicial);
  if (!LeNovaVersaoIni()) return false;
  espera(esperas.segunda);
  ProcessaMensagens();
  espera(esperas.terceira);

  const QString programa = Programa();
  bool executou = false;
  if (setupConfere()) {
    if (AoChegar) AoChegar(Etapa::AntesDaCopia);
    // Without a whole copy of the main program the setup is not run.
    if (guardaPrograma()) {
      QFile::setPermissions(Exec, QFile::permissions(Exec) | QFileDevice::ExeOwner);
      executou = ExecutaEEspera(Exec, {});
      if (AoChegar) AoChegar(Etapa::DepoisDoSetup);
      // A setup left running keeps the copy: it may still take the program away.
      if (!setupRodando_) {
        if (Existe(programa))
          QFile::remove(Copia());
        else if (HaCopia())
          DevolveCopia();
      }
    }
  } else {
    excluiSetupRecusado();
  }
  Restaura();
  if (!executou) MostraInformacao(QStringLiteral("Application 1 failed: ") + Exec);
  QFile::remove(CaminhoNovaVersao());
  if (!IniciaPrograma(programa)) {
    Restaura();
    MostraInformacao(QStringLiteral("Erro ao Executar: ") + programa);
  }
  return true;
}
