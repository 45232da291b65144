// The production report screens offscreen (the empty database's message, the file
// dialog answered or cancelled, the report written), the engine's printer output on a
// real PDF printer, and the two banded reports: their selections, their pages read
// back by pdftotext, and the opener's message and preview.

#include "exchange/ui/f_rel_producao.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "exchange/relatorio/relatorio.h"
#include "exchange/relatorio/relatorio_bandas.h"
#include "exchange/ui/qrp_relatorios.h"
#include "tests/exchange/ui/cups_privado.h"
#include "tests/support/fixtures.h"
#include "tests/support/modos_arquivo.h"
#include "tests/support/producao_teste.h"
#include "tests/support/telas.h"
#include "tests/support/servico_teste.h"

namespace {

// Returns "<missing>" when the file can't be opened, so a failed expectation prints that marker
// and not an empty array.
QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs pdftotext with `-layout`, writing to standard output ("-"), so columns stay aligned and
// pages are split by form feeds. A timeout or a nonzero exit gives a marker text that no
// `contains` check will match.
QString TextoPdf(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(kEsperaUltimoRecursoMs) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A consolidated line (PRD_ORG "ZOK") of CNES 1234567 for 201503 with every flag "0". Tests copy
// it through `Com` and change single fields.
const LinhaTeste kZok = {{"PRD_ORG", "ZOK"}, {"PRD_UID", "1234567"},   {"PRD_CMP", "201503"}, {"PRD_FLH", "001"},
                         {"PRD_SEQ", "01"},  {"PRD_PA", "0301010072"}, {"PRD_CBO", "225125"}, {"PRD_QT_P", 3.0},
                         {"PRD_FLPA", "0"},  {"PRD_FLCBO", "0"},       {"PRD_FLIDA", "0"},    {"PRD_FLQT", "0"},
                         {"PRD_FLER", "0"}};

struct TelaRelatorio : ::testing::Test {
  BancoAtualizado b;
};

// The individual-report screen, with only a consolidated line present, shows its message and
// disables `btnSalvar`. With no individual lines the CNES list keeps a single entry.
TEST_F(TelaRelatorio, SemLinhasDesabilitaOK) {
  b.insere("S_PRD", kZok);  // consolidated only
  TF_REL_ZKI t(b.dm, "02.90", "MAR/2015");
  EXPECT_EQ(t.windowTitle(), QStringLiteral("Relatorio de ZOK Individual"));
  MostraAtiva(&t);
  EXPECT_EQ(b.mensagens.textos(),
            QStringList{QString::fromUtf8("Não existe folhas de ZOK-I, realize uma inclusão antes de imprimir")});
  EXPECT_FALSE(filho<QPushButton>(&t, "btnSalvar")->isEnabled());
  EXPECT_EQ(filho<QComboBox>(&t, "CNES_ComboBox")->count(), 1);
  // Activated again (after its own message box): no second query, no second message.
  t.hide();
  MostraAtiva(&t);
  EXPECT_EQ(b.mensagens.textos().size(), 1);
}

TEST_F(TelaRelatorio, GravaTxtEFecha) {
  b.insere("S_PRD", kZok);
  b.insere("S_PRD", Com(kZok, {{"PRD_UID", "7654321"}}));
  TF_REL_ZOK t(b.dm, "02.90", "MAR/2015");
  EXPECT_EQ(t.windowTitle(), QStringLiteral("Relatorio de ZOK Consolidado"));
  MostraAtiva(&t);
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  auto *cnes = filho<QComboBox>(&t, "CNES_ComboBox");
  ASSERT_EQ(cnes->count(), 3);
  EXPECT_EQ(cnes->itemText(0), QStringLiteral("TODOS"));
  EXPECT_TRUE(filho<QRadioButton>(&t, "ArqTXT_RadioButton")->isChecked());
  // Choosing 7654321 restricts the written file to that CNES, so 1234567 must not appear in it.
  cnes->setEditText(QStringLiteral("7654321"));

  // Cancel first: nothing is written and the screen stays.
  QStringList visto;
  // An empty answer cancels the "Arquivo" file dialog. No ZOKC_REL.TXT may then exist.
  respondeArquivo(&t, "Arquivo", {}, &visto);
  QTest::mouseClick(filho<QPushButton>(&t, "btnSalvar"), Qt::LeftButton);
  EXPECT_TRUE(t.isVisible());
  EXPECT_FALSE(QFile::exists(b.pasta.arquivo("ZOKC_REL.TXT")));

  const QString arquivo = b.pasta.arquivo("saida.txt");
  // This time the file dialog is answered with `arquivo`, so the report is written there and the
  // screen closes.
  respondeArquivo(&t, "Arquivo", arquivo);
  QTest::mouseClick(filho<QPushButton>(&t, "btnSalvar"), Qt::LeftButton);
  EXPECT_FALSE(t.isVisible());
  const QByteArray txt = Le(arquivo);
  // The text report starts with CRLF and then the page header "Folha:   1".
  EXPECT_TRUE(txt.startsWith("\r\n    Folha:   1")) << txt.left(40).toStdString();
  EXPECT_TRUE(txt.contains("CNES   : 7654321"));
  EXPECT_FALSE(txt.contains("1234567"));
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join('|').toStdString();
}

TEST_F(TelaRelatorio, GravaPdf) {
  b.insere("S_PRD", kZok);
  TF_REL_ZOK t(b.dm, "02.90", "MAR/2015");
  MostraAtiva(&t);
  filho<QRadioButton>(&t, "ArqPDF_RadioButton")->setChecked(true);
  // PDF output with the preview box checked. The read-back text must then carry "PREVIA SITUACAO"
  // and the footer about values subject to the manager's review.
  filho<QCheckBox>(&t, "Previa_CheckBox")->setChecked(true);
  const QString arquivo = b.pasta.arquivo("saida.pdf");
  respondeArquivo(&t, "Arquivo", arquivo);
  QTest::mouseClick(filho<QPushButton>(&t, "btnSalvar"), Qt::LeftButton);
  const QString texto = TextoPdf(arquivo);
  EXPECT_TRUE(texto.contains(QStringLiteral("RELATORIO DE PRODUCAO AMBULATORIAL"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("PREVIA SITUACAO")));
  EXPECT_TRUE(texto.contains(QString::fromUtf8("Valores sujeitos a criticas/alteração pelo gestor")));
}

// "Imprimir para arquivo (PDF)" in the print dialog writes the report as every report
// file: readable by the operator only, and no temporary file stays beside it.
TEST_F(TelaRelatorio, ImprimirParaArquivoGravaSoParaOOperador) {
  b.insere("S_PRD", kZok);
  TF_REL_ZOK t(b.dm, "02.90", "MAR/2015");
  MostraAtiva(&t);
  filho<QRadioButton>(&t, "Impressora_RadioButton")->setChecked(true);
  const QString arquivo = b.pasta.arquivo("impresso.pdf");
  bool escolheu = false;
  quandoAberto([&t]() -> QDialog * { return t.findChild<QPrintDialog *>("Impressora"); },
               [&](QDialog *d) { escolheu = EscolheArquivo(d, arquivo); });
  // Under mask 022 a plain new file would come out 0644. The 0600 expected below shows that the
  // report sets its own mode. The old mask is restored right after the click so later tests keep
  // it.
  const mode_t mascara = ::umask(022);
  QTest::mouseClick(filho<QPushButton>(&t, "btnSalvar"), Qt::LeftButton);
  ::umask(mascara);
  ASSERT_TRUE(escolheu) << "the print dialog did not offer printing to a file";
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join('|').toStdString();
  EXPECT_EQ(ModoDe(arquivo), 0600);
  EXPECT_TRUE(TextoPdf(arquivo).contains(QStringLiteral("RELATORIO DE PRODUCAO AMBULATORIAL")));
  // `filter(".tmp")` keeps any name containing ".tmp", so this catches a leftover temporary file
  // of any prefix.
  EXPECT_EQ(QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList{});
}

// The printer route to the queues of the private scheduler: a refusing queue shows the
// error box and keeps the screen; a report without lines sends no job at all (the
// stopped queue would hold it), one with lines sends one.
struct TelaRelatorioImpressora : TelaRelatorio {
  // The queues are prepared before each test, then one consolidated line is inserted so a report
  // with lines exists unless a CNES filter excludes it.
  void SetUp() override {
    ZOK_PREPARA_FILAS();
    b.insere("S_PRD", kZok);
  }
  // "&OK" with the printer chosen, the print dialog answered with `fila`.
  void ImprimeNa(TF_REL_ZOK &t, const QString &fila) {
    filho<QRadioButton>(&t, "Impressora_RadioButton")->setChecked(true);
    // `ImprimeNaFila` clicks "&OK" and answers the "Impressora" print dialog. It returns false
    // when the dialog does not offer `fila`.
    ASSERT_TRUE(ImprimeNaFila(&t, "btnSalvar", "Impressora", fila))
        << "the print dialog did not offer the queue " << fila.toStdString();
  }
};

TEST_F(TelaRelatorioImpressora, FilaQueRecusaMostraOErro) {
  TF_REL_ZOK t(b.dm, "02.90", "MAR/2015");
  MostraAtiva(&t);
  ImprimeNa(t, CupsPrivado::kRecusa);
  // The refusal yields exactly one error box, and the screen stays open for another try.
  EXPECT_EQ(b.mensagens.textos().size(), 1);
  EXPECT_TRUE(b.mensagens.textos().value(0).startsWith(QString::fromUtf8("Não foi possível imprimir em ZokRecusa: ")))
      << b.mensagens.textos().join('|').toStdString();
  EXPECT_TRUE(t.isVisible());
}

TEST_F(TelaRelatorioImpressora, RelatorioSemPaginaNaoEnviaTrabalho) {
  {
    TF_REL_ZOK t(b.dm, "02.90", "MAR/2015");
    MostraAtiva(&t);
    // No line carries this CNES, so the report has no page. A job sent anyway would sit held in
    // the stopped queue, so an empty job list proves none was sent.
    filho<QComboBox>(&t, "CNES_ComboBox")->setEditText(QStringLiteral("12345678"));  // no line
    ImprimeNa(t, CupsPrivado::kParada);
    EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join('|').toStdString();
    EXPECT_FALSE(t.isVisible());
    EXPECT_TRUE(CupsPrivado::Trabalhos(CupsPrivado::kParada).isEmpty());
  }
  // A fresh screen with the default selection prints kZok's line, so exactly one job is held in
  // the stopped queue.
  TF_REL_ZOK t(b.dm, "02.90", "MAR/2015");
  MostraAtiva(&t);
  ImprimeNa(t, CupsPrivado::kParada);
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join('|').toStdString();
  EXPECT_EQ(CupsPrivado::Trabalhos(CupsPrivado::kParada).size(), 1);
}

// The printer route on a real printer device writing PDF: header, lines and footer
// on each page, the footer inside the page.
TEST(RelatorioImpressora, ImprimeEmQPrinter) {
  QTemporaryDir dir;
  QPrinter impressora;
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(dir.filePath(QStringLiteral("impresso.pdf")));
  {
    Relatorio r;
    r.SaidaImpressora = true;
    r.Impressora = &impressora;
    r.Titulo = "TITULO";
    r.Versao = "02.90";
    r.Rodape1 = "RODAPE IMPRESSO";
    r.Inicia();
    ASSERT_GT(r.PassoImpressora(), 0);
    // The line position is set far past any page end, so the first `ImprimeLinha` must open a
    // page. The checks below find "LINHA 1" on sheet 1.
    r.Linha = 99999;
    // This is how many lines fit on a sheet. Five units and four steps are subtracted from
    // FimPagina, then the rest is divided by the step. For example, FimPagina 1000 and step 20
    // give (1000-5-80)/20 = 45 with integer division. Printing porPagina+3 lines overflows onto
    // sheet 2.
    const int porPagina = (r.FimPagina - 5 - 4 * r.PassoImpressora()) / r.PassoImpressora();
    for (int i = 1; i <= porPagina + 3; ++i) r.ImprimeLinha("LINHA " + QByteArray::number(i));
    EXPECT_EQ(r.NumeroFolha, 2);
    r.Finaliza();
  }
  // pdftotext ends each page with a form feed, so splitting on '\f' gives one entry per page plus
  // a trailing one.
  const QStringList paginas = TextoPdf(impressora.outputFileName()).split(QLatin1Char('\f'));
  ASSERT_GE(paginas.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(paginas[i].contains(QStringLiteral("Folha:   %1").arg(i + 1))) << paginas[i].toStdString();
    EXPECT_TRUE(paginas[i].contains(QStringLiteral("RODAPE IMPRESSO")));
  }
  // The trailing newline keeps "LINHA 10" and later lines from matching as "LINHA 1".
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("LINHA 1\n")));
}

// A report that fails or ends before its first page begins no print job: the printer
// device never opens its output.
TEST(RelatorioImpressora, SemPaginaNaoIniciaTrabalho) {
  QTemporaryDir dir;
  QPrinter impressora;
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(dir.filePath(QStringLiteral("impresso.pdf")));
  // The block leaves through an exception after `Inicia` without printing a line. Destroying `r`
  // on that path must not open the printer's output.
  EXPECT_THROW(
      {
        Relatorio r;
        r.SaidaImpressora = true;
        r.Impressora = &impressora;
        r.Inicia();
        r.Linha = 99999;
        throw std::runtime_error("falha antes da primeira linha");
      },
      std::runtime_error);
  {
    Relatorio r;
    r.SaidaImpressora = true;
    r.Impressora = &impressora;
    r.Inicia();
    r.Finaliza();
    // `Inicia` followed directly by `Finaliza`, with no line, must not count as a started print.
    EXPECT_FALSE(r.ImpressaoIniciada());
  }
  // The PDF file is absent, which proves that neither report opened the QPrinter's output.
  EXPECT_FALSE(QFile::exists(impressora.outputFileName()));
}

// The banded reports: flagged lines of the updated schema and the kit's procedures.
struct RelatoriosBandas : ::testing::Test {
  BancoAtualizado b;
  QTemporaryDir dir;
  // An individualized line (PRD_ORG "ZKI") with professional and patient CNS and the patient's
  // name. These fill the banded reports' group headers.
  LinhaTeste zki = {{"PRD_ORG", "ZKI"},
                    {"PRD_UID", "1111111"},
                    {"PRD_CMP", "201503"},
                    {"PRD_CNSMED", "700000000000001"},
                    {"PRD_CBO", "225125"},
                    {"PRD_FLH", "001"},
                    {"PRD_SEQ", "01"},
                    {"PRD_CNSPAC", "898000000000001"},
                    {"PRD_NMPAC", "MARIA DA SILVA"},
                    {"PRD_PA", "0301010072"},
                    {"PRD_QT_P", 3.0},
                    {"PRD_FLPA", "0"},
                    {"PRD_FLQT", "0"},
                    {"PRD_ADVQT", "0"}};
  void SetUp() override {
    // The kit row for 030101007 in 201503: check digit "2", description "CONSULTA MEDICA" and at
    // most 4 per patient. The PDF checks below read these values back.
    InsereProcedimento(b, "030101007", "201503", {{"PA_DV", "2"}, {"PA_DC", "CONSULTA MEDICA"}, {"PA_QTDMAX", 4.0}});
  }
  // Runs the band type's own selection through a query named "QryRel" and returns every row, so
  // tests can check the selection apart from the drawing.
  RowSet Linhas(bandas::Tipo t) {
    Query q(b.dm, QStringLiteral("QryRel"));
    q.setSql(bandas::SqlRel(t));
    q.open();
    return q.fetchAll();
  }
  void Desenha(bandas::Tipo t) {
    QPdfWriter pdf(dir.filePath(QStringLiteral("bandas.pdf")));
    bandas::Cabecalho c{"02.90", "MAR/2015", "201503 KIT",     "SECRETARIA MUNICIPAL",
                        "SP",    "SMS",      "12345678000190", QDateTime(QDate(2015, 3, 7), QTime(10, 20, 30))};
    // The header has a fixed date and time so the drawn header can be matched exactly. For these
    // few lines `Desenha` is expected to return 1.
    EXPECT_EQ(bandas::Desenha(t, Linhas(t), c, pdf), 1);
  }
  // Opens the exclusion report's preview and prints from it, its print dialog answered by
  // `responde`; the opener's error is raised.
  void ImprimeDaPrevia(const std::function<void(QDialog *)> &responde) {
    quandoAberto<QPrintPreviewDialog>([responde](QPrintPreviewDialog *d) {
      QAction *imprime = nullptr;  // the toolbar's action has no object name
      for (QAction *a : d->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Print")) imprime = a;
      // Without a "Print" action the preview is rejected at once, so the test does not hang and
      // the caller's flag stays false.
      if (!imprime) return d->reject();
      // The answer to the print dialog is registered before the trigger, because the trigger opens
      // that dialog modally from inside the preview.
      quandoAberto([d]() -> QDialog * { return d->findChild<QPrintDialog *>(); }, responde);
      imprime->trigger();
    });
    AbreRelatorioBandas(b.dm, bandas::Tipo::Excludente, "02.90", "MAR/2015", "KIT", nullptr);
  }
};

TEST_F(RelatoriosBandas, AdvertenciaSelecionaEAgrupa) {
  b.insere("S_PRD", Com(zki, {{"PRD_FLQT", "4"}}));
  b.insere("S_PRD", Com(zki, {{"PRD_SEQ", "02"}, {"PRD_QT_P", 2.0}, {"PRD_ADVQT", "4"}}));
  b.insere("S_PRD", Com(zki, {{"PRD_SEQ", "03"}, {"PRD_ADVQT", "04"}}));                       // "04" is not '4'
  b.insere("S_PRD", Com(zki, {{"PRD_SEQ", "04"}, {"PRD_CMP", "201502"}, {"PRD_FLQT", "4"}}));  // no S_PA row
  // Sequences 01 and 02 are selected. Their quantities 3 + 2 = 5 form "Qtd. Produzida 5" against
  // the kit's maximum of 4.
  const RowSet r = Linhas(bandas::Tipo::QuantidadeMaxima);
  ASSERT_EQ(r.rowCount(), 2);
  // The fields are trimmed before comparing, so padding in the query's text columns does not
  // matter.
  EXPECT_EQ(texto::Trim(r.value(0, "PA_ID").asText()), "030101007-2");
  EXPECT_EQ(texto::Trim(r.value(1, "PRD_SEQ").asText()), "02");

  Desenha(bandas::Tipo::QuantidadeMaxima);
  const QString t = TextoPdf(dir.filePath(QStringLiteral("bandas.pdf")));
  for (const char *esperado :
       {"ZJ/VRD/KORVEXA/ZOK", "CNS Profissional", "RELATORIO DE ZOK INDIVIDUALIZADO", "MAR/2015", "201503 KIT",
        "SECRETARIA MUNICIPAL", "12345678000190", "07/03/2015 10:20:30",
        "Relatório de advertência, excede quantidade máxima do procedimento por paciente na mesma competência",
        "CNS: 898000000000001 - MARIA DA SILVA", "Procedimento: 030101007-2 - CONSULTA MEDICA", "Quantidade",
        "Qtd. Produzida 5", "Qtd. Maxima 4"})
    EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
}

TEST_F(RelatoriosBandas, ExcludenteUmCabecalhoPorPaciente) {
  b.insere("S_PRD", Com(zki, {{"PRD_FLPA", "E"}}));
  b.insere("S_PRD", Com(zki, {{"PRD_SEQ", "02"}, {"PRD_PA", "0301010080"}, {"PRD_FLPA", "E"}}));
  // The third line has PRD_FLPA "0" and stays out, leaving the two "E" lines of one patient under
  // a single header.
  b.insere("S_PRD", Com(zki, {{"PRD_SEQ", "03"}}));
  EXPECT_EQ(Linhas(bandas::Tipo::Excludente).rowCount(), 2);
  Desenha(bandas::Tipo::Excludente);
  const QString t = TextoPdf(dir.filePath(QStringLiteral("bandas.pdf")));
  EXPECT_EQ(t.count(QStringLiteral("CNS: 898000000000001 - MARIA DA SILVA")), 1) << t.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("0301010072")));
  EXPECT_TRUE(t.contains(QStringLiteral("0301010080")));
  EXPECT_TRUE(
      t.contains(QString::fromUtf8("Relatório de glosa, procedimento excludente realizado para um mesmo paciente.")));
  // The exclusion report's header shows the date alone; the time of the header's QDateTime must
  // not appear.
  EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("Data:\\s+07/03/2015\\s")))) << t.toStdString();
  EXPECT_FALSE(t.contains(QStringLiteral("10:20:30")));
}

