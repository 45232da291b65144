// The report engine and its PDF writer: text pages compared byte for byte with pages
// written out by hand, the footer at the bottom after a forced break, an empty report,
// the PDF's objects, offsets and streams exactly as written, and the PDF read back by
// poppler's pdfinfo and pdftotext.

#include "exchange/relatorio/relatorio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/base/texto.h"
#include "exchange/relatorio/embedded_pdf_doc.h"
#include "exchange/relatorio/embedded_pdf_types.h"
#include "tests/support/servico_teste.h"

namespace {

QByteArray b(int n) { return QByteArray(n, ' '); }
QByteArray x(int n, char c) { return QByteArray(n, c); }

QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QDateTime Relogio() { return QDateTime(QDate(2015, 3, 7), QTime(9, 5, 1)); }

// The four header lines of a text page, each after the 1-blank margin.
QList<QByteArray> CabecalhoTxt(int folha) {
  return {" Folha: " + QByteArray::number(folha).rightJustified(3, ' ') + x(54, '*') + "Versao: 02.90",
          " ZJ/VRD/KORVEXA/ZOK" + b(16) + "RUXENAL" + b(16) + b(11) + "Data Comp",
          " 07/03/2015" + b(7) + b(13) + "TITULO TESTE" + b(14) + b(12) + "MAR/2015", " " + x(79, '*')};
}

struct Fixture : ::testing::Test {
  QTemporaryDir dir;
  Relatorio r;
  void SetUp() override {
    r.Agora = Relogio;
    r.Titulo = "TITULO TESTE";
    r.Versao = "02.90";
    r.Competencia = "MAR/2015";
  }
  QString caminho(const char *nome) { return dir.filePath(QString::fromLatin1(nome)); }
};

using RelatorioTxt = Fixture;
using RelatorioPdf = Fixture;

TEST(TextosCabecalho, AlinhamTextos) {
  EXPECT_EQ(Centraliza("RUXENAL", 39, " "), b(16) + "RUXENAL" + b(16));
  EXPECT_EQ(Centraliza("ABCD", 7, "-"), "-ABCD--");
  EXPECT_EQ(Centraliza("ABCDEFGH", 4, " "), "ABCD");
  EXPECT_EQ(Repete("*", 78), x(79, '*'));
  EXPECT_EQ(Repete("ab", 0), "ab");
  EXPECT_EQ(Repete("ab", -3), "ab");
  EXPECT_EQ(Recuo(3), b(3));
  EXPECT_EQ(Recuo(-1), "");
  EXPECT_EQ(AlinhaDireita("1000", 3, " "), "100");  // from page 1000 on
  EXPECT_EQ(AlinhaDireita("7", 3, " "), "  7");
  EXPECT_EQ(AlinhaEsquerda("ab", 4, "."), "ab..");
  EXPECT_EQ(AlinhaEsquerda("abcdef", 4, "."), "abcd");
}

// 52 body lines with four footers: page 1 holds 50 of them, page 2 the other two, and
// both pages are 60 lines long.
TEST_F(RelatorioTxt, PaginasDeSessentaLinhasComRodapes) {
  r.SaidaTXT = true;
  r.NomeArquivo = caminho("r.txt");
  r.Rodape1 = "RODAPE UM";
  r.Rodape2 = "RODAPE DOIS";
  r.Rodape3 = "RODAPE TRES";
  r.Rodape4 = "RODAPE QUATRO";
  r.Inicia();
  EXPECT_EQ(r.FimPagina, 55);
  r.Linha = 99999;
  for (int i = 1; i <= 52; ++i) r.ImprimeLinha("linha " + QByteArray::number(i));
  EXPECT_EQ(r.NumeroFolha, 2);
  r.Finaliza();

  QList<QByteArray> esperado;
  auto rodape = [&] {
    esperado << ""
             << " RODAPE UM"
             << " RODAPE DOIS"
             << " RODAPE TRES"
             << " RODAPE QUATRO";
  };
  esperado << "" << CabecalhoTxt(1);
  for (int i = 1; i <= 50; ++i) esperado << " linha " + QByteArray::number(i);
  rodape();
  esperado << "" << CabecalhoTxt(2) << " linha 51"
           << " linha 52";
  for (int i = 0; i < 48; ++i) esperado << "";
  rodape();
  EXPECT_EQ(esperado.size(), 120);
  EXPECT_EQ(Le(r.NomeArquivo).toStdString(), QByteArray(esperado.join("\r\n") + "\r\n").toStdString());
}

// A forced break in mid-page still puts the footer at the bottom; short footers (one
// character, blanks) are neither printed nor given room.
TEST_F(RelatorioTxt, QuebraForcadaMantemRodapeNoFim) {
  r.SaidaTXT = true;
  r.Margem = 2;
  r.NomeArquivo = caminho("r.txt");
  r.Rodape1 = "X";
  r.Rodape2 = "      ";
  r.Rodape3 = "FIM";
  r.Inicia();
  EXPECT_EQ(r.FimPagina, 58);
  r.Linha = 99999;
  r.ImprimeLinha("a");
  r.Linha = 99999;
  r.ImprimeLinha("b");
  r.Finaliza();
  const QList<QByteArray> linhas = Le(r.NomeArquivo).split('\n');
  ASSERT_EQ(linhas.size(), 121);  // two pages of 60 lines and the end after the last CR LF
  EXPECT_EQ(linhas[5], "  a\r");
  EXPECT_EQ(linhas[59], "  FIM\r");
  EXPECT_EQ(linhas[58], "\r");
  EXPECT_EQ(linhas[61], "  Folha:   2" + x(54, '*') + "Versao: 02.90\r");
  EXPECT_EQ(linhas[65], "  b\r");
  EXPECT_EQ(linhas[119], "  FIM\r");
}

// Without the forced first break the first line comes without a header.
TEST_F(RelatorioTxt, SemQuebraInicialNaoHaCabecalho) {
  r.SaidaTXT = true;
  r.NomeArquivo = caminho("r.txt");
  r.Inicia();
  r.ImprimeLinha("solta");
  r.Finaliza();
  EXPECT_EQ(Le(r.NomeArquivo).toStdString(), QByteArray(" solta\r\n").toStdString());
}

TEST_F(RelatorioTxt, RelatorioVazioEArquivoAnterior) {
  QFile antigo(caminho("r.txt"));
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  antigo.write("old contents");
  antigo.close();
  r.SaidaTXT = true;
  r.NomeArquivo = caminho("r.txt");
  r.Rodape1 = "RODAPE";
  r.Inicia();
  r.Finaliza();
  EXPECT_EQ(Le(r.NomeArquivo).toStdString(), QByteArray("").toStdString());
}

// A report stopped or failed after some lines writes no file of its own: the earlier
// file of the name stays whole (or none appears), and no temporary is left beside it.
TEST_F(RelatorioTxt, ErroOuParadaDeixaOArquivoAnterior) {
  for (const bool pdf : {false, true}) {
    for (const bool anterior : {false, true}) {
      SCOPED_TRACE(std::string(pdf ? "PDF" : "TXT") + (anterior ? " over an earlier file" : " with none"));
      QTemporaryDir pasta;
      const QString nome = pasta.filePath("r.out");
      if (anterior) {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("last month's report");
      }
      EXPECT_THROW(
          {
            Relatorio rel;
            rel.Agora = Relogio;
            rel.SaidaTXT = !pdf;
            rel.SaidaPDF = pdf;
            rel.NomeArquivo = nome;
            rel.Inicia();
            rel.Linha = 99999;
            // Past the text output's buffer, so that part of it reached the disk.
            for (int i = 0; i < 3000; ++i) rel.ImprimeLinha("linha " + QByteArray::number(i) + b(60));
            throw std::runtime_error("falha no meio");
          },
          std::runtime_error);
      EXPECT_EQ(Le(nome), anterior ? QByteArray("last month's report") : QByteArray("<missing>"));
      EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
                anterior ? QStringList{"r.out"} : QStringList{});
    }
  }
}

