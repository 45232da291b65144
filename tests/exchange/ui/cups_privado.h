#pragma once
// A CUPS scheduler of a screen test program's own, for printing to real queues.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include "tests/support/servico_teste.h"
#include "tests/support/telas.h"

extern char **environ;

// A CUPS scheduler of this test program's own, listening only on a unix socket in a
// folder of its own. libcups reads the server, its options folder and HOME once per
// thread, at its first call, so they are set before main(): no CUPS call of this
// program reaches the machine's scheduler or writes the machine's or the user's
// lpoptions.
class CupsPrivado {
 public:
  CupsPrivado() {
    const char *tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp && std::strlen(tmp) < 60 ? tmp : "/tmp") + "/zok-cups-XXXXXX";
    if (!mkdtemp(modelo.data())) return;
    chmod(modelo.c_str(), 0755);  // the scheduler's filters run as its own user
    pasta_ = QString::fromStdString(modelo);
    std::filesystem::create_directories(modelo + "/cliente/.cups");
    setenv("CUPS_SERVER", (modelo + "/cups.sock").c_str(), 1);
    setenv("CUPS_SERVERROOT", (modelo + "/cliente").c_str(), 1);  // lpoptions of root
    setenv("HOME", (modelo + "/cliente").c_str(), 1);             // lpoptions of other users
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }
  ~CupsPrivado() {
    Para();
    if (!pasta_.isEmpty()) std::filesystem::remove_all(pasta_.toStdString());
  }
  CupsPrivado(const CupsPrivado &) = delete;
  CupsPrivado &operator=(const CupsPrivado &) = delete;

  QString saida(const QString &fila) const { return pasta_ + "/out-" + fila; }

  // Empty when the machine has no CUPS scheduler at all.
  static QString Executavel(const QString &nome) {
    return QStandardPaths::findExecutable(nome, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
  }

  // Starts the scheduler (once) with the queues; returns an error text, empty on success.
  QString Inicia(const QStringList &filas) {
    if (pid_ > 0) return {};
    if (pasta_.isEmpty()) return "no temporary folder for the scheduler";
    const QString p = pasta_;
    for (const char *sub : {"srv", "spool", "cache", "state", "log"})
      std::filesystem::create_directories((p + "/" + sub).toStdString());
    Escreve(p + "/cupsd.conf", "Listen " + p +
                                   "/cups.sock\n"
                                   "Browsing No\nBrowseLocalProtocols none\nWebInterface No\nLogLevel warn\n"
                                   "DefaultPolicy zok\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy zok>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    Escreve(p + "/cups-files.conf", "ServerRoot " + p + "/srv\nRequestRoot " + p + "/spool\nCacheDir " + p +
                                        "/cache\nStateDir " + p + "/state\nErrorLog " + p +
                                        "/log/error_log\nAccessLog " + p + "/log/access_log\nPageLog " + p +
                                        "/log/page_log\nFileDevice Yes\n");
    const std::string cupsd = Executavel("cupsd").toStdString();
    const std::string conf = (p + "/cupsd.conf").toStdString(), files = (p + "/cups-files.conf").toStdString();
    const std::string log = (p + "/log/cupsd.out").toStdString();
    std::string a0 = cupsd, a1 = "-f", a2 = "-c", a4 = "-s";
    char *argv[] = {
        a0.data(), a1.data(), a2.data(), const_cast<char *>(conf.c_str()), a4.data(), const_cast<char *>(files.c_str()),
        nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      // The scheduler ends with this test program, even when the program crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execve(cupsd.c_str(), argv, environ);
      _exit(127);
    }
    if (pid_ < 0) {
      pid_ = 0;
      return "cupsd could not be started: " + QString::fromLocal8Bit(std::strerror(errno));
    }
    QElapsedTimer t;
    t.start();
    while (!Roda("lpstat", {"-r"}).startsWith("scheduler is running")) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return "cupsd stopped at start-up:\n" + Log();
      }
      if (t.elapsed() > kEsperaUltimoRecursoMs)
        return QStringLiteral("cupsd did not answer within %1 s:\n").arg(kEsperaUltimoRecursoMs / 1000) + Log();
      QTest::qWait(100);
    }
    for (const QString &fila : filas) {
      QString erro;
      Roda("lpadmin",
           {"-p", fila, "-E", "-v", "file://" + saida(fila), "-m", "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"},
           &erro);
      if (!erro.isEmpty()) return "lpadmin " + fila + " failed: " + erro;
    }
    return {};
  }

  void Para() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // Runs a CUPS client against this scheduler; its output. `erro` gets a failure's text.
  static QString Roda(const QString &programa, const QStringList &args, QString *erro = nullptr) {
    QProcess pr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");  // messages compared as the C locale writes them
    pr.setProcessEnvironment(env);
    pr.start(Executavel(programa), args);
    const bool ok =
        pr.waitForFinished(kEsperaUltimoRecursoMs) && pr.exitStatus() == QProcess::NormalExit && pr.exitCode() == 0;
    const QString err = QString::fromLocal8Bit(pr.readAllStandardError());
    if (!ok && erro) *erro = err.isEmpty() ? QStringLiteral("exit code %1").arg(pr.exitCode()) : err;
    return QString::fromLocal8Bit(pr.readAllStandardOutput());
  }

  // The queues of the printing tests: two that print, one that refuses jobs
  // (cupsreject) and one that is stopped (cupsdisable) and holds them.
  static constexpr const char *kFila = "ZokRelatorio";
  static constexpr const char *kOutra = "ZokOutra";
  static constexpr const char *kRecusa = "ZokRecusa";
  static constexpr const char *kParada = "ZokParada";

  // The CUPS program this machine lacks, empty when it has them all.
  static QString ProgramaAusente() {
    for (const char *programa :
         {"cupsd", "lpadmin", "lpstat", "cupsreject", "cupsdisable", "cupsenable", "cancel", "pdftotext"})
      if (Executavel(programa).isEmpty()) return QString::fromLatin1(programa);
    return {};
  }

  // Starts the scheduler with the four queues (once) and brings them to their states:
  // no job left, no output file, the refusing queue refusing, the stopped one stopped.
  // An error text, empty on success.
  QString PreparaFilas() {
    QString erro = Inicia({kFila, kOutra, kRecusa, kParada});
    if (!erro.isEmpty()) return erro;
    Roda("cancel", {"-a"}, &erro);
    Roda("cupsreject", {kRecusa}, &erro);
    Roda("cupsdisable", {kParada}, &erro);
    for (const char *fila : {kFila, kOutra, kRecusa, kParada}) QFile::remove(saida(fila));
    return erro;
  }

  // The jobs waiting in `fila`, one line each.
  static QStringList Trabalhos(const QString &fila) {
    return Roda("lpstat", {"-o", fila}).split('\n', Qt::SkipEmptyParts);
  }

  // The text of the queue's output (a PDF) once its job has left the queue: empty when
  // the job printed nothing, or the scheduler ended, or the job was still queued after
  // the last-resort limit (a failure that says so).
  QString TextoDaFila(const QString &fila) const {
    QElapsedTimer t;
    t.start();
    while (!Trabalhos(fila).isEmpty()) {
      // (Looked at without reaping it: Para() still waits for it.)
      siginfo_t fim{};
      if (pid_ <= 0 ||
          (waitid(P_PID, static_cast<id_t>(pid_), &fim, WEXITED | WNOHANG | WNOWAIT) == 0 && fim.si_pid == pid_)) {
        ADD_FAILURE() << "the scheduler ended while a job waited in " << fila.toStdString();
        return {};
      }
      if (t.elapsed() > kEsperaUltimoRecursoMs) {
        ADD_FAILURE() << "the job of " << fila.toStdString() << " did not leave its queue within "
                      << kEsperaUltimoRecursoMs / 1000 << " s";
        return {};
      }
      QTest::qWait(200);
    }
    if (QFileInfo(saida(fila)).size() == 0) return {};
    return Roda("pdftotext", {"-layout", saida(fila), "-"});
  }

  // The default destination as `lpstat -d` reports it for this user.
  static QString Padrao() { return Roda("lpstat", {"-d"}).trimmed(); }

  QString Log() const {
    QString s;
    for (const char *f : {"/log/cupsd.out", "/log/error_log"}) {
      QFile arq(pasta_ + f);
      if (arq.open(QIODevice::ReadOnly)) s += QString::fromLocal8Bit(arq.readAll().right(3000));
    }
    return s;
  }

 private:
  static void Escreve(const QString &caminho, const QString &conteudo) {
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly)) f.write(conteudo.toUtf8());
  }
  QString pasta_;
  pid_t pid_ = 0;
};