// Printing from the preview to a queue that refuses the job raises its error to the
// opener's error box.
TEST_F(RelatoriosBandas, ImpressaoRecusadaPelaFila) {
  ZOK_PREPARA_FILAS();
  b.insere("S_PRD", Com(zki, {{"PRD_FLPA", "E"}}));
  bool escolheu = false;
  try {
    // `EscolheFila` picks the refusing queue. The refusal surfaces as a `std::runtime_error` out
    // of `AbreRelatorioBandas`.
    ImprimeDaPrevia([&escolheu](QDialog *p) { escolheu = EscolheFila(p, CupsPrivado::kRecusa); });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8("Não foi possível imprimir em ZokRecusa: ")))
        << e.what();
  }
  // This confirms the error came from the chosen queue, not from a dialog that lacked it.
  EXPECT_TRUE(escolheu) << "the preview's print dialog did not offer the refusing queue";
}

// Printed from the preview to a file, the report is the operator's only.
TEST_F(RelatoriosBandas, ImpressaoDaPreviaEmArquivoSoParaOOperador) {
  b.insere("S_PRD", Com(zki, {{"PRD_FLPA", "E"}}));
  const QString arquivo = dir.filePath(QStringLiteral("previa.pdf"));
  bool escolheu = false;
  // Same mask check as the screen's print-to-file test: 0600 despite the 022 mask.
  const mode_t mascara = ::umask(022);
  ImprimeDaPrevia([&](QDialog *p) { escolheu = EscolheArquivo(p, arquivo); });
  ::umask(mascara);
  ASSERT_TRUE(escolheu) << "the preview's print dialog did not offer printing to a file";
  EXPECT_EQ(ModoDe(arquivo), 0600);
  EXPECT_TRUE(TextoPdf(arquivo).contains(QStringLiteral("MARIA DA SILVA")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList{});
}

TEST_F(RelatoriosBandas, AbridorMensagemOuPrevia) {
  // With no flagged line, each report type answers with one Yes/No box naming what was not found,
  // and no preview.
  b.mensagens.limpa();
  AbreRelatorioBandas(b.dm, bandas::Tipo::Excludente, "02.90", "MAR/2015", "KIT", nullptr);
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].texto,
            QString::fromUtf8("Atenção, não foi encontrado erro de Procedimento Excludente"));
  EXPECT_EQ(b.mensagens.pedidos()[0].botoes, Botao::Sim | Botao::Nao);
  AbreRelatorioBandas(b.dm, bandas::Tipo::QuantidadeMaxima, "02.90", "MAR/2015", "KIT", nullptr);
  EXPECT_EQ(b.mensagens.textos().last(),
            QString::fromUtf8("Atenção, não foi encontrado erro de Procedimento que Exceda qtd. maxima/comp"));

  // Once one "E" line exists, the exclusion report opens its preview, named "Preview", instead of
  // a box. Rejecting it records no further message, so the count stays at 2.
  b.insere("S_PRD", Com(zki, {{"PRD_FLPA", "E"}}));
  bool vista = false;
  quandoAberto<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
    vista = d->objectName() == QStringLiteral("Preview");
    d->reject();
  });
  AbreRelatorioBandas(b.dm, bandas::Tipo::Excludente, "02.90", "MAR/2015", "KIT", nullptr);
  EXPECT_TRUE(vista);
  EXPECT_EQ(b.mensagens.pedidos().size(), 2u);
}

