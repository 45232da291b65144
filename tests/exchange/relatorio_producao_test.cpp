// The production reports from a seeded database: the whole text file compared byte for
// byte with pages written out by hand (groups on pages of their own, status texts on
// further lines, values and totals), the selections, and the same report as a PDF read
// back by pdftotext.

#include "exchange/relatorio/relatorio_producao.h"

#include <gtest/gtest.h>
#include <QThread>

#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/base/texto.h"
#include "exchange/relatorio/relatorio.h"
#include "tests/support/fixtures.h"
#include "tests/support/producao_teste.h"
#include "tests/support/servico_teste.h"

namespace {

using relprod::Variante;

QByteArray brancos(int n) { return QByteArray(n, ' '); }

QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Separators of pt_BR while a test runs.
struct LocalBrasil {
  LocalBrasil() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
  ~LocalBrasil() { QLocale::setDefault(QLocale::system()); }
};

// One 60-line text page of the production reports (margin 4, four footers).
QByteArray Pagina(int folha, const QByteArray &titulo, const QList<QByteArray> &corpo, bool previa) {
  QList<QByteArray> l;
  l << ""
    << "    Folha: " + QByteArray::number(folha).rightJustified(3, ' ') + QByteArray(54, '*') + "Versao: 02.90"
    << "    ZJ/VRD/KORVEXA/ZOK" + brancos(16) + "RUXENAL" + brancos(27) + "Data Comp"
    << "    07/03/2015" + brancos(7) + Centraliza(titulo, 39, " ") + brancos(12) + "MAR/2015"
    << "    " + QByteArray(79, '*');
  for (const QByteArray &c : corpo) l << "    " + c;  // an empty line has its margin too
  EXPECT_LE(corpo.size(), 50);
  while (l.size() < 56) l << "";
  l << "    " + (previa ? texto::cp("FORMALIZACAO ----------- Valores sujeitos a criticas/alteração pelo gestor -")
                        : QByteArray("---------------------------- FORMALIZACAO : --------------------------------"))
    << "    RESP.UNIDADE :           RESP.GESTOR MUNICIPAL :      RESP.GESTOR ESTADUAL :"
    << "    Carimbo     Rubrica      Carimbo     Rubrica          Carimbo     Rubrica   "
    << "    Data:___/___/___         Data:___/___/___             Data:___/___/___      ";
  return l.join("\r\n") + "\r\n";
}

struct RelatorioProducao : ::testing::Test {
  BancoAtualizado b;
  QTemporaryDir dir;
  LinhaTeste zok = {{"PRD_ORG", "ZOK"}, {"PRD_UID", "1234567"},   {"PRD_CMP", "201503"}, {"PRD_FLH", "001"},
                    {"PRD_SEQ", "01"},  {"PRD_PA", "0301010072"}, {"PRD_CBO", "225125"}, {"PRD_IDADE", "030"},
                    {"PRD_QT_P", 3.0},  {"PRD_MVM", "201503"},    {"PRD_FLPA", "0"},     {"PRD_FLCBO", "0"},
                    {"PRD_FLIDA", "0"}, {"PRD_FLQT", "0"},        {"PRD_FLER", "0"}};
  LinhaTeste zki = {{"PRD_ORG", "ZKI"},
                    {"PRD_UID", "1111111"},
                    {"PRD_CMP", "201503"},
                    {"PRD_CNSMED", "700000000000001"},
                    {"PRD_CBO", "225125"},
                    {"PRD_FLH", "001"},
                    {"PRD_SEQ", "01"},
                    {"PRD_CNSPAC", "898000000000001"},
                    {"PRD_NMPAC", "MARIA DA SILVA"},
                    {"PRD_DTNASC", "19800115"},
                    {"PRD_SEXO", "F"},
                    {"PRD_RACA", "01"},
                    {"PRD_IBGE", "355030"},
                    {"PRD_DTATEN", "20150302"},
                    {"PRD_PA", "0301010072"},
                    {"PRD_QT_P", 1.0},
                    {"PRD_CID", "A000"},
                    {"PRD_CATEN", "01"},
                    {"PRD_FLPA", "0"},
                    {"PRD_FLCA", "0"},
                    {"PRD_FLMUN", "0"},
                    {"PRD_FLQT", "0"},
                    {"PRD_FLCID", "0"},
                    {"PRD_FLER", "0"}};

