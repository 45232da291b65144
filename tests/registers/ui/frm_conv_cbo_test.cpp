// The occupation-code conversion screen: the report chosen in its save dialog, written and
// handed to the desktop's viewer; one conversion per opening; the refusal without
// production of August or September 2011.

#include "registers/ui/frm_conv_cbo.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/base/texto.h"
#include "tests/support/fixtures.h"
#include "tests/support/telas.h"

// Stands in for the desktop: records the files it is asked to open.
class VisualizadorTeste : public QObject {
  Q_OBJECT
 public:
  // The file URLs passed to the desktop, in the order they came.
  QList<QUrl> abertos;
 public Q_SLOTS:
  // Must be a slot, because setUrlHandler calls it by name.
  void abre(const QUrl &url) { abertos << url; }
};

namespace {

// Polls every 10 ms for the dialog named SaveDialog1, types arquivo into its name field, records
// its title and accepts it; it fails the test after 3000 empty polls and deletes itself once the
// dialog it answered is hidden.
void respondeArquivo(QWidget *tela, const QString &arquivo, QString *titulo) {
  auto *timer = new QTimer(tela);
  // Shared pointers let every run of the lambda see the same dialog and the same countdown.
  auto respondida = std::make_shared<QPointer<QFileDialog>>();
  auto tentativas = std::make_shared<int>(3000);
  QObject::connect(timer, &QTimer::timeout, tela, [=] {
    if (*respondida && !(*respondida)->isVisible()) return timer->deleteLater();
    auto *dlg = tela->findChild<QFileDialog *>(QStringLiteral("SaveDialog1"));
    if (!dlg || !dlg->isVisible()) {
      if (--*tentativas > 0) return;
      ADD_FAILURE() << "no file dialog";
      return timer->deleteLater();
    }
    *respondida = dlg;
    *titulo = dlg->windowTitle();
    if (auto *e = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) e->setText(arquivo);
    static_cast<QDialog *>(dlg)->accept();
  });
  timer->start(10);
}

class TelaConvCbo : public ::testing::Test {
 protected:
  // File URLs go to the recorder instead of a real viewer, and the handler is removed after each
  // test.
  void SetUp() override { QDesktopServices::setUrlHandler(QStringLiteral("file"), &visualizador, "abre"); }
  void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  // One production row of competence cmp with CBO cbo, committed at once.
  void linha(const char *cmp, const char *cbo) {
    b.insere("S_PRD", {{"PRD_ORG", "ZOK"},
                       {"PRD_UID", "1234560"},
                       {"PRD_CMP", cmp},
                       {"PRD_FLH", "001"},
                       {"PRD_SEQ", "01"},
                       {"PRD_PA", "0301010072"},
                       {"PRD_CBO", cbo},
                       {"PRD_FLCBO", "0"}});
    b.dm.commit();
  }
  BancoAtualizado b;
  VisualizadorTeste visualizador;
};

TEST_F(TelaConvCbo, ConvertsOnceWritesTheReportAndOpensIt) {
  // Competence 201108 falls within August/September 2011, as the screen requires.
  linha("201108", "2231F6");
  TFrmConvCBO tela(b.dm);
  ASSERT_TRUE(MostraAtiva(&tela));
  const QString arquivo = b.pasta.arquivo("listagem.txt");
  // The file exists already, so the report has to replace it.
  b.pasta.escreve("listagem.txt", "anterior");
  QString titulo;
  respondeArquivo(&tela, arquivo, &titulo);
  QTest::mouseClick(filho<QPushButton>(&tela, "btnGravar"), Qt::LeftButton);
  EXPECT_EQ(titulo, "Escolha o nome do arquivo listagem");
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Conversão Concluida!")});
  EXPECT_EQ(visualizador.abertos, QList<QUrl>{QUrl::fromLocalFile(arquivo)});
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The report line pairs the old CBO 2231F6 with the new 225121.
  EXPECT_TRUE(f.readAll().contains(" 2231F6 225121 ALTERACAO CONCLUIDA, EXECUTE CONSISTENCIA\r\n"));
  // The screen's own connection sees the conversion but another one does not, and the test rolls
  // it back at the end.
  EXPECT_EQ(b.consulta("SELECT PRD_CBO FROM S_PRD").asText(), "225121");
  EXPECT_EQ(b.consultaFora("SELECT PRD_CBO FROM S_PRD"), QStringList{"2231F6"}) << "nothing committed";
  // After one conversion, Gravar stays disabled for as long as the screen is open.
  EXPECT_FALSE(filho<QPushButton>(&tela, "btnGravar")->isEnabled());
  b.dm.rollback();
}

TEST_F(TelaConvCbo, RefusesWithoutProductionOfAugustOrSeptember) {
  // Competence 201110 falls outside August/September 2011.
  linha("201110", "2231F6");
  TFrmConvCBO tela(b.dm);
  ASSERT_TRUE(MostraAtiva(&tela));
  const QString arquivo = b.pasta.arquivo("listagem.txt");
  b.pasta.escreve("listagem.txt", "anterior");
  QString titulo;
  respondeArquivo(&tela, arquivo, &titulo);
  QTest::mouseClick(filho<QPushButton>(&tela, "btnGravar"), Qt::LeftButton);
  EXPECT_EQ(b.mensagens.textos(),
            QStringList{QString::fromUtf8("Não Existe produção da competencia Ago/Set/2011!, conversão cancelada")});
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_FALSE(QFile::exists(arquivo)) << "the chosen file was deleted and no report written";
  EXPECT_TRUE(visualizador.abertos.isEmpty());
  // A refused conversion leaves the row's CBO as it was.
  EXPECT_EQ(b.consulta("SELECT PRD_CBO FROM S_PRD").asText(), "2231F6");
}

}  // namespace

#include "frm_conv_cbo_test.moc"
