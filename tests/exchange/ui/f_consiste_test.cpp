// The consistency screen offscreen: its controls, a run to the end, a close request
// during the run, and a second start while one is running.

#include "exchange/ui/f_consiste.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"
#include "tests/support/fixtures.h"

namespace {

// Fixture. gtest builds it anew for each test, so every test starts from the two lines inserted
// below, and from an empty record of message boxes in `b.mensagens`.
class TelaConsistencia : public ::testing::Test {
 protected:
  BancoAtualizado b;

  void SetUp() override {
    // Two individualized lines whose procedure the kit lacks: the run flags them "4".
    for (const char *seq : {"01", "02"})
      b.dm.exec(
          "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, PRD_PA, PRD_FLPA,"
          " PRD_QT_P) VALUES ('ZKI', '1234567', '201405', '001', :seq, '123456789012345', '225125', :pa, '0', 1)",
          {{"seq", seq}, {"pa", DigitoProcedimento("030101007")}});
    // The lines are committed before any screen is built on `b.dm`, so the run and `flags()` both
    // see them.
    b.dm.commit();
  }
  // Reads PRD_FLPA of both lines in sequence order, "01" first. A finished run leaves {"4", "4"};
  // a cancelled one leaves the inserted {"0", "0"}.
  QStringList flags() { return b.consultaFora("SELECT PRD_FLPA FROM S_PRD ORDER BY PRD_SEQ"); }
};

TEST_F(TelaConsistencia, ControlesDaTela) {
  TFConsiste t(b.dm, "201405", "201405");
  EXPECT_EQ(t.windowTitle(), QString::fromUtf8("Consistência"));
  auto *incluir = t.findChild<QPushButton *>("btnIncluir");
  auto *sair = t.findChild<QPushButton *>("btnSair");
  ASSERT_NE(incluir, nullptr);
  ASSERT_NE(sair, nullptr);
  EXPECT_EQ(incluir->text(), "&Consistir");
  EXPECT_EQ(sair->text(), "Sair");
  ASSERT_NE(t.findChild<QProgressBar *>("ProgressBar1"), nullptr);
  EXPECT_NE(t.findChild<QLabel *>()->text().indexOf(QString::fromUtf8("Realiza a consistência do Banco de dados")), -1);
}

TEST_F(TelaConsistencia, ConsisteAteOFim) {
  TFConsiste t(b.dm, "201405", "201405");
  t.show();
  // The click returns only when the run has ended. The checks then see one message box, a bar
  // whose maximum and value are 2 (the two inserted lines), both flags "4", and the screen still
  // open with its button enabled.
  QTest::mouseClick(t.findChild<QPushButton *>("btnIncluir"), Qt::LeftButton);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Consistência Concluida!")});
  auto *barra = t.findChild<QProgressBar *>("ProgressBar1");
  EXPECT_EQ(barra->maximum(), 2);
  EXPECT_EQ(barra->value(), 2);
  EXPECT_EQ(flags(), (QStringList{"4", "4"}));
  EXPECT_TRUE(t.isVisible());
  EXPECT_TRUE(t.findChild<QPushButton *>("btnIncluir")->isEnabled());
}

TEST_F(TelaConsistencia, FecharDuranteAConsistenciaCancela) {
  TFConsiste t(b.dm, "201405", "201405");
  t.show();
  // The close request arrives at the run's first look at the window's events, which
  // comes once its interval has passed (an earlier test's run may have looked last).
  QThread::msleep(kIntervaloEventosMs + 20);
  // The zero-delay timer fires only when the running consistency processes the window's events.
  // The close then cancels it: the dialog is rejected, no box appears and the flags stay "0".
  QTimer::singleShot(0, &t, [&t] { t.close(); });
  t.btnIncluirClick();
  EXPECT_EQ(t.ultimoResultado(), Consistencia::Resultado::Cancelada);
  EXPECT_FALSE(t.isVisible());
  EXPECT_EQ(t.result(), QDialog::Rejected);
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  EXPECT_EQ(flags(), (QStringList{"0", "0"}));
}

TEST_F(TelaConsistencia, EscDuranteAConsistenciaCancela) {
  TFConsiste t(b.dm, "201405", "201405");
  t.show();
  QThread::msleep(kIntervaloEventosMs + 20);
  // Same route as the close request, with Escape as the cancelling key.
  QTimer::singleShot(0, &t, [&t] { QTest::keyClick(&t, Qt::Key_Escape); });
  t.btnIncluirClick();
  EXPECT_EQ(t.ultimoResultado(), Consistencia::Resultado::Cancelada);
  EXPECT_FALSE(t.isVisible());
  EXPECT_EQ(flags(), (QStringList{"0", "0"}));
}

TEST_F(TelaConsistencia, SegundoInicioDuranteAConsistenciaEhIgnorado) {
  TFConsiste t(b.dm, "201405", "201405");
  t.show();
  bool botaoAtivo = true;
  QThread::msleep(kIntervaloEventosMs + 20);
  // Runs inside the first run's event processing. It records whether the button was still enabled,
  // then starts a second run; the test expects the button disabled and only one completion
  // message.
  QTimer::singleShot(0, &t, [&] {
    botaoAtivo = t.findChild<QPushButton *>("btnIncluir")->isEnabled();
    t.btnIncluirClick();
  });
  t.btnIncluirClick();
  EXPECT_FALSE(botaoAtivo);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Consistência Concluida!")});
  EXPECT_EQ(flags(), (QStringList{"4", "4"}));
}

}  // namespace