  void SetUp() override { InsereProcedimento(b, "030101007", "201503", {{"PA_TOTAL", 10.5}}); }

  QString Gera(relprod::OpcoesRelatorio o, const char *arquivo, bool pdf = false) {
    Relatorio r;
    r.Agora = [] { return QDateTime(QDate(2015, 3, 7), QTime(10, 0)); };
    relprod::ConfiguraRelatorio(r, o);
    (pdf ? r.SaidaPDF : r.SaidaTXT) = true;
    r.NomeArquivo = dir.filePath(QString::fromLatin1(arquivo));
    r.Versao = "02.90";
    r.Competencia = "MAR/2015";
    relprod::GeraRelatorio(b.dm, o, r);
    EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
    return r.NomeArquivo;
  }
};

TEST(ValoresRelatorio, ArredondaEFormata) {
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  EXPECT_EQ(relprod::FormataValor(0, br), "0,00");
  EXPECT_EQ(relprod::FormataValor(315000, br), "31,50");
  EXPECT_EQ(relprod::FormataValor(123456789050, br), "12.345.678,91");  // half a cent up
  EXPECT_EQ(relprod::FormataValor(-125, br), "-0,01");
  EXPECT_EQ(relprod::FormataValor(1234567800, QLocale::c()), "123456.78");  // the C locale groups nothing
  EXPECT_EQ(relprod::ValorLinha(3, 10.5), 315000);
  EXPECT_EQ(relprod::ValorLinha(2, 1234.5678), 24691356);
}

// Three groups, each on its own page: the second competence's lines with their value
// and the total of the establishment and competence; a line of no S_PA row is worth
// 0 and its group writes no total; a never-checked flag shows its bare-prefix text.
TEST_F(RelatorioProducao, ConsolidadoComPreviaByteAByte) {
  LocalBrasil br;
  b.insere("S_PRD", zok);
  b.insere(
      "S_PRD",
      Com(zok, {{"PRD_SEQ", "02"}, {"PRD_IDADE", "040"}, {"PRD_QT_P", 1000.0}, {"PRD_FLPA", "1"}, {"PRD_FLIDA", "1"}}));
  b.insere("S_PRD", Com(zok, {{"PRD_CMP", "201502"}, {"PRD_QT_P", 2.0}}));
  b.insere("S_PRD",
           Com(zok, {{"PRD_UID", "7654321"}, {"PRD_FLH", "002"}, {"PRD_QT_P", 1.0}, {"PRD_FLQT", fb::Value::null()}}));
  b.insere("S_PRD", Com(zki, {{"PRD_UID", "1234567"}}));  // another bulletin

  relprod::OpcoesRelatorio o;
  o.previa = true;
  const QByteArray cab = "COMPET  FOLHA SEQ PROCEDIMENTO   CBO    IDADE    QTDE       PREVIA SITUACAO";
  const QByteArray t = "RELATORIO DE PRODUCAO AMBULATORIAL";
  const QByteArray esperado =
      Pagina(1, t,
             {"", "CNES   : 1234567", "", cab,
              "02/2015 001    01 03.01.01.007-2 225125   030       2         0,00 Sem Erros"},
             true) +
      Pagina(2, t,
             {"", "CNES   : 1234567", "", cab,
              "03/2015 001    01 03.01.01.007-2 225125   030       3        31,50 Sem Erros",
              "03/2015 001    02 03.01.01.007-2 225125   040    1000    10.500,00 001-PROCEDIMENTO NAO CADASTRADO NA "
              "COMPETENCIA",
              brancos(67) + "016-IDADE OBRIGATORIA", "", brancos(36) + "TOTAL DO CNES : " + "     10.531,50"},
             true) +
      Pagina(3, t,
             {"", "CNES   : 7654321", "", cab,
              "03/2015 002    01 03.01.01.007-2 225125   030       1        10,50 EXECUTE A CONSISTENCIA! - QTD", "",
              brancos(36) + "TOTAL DO CNES : " + "         10,50"},
             true);
  EXPECT_EQ(Le(Gera(o, "zok.txt")).toStdString(), QByteArray(esperado).toStdString());
}

// One establishment chosen, errors only, no values: the clean lines and the other
// establishment go, a line whose only error is its age flag stays.
TEST_F(RelatorioProducao, ConsolidadoApenasErrosDeUmCnes) {
  b.insere("S_PRD", zok);
  b.insere("S_PRD", Com(zok, {{"PRD_SEQ", "02"}, {"PRD_FLIDA", "1"}}));
  b.insere("S_PRD", Com(zok, {{"PRD_UID", "7654321"}, {"PRD_FLPA", "1"}}));
  relprod::OpcoesRelatorio o;
  o.cnes = "1234567";
  o.apenasErros = true;
  const QByteArray esperado =
      Pagina(1, "RELATORIO DE PRODUCAO AMBULATORIAL",
             {"", "CNES   : 1234567", "", "COMPET  FOLHA SEQ PROCEDIMENTO   CBO    IDADE    QTDE SITUACAO",
              "03/2015 001    02 03.01.01.007-2 225125   030       3 016-IDADE OBRIGATORIA"},
             false);
  EXPECT_EQ(Le(Gera(o, "zok.txt")).toStdString(), QByteArray(esperado).toStdString());

  // Typed, with no line: no page at all, also for a code longer than the column.
  for (const QByteArray &cnes :
       {QByteArray("9999999"), QByteArray("12345678"), QByteArray("1234567 x"), QByteArray(300, '1'), QByteArray("")}) {
    SCOPED_TRACE(cnes.left(20).toStdString());
    o.cnes = cnes;
    EXPECT_EQ(Le(Gera(o, "vazio.txt")).toStdString(), QByteArray("").toStdString());
  }
}

// Sheets of one professional and CBO under one heading, a second CBO of the same
// professional on a page of its own, three status texts on three lines.
TEST_F(RelatorioProducao, IndividualizadoByteAByte) {
  b.insere("S_PRD", zki);
  b.insere(
      "S_PRD",
      Com(zki, {{"PRD_FLH", "002"}, {"PRD_FLPA", "1"}, {"PRD_FLMUN", "1"}, {"PRD_FLCID", "1"}, {"PRD_DTNASC", ""}}));
  b.insere("S_PRD", Com(zki, {{"PRD_CBO", "322205"}, {"PRD_FLH", "003"}, {"PRD_NMPAC", "JOSE"}}));
  relprod::OpcoesRelatorio o;
  o.variante = Variante::Individualizado;
  const QByteArray cab =
      "SQ CNS PACIENTE/NOME  DT.NASC SEXO RACA MUNIC. DT.ATEND.  PROCEDIMENTO   QTD. CID. CA. SITUACAO";
  const QByteArray t = "RELATORIO DE ZOK INDIVIDUALIZADO";
  const QByteArray nome = "MARIA DA SILVA" + brancos(16) + brancos(3);
  const QByteArray esperado =
      Pagina(1, t,
             {"", "CNES  : 1111111", "", "CNS PROFISSIONAL 700000000000001  CBO : 225125", "",
              "COMPETENCIA : 03/2015 FOLHA : 001", "", cab,
              "01 898000000000001 15/01/1980 F    01  355030 02/03/2015 03.01.01.007-2     1 A000 01  Sem Erros", nome,
              "", "COMPETENCIA : 03/2015 FOLHA : 002", "",
              "01 898000000000001" + brancos(11) +
                  " F    01  355030 02/03/2015 03.01.01.007-2     1 A000 01  "
                  "001-PROCEDIMENTO NAO CADASTRADO NA COMPETENCIA",
              nome + brancos(54) + "024-MUNICIPIO NAO CADASTRADO", brancos(87) + "022-CID NAO CADASTRADO"},
             false) +
      Pagina(2, t,
             {"", "CNES  : 1111111", "", "CNS PROFISSIONAL 700000000000001  CBO : 322205", "",
              "COMPETENCIA : 03/2015 FOLHA : 003", "", cab,
              "01 898000000000001 15/01/1980 F    01  355030 02/03/2015 03.01.01.007-2     1 A000 01  Sem Erros",
              "JOSE" + brancos(26) + brancos(3)},
             false);
  EXPECT_EQ(Le(Gera(o, "zki.txt")).toStdString(), QByteArray(esperado).toStdString());
}

// The individualized total runs over every professional of the establishment.
TEST_F(RelatorioProducao, IndividualizadoTotalPorEstabelecimento) {
  LocalBrasil br;
  b.insere("S_PRD", zki);
  b.insere("S_PRD", Com(zki, {{"PRD_CNSMED", "700000000000002"}, {"PRD_QT_P", 2.0}}));
  b.insere("S_PRD", Com(zki, {{"PRD_UID", "2222222"}, {"PRD_QT_P", 4.0}}));
  relprod::OpcoesRelatorio o;
  o.variante = Variante::Individualizado;
  o.previa = true;
  const QList<QByteArray> linhas = Le(Gera(o, "zki.txt")).split('\n');
  QList<QByteArray> totais;
  for (const QByteArray &l : linhas)
    if (l.contains("TOTAL DO CNES")) totais << l.trimmed();
  EXPECT_EQ(totais,
            (QList<QByteArray>{"TOTAL DO CNES : " + brancos(9) + "31,50", "TOTAL DO CNES : " + brancos(9) + "42,00"}));
  // On the second professional's page after its two lines, under the value column.
  EXPECT_EQ(linhas[60 + 5 + 11], "    " + brancos(69) + "TOTAL DO CNES : " + brancos(9) + "31,50\r");
}

TEST_F(RelatorioProducao, UmPedidoDeParadaEncerraORelatorio) {
  b.insere("S_PRD", zok);
  b.insere("S_PRD", Com(zok, {{"PRD_SEQ", "02"}}));
  // The report looks at its stop request once its first interval has passed.
  QThread::msleep(kIntervaloEventosMs + 20);
  int perguntas = 0;
  Relatorio r;
  relprod::ConfiguraRelatorio(r, {});
  r.SaidaTXT = true;
  r.NomeArquivo = dir.filePath("parado.txt");
  EXPECT_THROW(relprod::GeraRelatorio(b.dm, {}, r, [&] { return ++perguntas > 0; }), Cancelado);
  EXPECT_EQ(perguntas, 1);
  EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
}

TEST_F(RelatorioProducao, EstabelecimentosDaOrigem) {
  b.insere("S_PRD", zok);
  b.insere("S_PRD", Com(zok, {{"PRD_UID", "7654321"}}));
  b.insere("S_PRD", Com(zok, {{"PRD_SEQ", "02"}}));
  b.insere("S_PRD", zki);
  QList<QByteArray> zoks = relprod::Estabelecimentos(b.dm, Variante::Consolidado);
  std::sort(zoks.begin(), zoks.end());
  EXPECT_EQ(zoks, (QList<QByteArray>{"1234567", "7654321"}));
  EXPECT_EQ(relprod::Estabelecimentos(b.dm, Variante::Individualizado), QList<QByteArray>{"1111111"});
  EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
}

TEST_F(RelatorioProducao, PdfLidoPeloPoppler) {
  b.insere("S_PRD", zok);
  b.insere("S_PRD", Com(zok, {{"PRD_UID", "7654321"}, {"PRD_FLPA", "1"}}));
  const QString pdf = Gera({}, "zok.pdf", true);
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(kEsperaUltimoRecursoMs)) << "pdftotext did not end";
  const QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
  ASSERT_GE(paginas.size(), 2);
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("CNES   : 1234567")));
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("03.01.01.007-2 225125   030       3 Sem Erros")))
      << paginas[0].toStdString();
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("RESP.UNIDADE :")));
  EXPECT_TRUE(paginas[1].contains(QStringLiteral("Folha:   2")));
  EXPECT_TRUE(paginas[1].contains(QStringLiteral("001-PROCEDIMENTO NAO CADASTRADO NA COMPETENCIA")));
  const QByteArray bytes = Le(pdf);
  EXPECT_TRUE(bytes.contains("xref\r\n0 10\r\n"));  // 7 objects of page 1, 2 of page 2
}

}  // namespace