TEST(PdfNumeros, DuasCasasPontoDecimal) {
  EXPECT_EQ(FloatToStrR(8), "8");
  EXPECT_EQ(FloatToStrR(842 - (5 + 0.76 * 8)), "830.92");
  EXPECT_EQ(FloatToStrR(20.5), "20.5");
  EXPECT_EQ(FloatToStrR(1.005), "1");  // 100.5 + 0.5 truncated: 1.00 (binary 1.00499...)
  EXPECT_EQ(FloatToStrR(0.004), "0");
  EXPECT_EQ(EscapeText("a(b)c\\d\r\n\t\b\f\xe9"), "a\\(b\\)c\\\\d\\r\\n\\t\\b\\f\xe9");
  EXPECT_EQ(EscapeName("A B#/(x)"), "A#20B#23#2F#28x#29");
}

// The whole file of a one-line report: seven objects in number order, every offset of
// the table at its "n 0 obj", the content stream with its real length.
TEST_F(RelatorioPdf, ArquivoByteAByte) {
  r.SaidaPDF = true;
  r.NomeArquivo = caminho("r.pdf");
  r.Margem = 4;
  r.Inicia();
  EXPECT_EQ(r.FimPagina, 832);
  EXPECT_EQ(r.PosicaoEsquerda(), 20);
  r.Linha = 99999;
  r.ImprimeLinha(texto::cp("Açúcar (1) \\ fim"));
  r.Finaliza();

  const QByteArray cabecalho[] = {"Folha:   1" + x(56, '*') + "Versao: 02.90",
                                  "ZJ/VRD/KORVEXA/ZOK" + b(16) + "RUXENAL" + b(16) + b(11) + "Data Comp",
                                  "07/03/2015" + b(7) + b(13) + "TITULO TESTE" + b(14) + b(12) + "MAR/2015",
                                  x(79, '*')};
  QByteArray conteudo = "/F0 10 Tf\n/F1 8 Tf\n";
  const char *ys[] = {"830.92", "820.92", "810.92", "800.92", "790.92"};
  for (int i = 0; i < 4; ++i) conteudo += "BT\n20 " + QByteArray(ys[i]) + " Td\n(" + cabecalho[i] + ") Tj\nET\n";
  conteudo +=
      "BT\n20 790.92 Td\n(A\xe7\xfa"
      "car \\(1\\) \\\\ fim) Tj\nET\n";
  // The padding blanks from 55 to 825, 10 points apart.
  for (int y = 55; y < 832; y += 10) conteudo += "BT\n20 " + FloatToStrR(842 - (y + 6.08)) + " Td\n( ) Tj\nET\n";

  const QByteArray objetos[] = {
      "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>",
      "<<\r\n/Producer (PowerPdf version 0.9)\r\n/CreationDate (D:20150307090501)\r\n/ModDate (D:20150307090501)\r\n>>",
      "<<\r\n/Type /Pages\r\n/Kids [4 0 R ]\r\n/Count 1\r\n>>",
      "<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 596 842 ]\r\n/Resources <<\r\n/Font <<\r\n/F0 6 0 R\r\n"
      "/F1 7 0 R\r\n>>\r\n/XObject <<\r\n>>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents 5 0 R\r\n>>",
      "<<\r\n/Length " + QByteArray::number(conteudo.size()) + "\r\n/Filter []\r\n>>\r\nstream\r\n" + conteudo +
          "\nendstream",
      "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n"
      "/BaseFont /Helvetica\r\n/Name /F0\r\n>>",
      "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n"
      "/BaseFont /Courier\r\n/Name /F1\r\n>>",
  };
  QByteArray esperado = "%PDF-1.2 \r\n";
  QList<qsizetype> posicoes;
  for (int i = 0; i < 7; ++i) {
    posicoes << esperado.size();
    esperado += QByteArray::number(i + 1) + " 0 obj\r\n" + objetos[i] + "\r\nendobj\r\n";
  }
  const qsizetype xref = esperado.size();
  esperado += "xref\r\n0 8\r\n0000000000 65535 f\r\n";
  for (qsizetype p : posicoes) esperado += QByteArray::number(p).rightJustified(10, '0') + " 00000 n\r\n";
  esperado += "trailer\r\n<<\r\n/Size 8\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n" +
              QByteArray::number(xref) + "\r\n%%EOF\r\n";
  EXPECT_EQ(Le(r.NomeArquivo).toStdString(), QByteArray(esperado).toStdString());
}

