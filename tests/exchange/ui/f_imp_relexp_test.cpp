// The control-report viewer offscreen: loading a report, a missing file, and printing
// through the print dialog to a real CUPS queue of a scheduler the test starts, which
// leaves the chosen queue as the user's default; Cancel changes nothing.

#include "exchange/ui/f_imp_relexp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/base/impressora_padrao.h"
#include "core/base/texto.h"
#include "exchange/relatorio_controle.h"
#include "tests/support/telas.h"
#include "tests/exchange/relatorio_teste.h"
#include "tests/support/fixtures.h"
#include "tests/support/servico_teste.h"

extern char **environ;

namespace {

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

CupsPrivado cups;

relexp::DadosRelatorio Dados() { return DadosRelatorioTeste(); }

QStringList LinhasDoMemo(TFImp_Relexp &t) {
  QStringList l;
  auto *memo = t.findChild<QPlainTextEdit *>("Relexp_Memo");
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) l << b.text();
  return l;
}

class Visualizador : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  MensagensGravadas mensagens;
  QString caminho = dir.filePath("RELEXP.PRN");
  void SetUp() override { relexp::GravaRelatorio(caminho, Dados()); }
};

TEST_F(Visualizador, MostraORelatorio) {
  TFImp_Relexp t(caminho);
  EXPECT_EQ(t.windowTitle(), "Relexp.prn");
  auto *memo = filho<QPlainTextEdit>(&t, "Relexp_Memo");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(filho<QPushButton>(&t, "BitBtn2")->text(), "&Imprimir");
  EXPECT_EQ(filho<QPushButton>(&t, "BitBtn1")->text(), "&Sair");
  mostra(&t);
  EXPECT_EQ(t.windowTitle(), caminho);
  const QStringList linhas = LinhasDoMemo(t);
  ASSERT_EQ(linhas.size(), 49);
  EXPECT_EQ(linhas[0], "");
  EXPECT_EQ(linhas[9], QString::fromUtf8(" NOME   : SECRETARIA MUNICIPAL DE SAÚDE "));
  EXPECT_EQ(linhas[37], " REGISTROS GRAVADOS : 000013");
  EXPECT_EQ(linhas[48], "");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch()) << QFontInfo(memo->font()).family().toStdString();
  EXPECT_TRUE(mensagens.pedidos().empty());

  QTest::mouseClick(filho<QPushButton>(&t, "BitBtn1"), Qt::LeftButton);
  EXPECT_FALSE(t.isVisible());
}

TEST_F(Visualizador, ArquivoAusenteMostraOErroPadrao) {
  const QString ausente = dir.filePath("REab----.PRN");
  TFImp_Relexp t(ausente);
  mostra(&t);
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_NE(mensagens.pedidos()[0].texto.indexOf(ausente), -1) << mensagens.pedidos()[0].texto.toStdString();
  EXPECT_EQ(t.windowTitle(), "Relexp.prn");
  EXPECT_TRUE(filho<QPlainTextEdit>(&t, "Relexp_Memo")->toPlainText().isEmpty());
}

TEST_F(Visualizador, FalhaDaImpressaoLevantaErro) {
  TFImp_Relexp t(caminho);
  mostra(&t);
  QPrinter pdf;
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(dir.filePath("nao-existe/relatorio.pdf"));
  try {
    t.ImprimeEm(pdf);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(dir.filePath("nao-existe/relatorio.pdf")), -1) << e.what();
  }
}

// Printing against the private scheduler, with two queues; "ZokOutra" is the default
// before each test.
class ImpressaoCups : public Visualizador {
 protected:
  static constexpr const char *kFila = "ZokRelatorio";
  static constexpr const char *kOutra = "ZokOutra";

  void SetUp() override {
    for (const char *programa : {"cupsd", "lpadmin", "lpstat"})
      if (CupsPrivado::Executavel(programa).isEmpty())
        GTEST_SKIP() << "this machine has no CUPS scheduler (" << programa << " not found)";
    const QString erro = cups.Inicia({kFila, kOutra});
    ASSERT_TRUE(erro.isEmpty()) << "the private CUPS scheduler could not be set up: " << erro.toStdString();
    QFile::remove(cups.saida(kFila));
    ASSERT_TRUE(DefineImpressoraPadrao(kOutra));
    ASSERT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kOutra);
    Visualizador::SetUp();
  }

  // The text of the queue's output (a PDF) once the job has arrived; empty after 60 s.
  QString TextoDaFila(const QString &fila) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      if (CupsPrivado::Roda("lpstat", {"-o"}).trimmed().isEmpty() && QFileInfo(cups.saida(fila)).size() > 0) {
        QString erro;
        const QString texto = CupsPrivado::Roda("pdftotext", {"-layout", cups.saida(fila), "-"}, &erro);
        EXPECT_TRUE(erro.isEmpty()) << "pdftotext: " << erro.toStdString();
        return texto;
      }
      QTest::qWait(200);
    }
    return {};
  }
};