// A stop while a banded report reads its lines or draws its pages ends it: no preview
// opens.
TEST_F(RelatoriosBandas, UmPedidoDeParadaEncerraOsRelatorios) {
  // Five flagged lines, sequences "01" to "05", give the stop request lines to interrupt.
  for (int i = 1; i <= 5; ++i)
    b.insere("S_PRD", Com(zki, {{"PRD_SEQ", "0" + QByteArray::number(i)}, {"PRD_FLPA", "E"}}));
  bool previa = false;
  quandoAberto<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
    previa = true;
    d->reject();
  });
  // The report looks at its stop request once its first interval has passed.
  QThread::msleep(kIntervaloEventosMs + 20);
  int perguntas = 0;
  // The stop callback counts its calls and answers true from the first one. `Cancelado` is thrown
  // after a single question, and the preview never opens.
  EXPECT_THROW(AbreRelatorioBandas(b.dm, bandas::Tipo::Excludente, "02.90", "MAR/2015", "KIT", nullptr,
                                   [&] { return ++perguntas > 0; }),
               Cancelado);
  EXPECT_EQ(perguntas, 1);
  EXPECT_FALSE(previa);

  const RowSet linhas = Linhas(bandas::Tipo::Excludente);
  ASSERT_EQ(linhas.rowCount(), 5);
  QPdfWriter pdf(dir.filePath(QStringLiteral("parado.pdf")));
  // The sleep is repeated so the interval has passed again before `Desenha` makes its first check.
  QThread::msleep(kIntervaloEventosMs + 20);
  perguntas = 0;
  // An empty header is enough here, because the drawing must stop at its first look at the stop
  // request.
  EXPECT_THROW(bandas::Desenha(bandas::Tipo::Excludente, linhas, {}, pdf, [&] { return ++perguntas > 0; }), Cancelado);
  EXPECT_EQ(perguntas, 1);
}

}  // namespace
