// A stop request that ends the program (here SIGTERM) starts nothing new once the
// screen it closed has returned: the main window runs in a child process, on a real
// FTP server of 127.0.0.1 as its update server, and is signalled while a menu screen
// is open after the start-up's own update check.

#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

#include "app/gamenu.h"
#include "app/sinais_encerramento.h"
#include "core/base/pasta_programa.h"
#include "core/db/data_module.h"
#include "core/ui/imp_rux.h"
#include "core/ui/usplash.h"
#include "core/update/download.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"
#include "tests/support/servidor_ftp.h"

namespace {

void linha(const QByteArray &t) {
  std::printf("%s\n", t.constData());
  std::fflush(stdout);
}

template <class D>
D *aberto() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) return d;
  return nullptr;
}

// The program's main window over the parent's program folder: MESTRE logs in, and once
// the start-up's update check has written its panel the kit import screen is opened
// from its menu item; "tela do kit" is printed when it shows. The messages shown after
// that and "fim" are printed once the window has closed.
const RegistroFilho kKitPeloMenu("kit-pelo-menu", [] {
  BloqueiaSinaisDeEncerramento();
  DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
  DefineEstadoRede([] { return EstadoRede::Lan; });
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  {
    TF_GAMENU w(dm);
    EncerraComSinais(&w);
    const QLabel *versoes = w.statusBar()->findChild<QLabel *>("PainelVersao");
    enum { Login, Verificacao, Kit, Pronto } etapa = Login;
    QTimer passo;
    QObject::connect(&passo, &QTimer::timeout, [&] {
      if (etapa == Login) {
        if (auto *login = aberto<TFrmSplash>()) {
          etapa = Verificacao;
          login->findChild<QLineEdit *>("USERNAME")->setText("MESTRE");
          auto *senha = login->findChild<QLineEdit *>("PASSWORD");
          senha->setText("M");
          senha->setFocus();
          QTest::keyClick(senha, Qt::Key_Return);
        }
      } else if (etapa == Verificacao) {
        if (versoes->text().isEmpty() || QApplication::activeModalWidget()) return;
        etapa = Kit;
        // Out of this timer's call: the screen's exec() runs in the menu item's.
        QTimer::singleShot(0, &w, [&w] { w.itemMenu("OPERUX")->trigger(); });
      } else if (etapa == Kit && aberto<TFImp_RUX>()) {
        etapa = Pronto;
        mensagens.limpa();
        linha("tela do kit");
      }
    });
    passo.start(10);
    w.show();
    QApplication::exec();
  }
  for (const QString &t : mensagens.textos()) linha("mensagem " + t.toUtf8());
  linha("fim");
  return 0;
});

// Last-resort limits: for the child to reach its point, and to end after the signal.
constexpr int kAteOPontoMs = 45000;
constexpr int kAteOFimMs = 40000;

}  // namespace

TEST(EncerramentoSemRede, ASignalThatClosesTheKitScreenStartsNoUpdateCheck) {
  BancoAtualizado banco;
  ServidorFtpTeste servidor;
  servidor.configura();
  banco.pasta.escreve("ZOKMAG.ini", "[IB]\r\nDONWLOAD=1\r\n");
  ASSERT_TRUE(banco.dm.DesconectaBanco());  // the embedded engine holds the file for one process

  ProcessoFilho filho("kit-pelo-menu", {{"ZOK_PASTA", banco.pasta.path()}});
  ASSERT_TRUE(filho.espera("tela do kit", kAteOPontoMs)) << filho.saida().constData();
  // The start-up's check reached the server: the check is on and finds it.
  const QByteArray antes = servidor.registro();
  ASSERT_EQ(antes.count("FTP session opened"), 1) << antes.constData();

  filho.sinaliza(SIGTERM);
  EXPECT_TRUE(filho.espera("fim", kAteOFimMs)) << "no end after the signal\n" << filho.saida().constData();
  EXPECT_EQ(filho.terminou(kAteOFimMs), 0);
  const QByteArray depois = servidor.registro();
  EXPECT_EQ(depois.count("FTP session opened"), 1) << depois.constData();
  EXPECT_FALSE(filho.saida().contains("mensagem ")) << filho.saida().constData();
}