TEST_F(ImpressaoCups, ImprimeNaFilaEscolhidaQueFicaPadrao) {
  TFImp_Relexp t(caminho);
  mostra(&t);
  bool escolheu = false;
  quandoAberto([&t]() -> QDialog * { return t.findChild<QPrintDialog *>("impressora"); },
               [&escolheu](QDialog *d) {
                 auto *filas = d->findChild<QComboBox *>("printers");
                 auto *botoes = d->findChild<QDialogButtonBox *>();
                 if (filas && botoes && filas->findText(kFila) >= 0) {
                   filas->setCurrentIndex(filas->findText(kFila));
                   escolheu = true;
                   botoes->button(QDialogButtonBox::Ok)->click();
                 } else {
                   d->reject();
                 }
               });
  QTest::mouseClick(filho<QPushButton>(&t, "BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(escolheu) << "the print dialog did not offer the queue " << kFila;
  EXPECT_TRUE(mensagens.pedidos().empty()) << mensagens.textos().join("|").toStdString();
  EXPECT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kFila);

  ASSERT_FALSE(CupsPrivado::Executavel("pdftotext").isEmpty()) << "pdftotext (poppler-utils) is needed";
  const QString saida = TextoDaFila(kFila);
  ASSERT_FALSE(saida.isEmpty()) << "no job arrived in " << kFila << "\n" << cups.Log().toStdString();
  // The printed lines, in order.
  qsizetype pos = 0;
  for (const char *trecho :
       {"RELATORIO DE CONTROLE DE REMESSA", "ORGAO RESPONSAVEL PELA INFORMACAO", "SECRETARIA MUNICIPAL DE SAÚDE",
        "REGISTROS GRAVADOS : 000013", "ZOK(s) : 000003", "CAMPO DE CONTROLE : 1290", "(ENCAMINHAR ESTE RELATORIO"}) {
    const qsizetype achou = saida.indexOf(QString::fromUtf8(trecho), pos);
    EXPECT_GE(achou, 0) << trecho << " not found in order in:\n" << saida.toStdString();
    if (achou >= 0) pos = achou;
  }
  EXPECT_FALSE(QFile::exists(cups.saida(kOutra)));
}

TEST_F(ImpressaoCups, CancelarNaoMudaNada) {
  TFImp_Relexp t(caminho);
  mostra(&t);
  quandoAberto([&t]() -> QDialog * { return t.findChild<QPrintDialog *>("impressora"); },
               [](QDialog *d) {
                 if (auto *filas = d->findChild<QComboBox *>("printers"))
                   filas->setCurrentIndex(filas->findText(kFila));
                 d->reject();
               });
  QTest::mouseClick(filho<QPushButton>(&t, "BitBtn2"), Qt::LeftButton);
  EXPECT_TRUE(mensagens.pedidos().empty());
  EXPECT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kOutra);
  QTest::qWait(500);
  EXPECT_TRUE(CupsPrivado::Roda("lpstat", {"-o"}).trimmed().isEmpty());
  EXPECT_FALSE(QFile::exists(cups.saida(kFila)));
}

TEST_F(ImpressaoCups, DestinoQueNaoEFilaNaoMudaAPadrao) {
  for (const char *nome : {"", "NaoExiste", "/tmp/arquivo.pdf"}) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(DefineImpressoraPadrao(nome));
    EXPECT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kOutra);
  }
  // Printing to a file: nothing reaches a queue and the default stays.
  QPrinter pdf;
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(dir.filePath("relatorio.pdf"));
  TFImp_Relexp t(caminho);
  mostra(&t);
  t.ImprimeEm(pdf);
  EXPECT_GT(QFileInfo(dir.filePath("relatorio.pdf")).size(), 0);
  EXPECT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kOutra);
}

}  // namespace