QString Roda(const QString &programa, const QStringList &args) {
  QProcess p;
  p.start(programa, args);
  if (!p.waitForFinished(kEsperaUltimoRecursoMs) || p.exitCode() != 0)
    return QStringLiteral("<failed> ") + p.readAllStandardError();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Three pages read back by a real PDF reader: page count, size, and the text lines.
TEST_F(RelatorioPdf, LidoPeloPoppler) {
  r.SaidaPDF = true;
  r.NomeArquivo = caminho("r.pdf");
  r.Rodape1 = "RODAPE DA FOLHA";
  r.Inicia();
  r.Linha = 99999;
  for (int i = 1; i <= 160; ++i) r.ImprimeLinha("LINHA " + QByteArray::number(i) + texto::cp(" ação"));
  EXPECT_EQ(r.NumeroFolha, 3);  // 77 lines a page
  r.Finaliza();

  const QString info = Roda(QStringLiteral("pdfinfo"), {r.NomeArquivo});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("596 x 842 pts"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("PowerPdf version 0.9"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("PDF version:     1.2"))) << info.toStdString();

  const QString txt =
      Roda(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.NomeArquivo, QStringLiteral("-")});
  const QStringList paginas = txt.split(QLatin1Char('\f'));
  ASSERT_GE(paginas.size(), 3) << txt.toStdString();
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("Folha:   1"))) << paginas[0].toStdString();
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("TITULO TESTE")));
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("LINHA 1 ação")));
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("LINHA 77 ação")));
  EXPECT_FALSE(paginas[0].contains(QStringLiteral("LINHA 78 ")));
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("RODAPE DA FOLHA")));
  EXPECT_TRUE(paginas[2].contains(QStringLiteral("Folha:   3")));
  EXPECT_TRUE(paginas[2].contains(QStringLiteral("LINHA 160 ação")));
}

