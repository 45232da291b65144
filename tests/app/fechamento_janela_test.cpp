// The main window's close, however it is asked for, is one stop: during a production
// import it stops the import (its copy held inside the engine until the stop's cancel
// ends it), waits for the import's screen to close and only then closes the connection,
// letting the window's events through meanwhile (the closing held inside the engine
// too), without a second closing for a second request and without opening a screen for
// a menu command fired then, and saying that it writes. The session's end (Qt's Quit
// event) is the same stop, and ends the event loop. In a new session "Gravar" brings
// every line in once.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/gamenu.h"
#include "app/sinais_encerramento.h"
#include "core/db/chamada_longa.h"
#include "core/ui/usplash.h"
#include "exchange/importa_producao.h"
#include "exchange/ui/frm_importacao.h"
#include "tests/support/comando_retido.h"
#include "tests/support/fixtures.h"
#include "tests/support/remessa_teste.h"
#include "tests/support/telas.h"

namespace {

// Notes every modal dialog shown from the moment it is armed, and closes it.
class VigiaModais : public QObject {
 public:
  VigiaModais() { QApplication::instance()->installEventFilter(this); }
  ~VigiaModais() override { QApplication::instance()->removeEventFilter(this); }
  bool armado = false;
  QStringList vistos;

 protected:
  bool eventFilter(QObject *alvo, QEvent *evento) override {
    if (armado && evento->type() == QEvent::Show && alvo->isWidgetType()) {
      auto *d = qobject_cast<QDialog *>(alvo);
      if (d && d->isModal()) {
        vistos << QString::fromLatin1(alvo->metaObject()->className());
        QTimer::singleShot(0, d, &QDialog::reject);
      }
    }
    return false;
  }
};

// Logs in as MESTRE once the login screen shows.
void EntraComoMestre() {
  quandoAberto<TFrmSplash>([](TFrmSplash *login) {
    filho<QLineEdit>(login, "USERNAME")->setText(QStringLiteral("MESTRE"));
    auto *senha = filho<QLineEdit>(login, "PASSWORD");
    senha->setText(QStringLiteral("M"));
    senha->setFocus();
    QTest::keyClick(senha, Qt::Key_Return);
  });
}

// The import's copy of its staged individualized lines, as the held statement names it.
const QByteArray kCopia = "copia das linhas ZKI";
const QString kPergunta = QString::fromUtf8("Atenção, deseja realmente fazer importações dos dados!");

// A file of 30 individualized lines of December 2015, the database's competence, and the
// copy of their staged lines held in the engine when `retem`.
QString PreparaImportacao(BancoAtualizado &b, bool retem) {
  const QByteArray cmp = "201512";
  b.dm.exec("UPDATE S_CTR SET CTR_MVM = :C", {{"C", cmp}});
  b.dm.commit();
  std::vector<QByteArray> registros;
  for (int i = 1; i <= 30; ++i) registros.push_back(RegistroIndividualizadoTeste(i, cmp));
  if (retem) RetemComando(b, kCopia, "S_PRD", "INSERT", "NEW.PRD_ORG = 'ZKI'");
  return EscreveRemessaTeste(b.pasta.path(), cmp, registros);
}

// The import screen given `arquivo`, its register box checked, and started.
void Importa(TFrmImportacao *t, const QString &arquivo) {
  filho<QLineEdit>(t, "edtArquivo")->setText(arquivo);
  filho<QLineEdit>(t, "Edit1")->setText(QStringLiteral("PAteste-.DEZ"));
  filho<QCheckBox>(t, "CkbImportarProfissional")->setChecked(true);
  t->OK_ButtonClick();
}

// In a new session after the stopped import: nothing of the copy, the lines staged, and
// "Gravar" brings each in once.
void GravarTrazCadaLinhaUmaVez(BancoAtualizado &b) {
  SoltaRetencoes(b);
  ASSERT_TRUE(b.dm.ConectaBanco());
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"0"});
  EXPECT_EQ(b.consultaFora("SELECT PRD_ORG, LINHA_DUP, COUNT(*) FROM S_PRD_TEMP GROUP BY 1, 2"),
            QStringList{"ZKI|N|30"});
  importacao::GravaLinhasLimpas(b.dm);
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*), COUNT(DISTINCT PRD_SEQ) FROM S_PRD"), QStringList{"30|30"});
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD_TEMP"), QStringList{"0"});
}

}  // namespace

