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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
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
#include "tests/exchange/relatorio_teste.h"
#include "tests/exchange/ui/cups_privado.h"
#include "tests/support/telas.h"
#include "tests/support/fixtures.h"
#include "tests/support/modos_arquivo.h"

// The test program's own CUPS scheduler, set up before main().
CupsPrivado cups;

namespace {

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

// Printed to a file, the report is a file of the program as every other: new, readable
// by the operator only; a file it replaces keeps its mode; no temporary file stays.
TEST_F(Visualizador, ImprimirParaArquivoGravaSoParaOOperador) {
  TFImp_Relexp t(caminho);
  mostra(&t);
  QPrinter pdf;
  pdf.setOutputFormat(QPrinter::PdfFormat);
  const QString arquivo = dir.filePath("relatorio.pdf");
  ConfereModos(arquivo, [&](const QString &c) {
    pdf.setOutputFileName(c);
    t.ImprimeEm(pdf);
    EXPECT_EQ(pdf.outputFileName(), c);
  });
  EXPECT_GT(QFileInfo(arquivo).size(), 0);
  // The job's own temporary file is gone (the names ConfereModos planted for others stay).
  EXPECT_EQ(QDir(dir.path())
                .entryList(QDir::Files | QDir::Hidden)
                .filter(QRegularExpression(QStringLiteral("^\\.relatorio\\.pdf\\.[0-9a-f]+\\.tmp$"))),
            QStringList{});
}

// Printing against the private scheduler; "ZokOutra" is the default before each test.
class ImpressaoCups : public Visualizador {
 protected:
  static constexpr const char *kFila = CupsPrivado::kFila;
  static constexpr const char *kOutra = CupsPrivado::kOutra;

  void SetUp() override {
    ZOK_PREPARA_FILAS();
    ASSERT_TRUE(DefineImpressoraPadrao(kOutra));
    ASSERT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kOutra);
    Visualizador::SetUp();
  }
  QString TextoDaFila(const QString &fila) { return cups.TextoDaFila(fila); }

  // The ids of every job the scheduler has had, done or not, in order.
  static QStringList Trabalhos() {
    QStringList ids;
    for (const QString &linha : CupsPrivado::Roda("lpstat", {"-W", "all", "-o"}).split('\n', Qt::SkipEmptyParts))
      ids << linha.section(' ', 0, 0);
    return ids;
  }

  static void Escreve(const QString &caminho, const QByteArray &conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }

  // "&Imprimir" on the viewer, the print dialog answered with `fila`.
  void ImprimeNa(TFImp_Relexp &t, const QString &fila) {
    ASSERT_TRUE(ImprimeNaFila(&t, "BitBtn2", "impressora", fila))
        << "the print dialog did not offer the queue " << fila.toStdString();
  }
};

TEST_F(ImpressaoCups, ImprimeNaFilaEscolhidaQueFicaPadrao) {
  TFImp_Relexp t(caminho);
  mostra(&t);
  ImprimeNa(t, kFila);
  EXPECT_TRUE(mensagens.pedidos().empty()) << mensagens.textos().join("|").toStdString();
  EXPECT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kFila);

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

// A queue that refuses the job: the error box names it, with the scheduler's text;
// a stopped queue takes the job and holds it until it is started again.
TEST_F(ImpressaoCups, FilaQueRecusaMostraOErroFilaParadaGuardaOTrabalho) {
  TFImp_Relexp t(caminho);
  mostra(&t);
  ImprimeNa(t, CupsPrivado::kRecusa);
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_TRUE(mensagens.pedidos()[0].texto.startsWith(QString::fromUtf8("Não foi possível imprimir em ZokRecusa: ")))
      << mensagens.pedidos()[0].texto.toStdString();
  EXPECT_TRUE(CupsPrivado::Trabalhos(CupsPrivado::kRecusa).isEmpty());
  EXPECT_TRUE(t.isVisible());

  mensagens.limpa();
  ImprimeNa(t, CupsPrivado::kParada);
  EXPECT_TRUE(mensagens.pedidos().empty()) << mensagens.textos().join("|").toStdString();
  EXPECT_EQ(CupsPrivado::Trabalhos(CupsPrivado::kParada).size(), 1);
  EXPECT_FALSE(QFile::exists(cups.saida(CupsPrivado::kParada)));
  CupsPrivado::Roda("cupsenable", {CupsPrivado::kParada});
  EXPECT_TRUE(TextoDaFila(CupsPrivado::kParada).contains("RELATORIO DE CONTROLE DE REMESSA"));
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
  const QStringList antes = Trabalhos();
  QTest::mouseClick(filho<QPushButton>(&t, "BitBtn2"), Qt::LeftButton);
  EXPECT_TRUE(mensagens.pedidos().empty());
  EXPECT_EQ(CupsPrivado::Padrao(), QString("system default destination: ") + kOutra);
  // A job the screen sent to any queue reached the scheduler before a held job of the
  // test's own: the jobs are the earlier ones and that one.
  Escreve(dir.filePath("marca.txt"), "marca");
  QString erro;
  const QString pedido = CupsPrivado::Roda("lp", {"-d", kOutra, "-H", "hold", dir.filePath("marca.txt")}, &erro);
  ASSERT_TRUE(erro.isEmpty()) << "lp: " << erro.toStdString();
  const QString marca = QString(kOutra) + "-" + pedido.section(QString(kOutra) + "-", 1).section(' ', 0, 0);
  EXPECT_EQ(Trabalhos().join(' ').toStdString(), (antes + QStringList{marca}).join(' ').toStdString())
      << pedido.toStdString();
  CupsPrivado::Roda("cancel", {marca});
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