// No line at all: one empty page whose stream holds only the two font operators.
TEST_F(RelatorioPdf, RelatorioVazioTemUmaPaginaVazia) {
  r.SaidaPDF = true;
  r.NomeArquivo = caminho("r.pdf");
  r.Inicia();
  r.Finaliza();
  const QByteArray pdf = Le(r.NomeArquivo);
  EXPECT_TRUE(pdf.contains("<<\r\n/Length 19\r\n/Filter []\r\n>>\r\nstream\r\n/F0 10 Tf\n/F1 8 Tf\n\nendstream"));
  EXPECT_TRUE(pdf.contains("xref\r\n0 8\r\n"));
  EXPECT_TRUE(
      Roda(QStringLiteral("pdfinfo"), {r.NomeArquivo}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

TEST(PdfDoc, ErrosSemDocumento) {
  TPdfDoc d;
  EXPECT_THROW(d.GetCanvas(), EPdfInvalidOperation);
  EXPECT_THROW(d.GetFont("Arial"), EPdfInvalidOperation);
  EXPECT_THROW(d.AddPage(), EPdfInvalidOperation);
  d.IniciaDocumento();
  EXPECT_THROW(d.GetCanvas().GetPage(), EPdfInvalidOperation);
  d.AddPage();
  EXPECT_THROW(d.GetCanvas().DefineFonte("Desconhecida", 8), std::runtime_error);
  EXPECT_THROW(d.GetCanvas().Attribute().SetCharSpace(301), EPdfInvalidValue);
  EXPECT_THROW(d.GetCanvas().Attribute().SetWordSpace(-1), EPdfInvalidValue);
  d.GetCanvas().DefineFonte("FixedWidth", 10);
  EXPECT_DOUBLE_EQ(d.GetCanvas().LarguraTexto("ABC"), 18);
  d.GetCanvas().DefineFonte("Arial", 10);
  EXPECT_DOUBLE_EQ(d.GetCanvas().LarguraTexto("Ai"), 6.67 + 2.22);
}

}  // namespace