// The one scheduler of the test program, defined in one of its test files.
extern CupsPrivado cups;

// In a printing test: skips it on a machine without CUPS, else brings the private
// scheduler's queues to their states (CupsPrivado::PreparaFilas) or fails.
#define ZOK_PREPARA_FILAS()                                                                                  \
  do {                                                                                                       \
    if (const QString falta = CupsPrivado::ProgramaAusente(); !falta.isEmpty())                              \
      GTEST_SKIP() << "this machine has no CUPS scheduler (" << falta.toStdString() << " not found)";        \
    const QString erro = cups.PreparaFilas();                                                                \
    ASSERT_TRUE(erro.isEmpty()) << "the private CUPS scheduler could not be set up: " << erro.toStdString(); \
  } while (false)

// Answers a print dialog: picks the queue `fila` and presses OK; without that queue
// among its printers it cancels and answers false.
inline bool EscolheFila(QDialog *d, const QString &fila) {
  auto *filas = d->findChild<QComboBox *>("printers");
  auto *botoes = d->findChild<QDialogButtonBox *>();
  if (!filas || !botoes || filas->findText(fila) < 0) {
    d->reject();
    return false;
  }
  filas->setCurrentIndex(filas->findText(fila));
  botoes->button(QDialogButtonBox::Ok)->click();
  return true;
}

// Answers a print dialog with its last printer, "Imprimir para arquivo (PDF)", into the
// file `arquivo` (which must not exist: the dialog would ask about replacing it) and
// presses OK; false when the dialog had no such entry.
inline bool EscolheArquivo(QDialog *d, const QString &arquivo) {
  auto *filas = d->findChild<QComboBox *>("printers");
  auto *nome = d->findChild<QLineEdit *>("filename");
  auto *botoes = d->findChild<QDialogButtonBox *>();
  if (!filas || !nome || !botoes || filas->count() == 0) {
    d->reject();
    return false;
  }
  filas->setCurrentIndex(filas->count() - 1);
  nome->setText(arquivo);
  botoes->button(QDialogButtonBox::Ok)->click();
  return true;
}

// Clicks the button `botao` of `tela` and answers the print dialog `dialogo` it opens
// with the queue `fila`; false when the dialog did not offer it.
inline bool ImprimeNaFila(QWidget *tela, const char *botao, const char *dialogo, const QString &fila) {
  bool escolheu = false;
  quandoAberto([tela, dialogo]() -> QDialog * { return tela->findChild<QPrintDialog *>(dialogo); },
               [&escolheu, fila](QDialog *d) { escolheu = EscolheFila(d, fila); });
  QTest::mouseClick(tela->findChild<QPushButton *>(botao), Qt::LeftButton);
  return escolheu;
}
