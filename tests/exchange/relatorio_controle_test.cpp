// The control report: the whole one-file report byte for byte, what the two-file
// reports change, the file name, and a write that fails.

#include "exchange/relatorio_controle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "core/base/texto.h"
#include "tests/exchange/relatorio_teste.h"
#include "tests/support/limite_arquivo.h"

namespace {

using relexp::DadosRelatorio;
using relexp::TipoRelatorio;

// Defaults to the one-file report; other types change the name and add one line.
DadosRelatorio Dados(TipoRelatorio tipo = TipoRelatorio::UmArquivo) { return DadosRelatorioTeste(tipo); }

// Written from the report's layout, one text line per report line (the first is empty).
const char kUmArquivo[] = R"(
*******************************************************************Versao: 02.90
ZJ/VRD/KORVEXA/     RUXENAL            DATA COMP.
07/03/2015            RELATORIO DE CONTROLE DE REMESSA                MAR/2015
************************************************************Versao banco :201503 KIT 1


 ORGAO RESPONSAVEL PELA INFORMACAO

 NOME   : SECRETARIA MUNICIPAL DE SAÚDE 

 SIGLA  : SMS

 CGC/CPF: 12345678000190


 Carimbo e
 Assinatura : ___________________



 SECRETARIA DE SAUDE DESTINO DOS Z.O.K.(s)

 NOME  : SES ESTADUAL

 ORGAO (M)UNICIPAL OU (E)STADUAL : M


 Setor de                                       Carimbo e
 Recebimento : ____________ Data : ___/___/___  Assinatura : ________________



 ARQUIVO DE ZOK(s) GERADO

               NOME : PAab----.MAR

 REGISTROS GRAVADOS : 000013

             ZOK(s) : 000003

  CAMPO DE CONTROLE : 1290





    (ENCAMINHAR ESTE RELATORIO JUNTAMENTE COM O ARQUIVO DE ZOK(s) GERADO.)

)";

// The hand-written text as report bytes: 1252, every line ended by CR LF.
QByteArray ComoRelatorio(const char *utf8) {
  // The expected text has a non-ASCII letter ("SAÚDE"), so it must be converted to the report's
  // code page before comparing.
  QByteArray b = texto::cp(utf8);
  b.replace("\n", "\r\n");
  return b;
}

// Splits on LF, drops the empty piece after the final CR LF and chops each CR. The checks fail any
// line not ended by CR LF.
QList<QByteArray> Linhas(const QByteArray &relatorio) {
  EXPECT_TRUE(relatorio.endsWith("\r\n"));
  QList<QByteArray> l = relatorio.split('\n');
  l.removeLast();
  for (QByteArray &s : l) {
    EXPECT_TRUE(s.endsWith('\r'));
    s.chop(1);
  }
  return l;
}

TEST(RelatorioControle, UmArquivoByteAByte) {
  const QByteArray r = relexp::TextoRelatorio(Dados());
  EXPECT_EQ(r, ComoRelatorio(kUmArquivo));
  // 49 lines, counting the empty first one.
  EXPECT_EQ(Linhas(r).size(), 49);
  EXPECT_EQ(relexp::NomeArquivoRelatorio(Dados()), "RELEXP.PRN");
}

TEST(RelatorioControle, DoisArquivosDiferemDoUmArquivo) {
  const QList<QByteArray> um = Linhas(relexp::TextoRelatorio(Dados()));
  // linha2 is the expected second line, where the report's file name takes the place of the
  // leading asterisks. inserida is the extra line at index 6.
  struct Caso {
    TipoRelatorio tipo;
    const char *linha2, *inserida;
  } casos[] = {
      {TipoRelatorio::Pab, "REab----.PRN*******************************************************Versao: 02.90",
       " Somente procedimentos Complex.PAB / Financ. Vigilancia em Saude"},
      {TipoRelatorio::MacFaec, "REab----.PRN*******************************************************Versao: 02.90",
       " Somente procedimentos Complex.MAC/nao se aplica"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.inserida);
    const DadosRelatorio d = Dados(c.tipo);
    EXPECT_EQ(relexp::NomeArquivoRelatorio(d), "REab----.PRN");
    const QList<QByteArray> dois = Linhas(relexp::TextoRelatorio(d));
    // 49 lines of the one-file report plus the one inserted.
    ASSERT_EQ(dois.size(), 50);
    EXPECT_EQ(dois[1], c.linha2);
    EXPECT_EQ(dois[6], c.inserida);
    // Every other line is the one-file report's, those after line 6 one further down.
    for (int i = 0; i < 49; ++i) {
      if (i == 1) continue;
      EXPECT_EQ(dois[i < 6 ? i : i + 1], um[i]) << "line " << i + 1;
    }
    EXPECT_EQ(dois[36], "               NOME : PAab----.MAR");
    EXPECT_EQ(dois[38], " REGISTROS GRAVADOS : 000013");
    EXPECT_EQ(dois[40], "             ZOK(s) : 000003");
    EXPECT_EQ(dois[42], "  CAMPO DE CONTROLE : 1290");
  }
}