TEST(FechamentoDaJanela, DuringTheImportItStopsTheRunThenClosesAndEveryLineComesInOnce) {
  BancoAtualizado b;
  const QString arquivo = PreparaImportacao(b, true);
  ASSERT_TRUE(b.dm.DesconectaBanco());
  RetemFechamento(b);  // before the window's connection opens

  int fechamentos = 0;
  bool noFechamento = false, eventosNoFechamento = false, segundoAceito = true, cursorNoFechamento = false;
  QString avisoNoFechamento;
  VigiaModais modais;
  {
    TF_GAMENU w(b.dm);
    EntraComoMestre();
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Usuario() == "MESTRE"; }, 60000));
    const qint64 conexao = b.consulta("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").asInteger();
    b.dm.commit();
    b.mensagens.limpa();

    // The closing: held in the engine; at its first look at the window's events a menu
    // command and a second close request come, and then the closing is let go.
    ObservadorDeChamadasLongas().inicio = [&](const QByteArray &d) {
      if (d != "DESCONECTA") return;
      ++fechamentos;
      noFechamento = true;
      avisoNoFechamento = w.statusBar()->currentMessage();
      cursorNoFechamento = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
      modais.armado = true;
      ArmaFechamento(b, conexao);
      QTimer::singleShot(0, &w, [&] {
        eventosNoFechamento = noFechamento;
        w.itemMenu("IMPDUP")->trigger();
        // As a session's end may send it, past QWidget::close()'s own guard.
        QCloseEvent segundo;
        QCoreApplication::sendEvent(&w, &segundo);
        segundoAceito = segundo.isAccepted();
        SoltaFechamento(b);
      });
    };
    ObservadorDeChamadasLongas().fim = [&](const QByteArray &d, bool) {
      if (d == "DESCONECTA") noFechamento = false;
    };
    struct Solta {
      ~Solta() { ObservadorDeChamadasLongas() = {}; }
    } solta;

    // The import, the register box checked; the window is closed from the code once the
    // copy of its staged lines is held.
    ObservaRetencao observa(b.dm.databaseName());
    QTimer vigia;
    bool fechada = false;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      if (fechada || !observa.retido(kCopia)) return;
      fechada = true;
      w.close();
    });
    quandoAberto<TFrmImportacao>([&](TFrmImportacao *t) {
      vigia.start(20);
      Importa(t, arquivo);
    });
    w.itemMenu("IMPREM")->trigger();
    EXPECT_TRUE(fechada) << "the copy never reached its hold";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 60000)) << "the window never closed";
    vigia.stop();
  }
  EXPECT_EQ(fechamentos, 1);
  EXPECT_FALSE(segundoAceito) << "a second close request closed the window during the closing";
  EXPECT_TRUE(eventosNoFechamento) << "the closing let no events through";
  EXPECT_EQ(avisoNoFechamento, QString::fromUtf8("Gravando o banco de dados…"));
  EXPECT_TRUE(cursorNoFechamento) << "no busy cursor while the closing wrote";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(modais.vistos.isEmpty()) << modais.vistos.join(", ").toStdString();
  EXPECT_EQ(b.mensagens.textos(), QStringList{kPergunta});
  EXPECT_FALSE(RetencaoEsgotada(b, kCopia)) << "the engine's cancel never came";
  GravarTrazCadaLinhaUmaVez(b);
}

// The session's end reaches the program as the application's Quit event (the session
// manager's die request): idle, and while the import's copy is held in the engine, it
// stops the run (the copy undone, no box), closes the window by itself and ends the
// event loop; "Gravar" then brings every staged line in once.
TEST(FechamentoDaJanela, TheSessionsQuitStopsTheRunClosesTheWindowAndEndsTheLoop) {
  for (const bool naCopia : {false, true}) {
    SCOPED_TRACE(naCopia ? "during the copy" : "idle");
    BancoAtualizado b;
    const QString arquivo = PreparaImportacao(b, naCopia);
    ASSERT_TRUE(b.dm.DesconectaBanco());

    VigiaModais modais;
    bool pedido = false;
    int fim = -1;
    {
      TF_GAMENU w(b.dm);
      EncerraComSinais(&w);
      EntraComoMestre();
      w.show();
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.Usuario() == "MESTRE"; }, 60000));
      b.mensagens.limpa();

      ObservaRetencao observa(b.dm.databaseName());
      QTimer vigia;
      QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (pedido || (naCopia && !observa.retido(kCopia))) return;
        pedido = true;
        modais.armado = true;
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
      });
      if (naCopia) {
        quandoAberto<TFrmImportacao>([&](TFrmImportacao *t) {
          vigia.start(20);
          Importa(t, arquivo);
        });
        QTimer::singleShot(0, &w, [&w] { w.itemMenu("IMPREM")->trigger(); });
      } else {
        vigia.start(20);
      }
      // Last resort only: the loop ends by itself long before.
      QTimer::singleShot(120000, [] { QCoreApplication::exit(2); });
      fim = QApplication::exec();
      vigia.stop();
      EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(pedido) << "the copy never reached its hold";
    EXPECT_EQ(fim, 0) << "the event loop did not end by itself";
    EXPECT_TRUE(modais.vistos.isEmpty()) << modais.vistos.join(", ").toStdString();
    EXPECT_EQ(b.mensagens.textos(), naCopia ? QStringList{kPergunta} : QStringList{});
    if (!naCopia) continue;
    EXPECT_FALSE(RetencaoEsgotada(b, kCopia)) << "the engine's cancel never came";
    GravarTrazCadaLinhaUmaVez(b);
  }
}