TEST(RelatorioControle, NomeDoRelatorioDeDoisArquivos) {
  DadosRelatorio d = Dados(TipoRelatorio::Pab);
  // The report is named "RE" plus nomeSeis plus ".PRN", and the data file "PA" plus nomeSeis plus
  // "." plus mes: PAB1-- gives REPAB1--.PRN and PAPAB1--.DEZ.
  d.nomeSeis = "PAB1--";
  d.mes = "DEZ";
  EXPECT_EQ(relexp::NomeArquivoRelatorio(d), "REPAB1--.PRN");
  const QList<QByteArray> l = Linhas(relexp::TextoRelatorio(d));
  EXPECT_TRUE(l[1].startsWith("REPAB1--.PRN*"));
  EXPECT_EQ(l[36], "               NOME : PAPAB1--.DEZ");
}

// An empty sigla leaves the label with its trailing blank. The counts are zero-padded to six
// digits (1 becomes 000001, 0 becomes 000000), and the control value is printed as given.
TEST(RelatorioControle, SiglaVaziaEContagensPequenas) {
  DadosRelatorio d = Dados();
  d.ctr.sigl.clear();
  d.registros = 1;
  d.folhas = 0;
  d.controle = 1111;
  const QList<QByteArray> l = Linhas(relexp::TextoRelatorio(d));
  EXPECT_EQ(l[11], " SIGLA  : ");
  EXPECT_EQ(l[37], " REGISTROS GRAVADOS : 000001");
  EXPECT_EQ(l[39], "             ZOK(s) : 000000");
  EXPECT_EQ(l[41], "  CAMPO DE CONTROLE : 1111");
}

TEST(RelatorioControle, GravaSubstituindoOArquivo) {
  QTemporaryDir dir;
  const QString caminho = dir.filePath("RELEXP.PRN");
  QFile antigo(caminho);
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  // The old file is longer than the report, so equality proves it is replaced whole and no old
  // tail is left.
  antigo.write(QByteArray(5000, 'x'));
  antigo.close();
  relexp::GravaRelatorio(caminho, Dados());
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), relexp::TextoRelatorio(Dados()));
}

TEST(RelatorioControle, FalhaNaoDeixaArquivo) {
  QTemporaryDir dir;
  // A folder that does not exist: the file cannot be created.
  const QString semPasta = dir.filePath("nao-existe/RELEXP.PRN");
  try {
    relexp::GravaRelatorio(semPasta, Dados());
    // Reached only if no exception is thrown. The message must name the path.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(semPasta), -1) << e.what();
  }
  EXPECT_FALSE(QFile::exists(semPasta));

  // A file size limit below the report's size: created, then the writing fails.
  const QString cortado = dir.filePath("REab----.PRN");
  bool falhou = false;
  QString texto;
  {
    // Lowers the file size limit for this block only. The throwing write stays inside it, so the
    // later checks run without the limit.
    LimiteDeArquivo limite(100);
    ASSERT_TRUE(limite.ativo());
    try {
      relexp::GravaRelatorio(cortado, Dados(TipoRelatorio::Pab));
    } catch (const std::runtime_error &e) {
      falhou = true;
      texto = QString::fromUtf8(e.what());
    }
  }
  EXPECT_TRUE(falhou);
  EXPECT_NE(texto.indexOf(cortado), -1) << texto.toStdString();
  EXPECT_TRUE(texto.startsWith(QString::fromUtf8("Não foi possível gravar o arquivo "))) << texto.toStdString();
  EXPECT_FALSE(QFile::exists(cortado));
  // Neither the final file nor any hidden partial file may remain in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{}) << "no partial file left";
}

}  // namespace
