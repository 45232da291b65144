// The occupation-code conversion of 201108/201109 on a real embedded database: the table,
// the lines it changes and keeps, the report byte for byte, and nothing committed.

#include "registers/conv_cbo.h"

#include <gtest/gtest.h>
#include <QThread>

#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"

#include <QDir>
#include <QFile>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"
#include "tests/support/producao_teste.h"

namespace {

constexpr const char *kCns = "701200000000001";

QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

class ConvCbo : public ::testing::Test {
 protected:
  void linha(const char *org, const char *cmp, const char *flh, const char *seq, const char *cbo,
             const char *cns = "") {
    b.insere("S_PRD", {{"PRD_ORG", org},
                       {"PRD_UID", "1234560"},
                       {"PRD_CMP", cmp},
                       {"PRD_FLH", flh},
                       {"PRD_SEQ", seq},
                       {"PRD_PA", "0301010072"},
                       {"PRD_CBO", cbo},
                       {"PRD_CNSMED", cns},
                       {"PRD_FLCBO", "0"}});
  }
  QStringList linhas(bool fora) {
    const QByteArray sql =
        "SELECT PRD_ORG, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CBO, PRD_FLCBO FROM S_PRD ORDER BY 1, 2, 3, 4";
    if (fora) return b.consultaFora(sql);
    QStringList r;
    Query &q = b.dm.RUX_IBQuery;
    q.close();
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next()) {
      QStringList c;
      for (int i = 0; i < 6; ++i) c << QString::fromLatin1(texto::Trim(q.field(i).asText()));
      r << c.join('|');
    }
    q.close();
    return r;
  }
  BancoAtualizado b;
};

TEST(NovoCbo, ConvertsTheListedCodesOnly) {
  const struct {
    const char *antigo, *novo;
  } casos[] = {
      {"2231F6", "225121"},  {"223145", "225121"}, {"223101", "225105"}, {"225325", "225335"}, {"214275", "214005"},
      {"514210", "514320"},  {"225121", "225121"}, {"999999", "999999"}, {"2231f6", "2231f6"}, {"", ""},
      {"2231F6 ", "2231F6 "}};
  for (const auto &c : casos) EXPECT_EQ(conv_cbo::NOVO_CBO_AGO_11(c.antigo), QByteArray(c.novo)) << c.antigo;
}

TEST_F(ConvCbo, ConvertsLinesAndSheetsWritesTheReportAndCommitsNothing) {
  linha("ZOK", "201108", "001", "01", "2231F6");
  linha("ZOK", "201108", "001", "02", "225121");
  linha("ZOK", "201108", "001", "03", "999999");
  linha("ZOK", "201110", "001", "01", "2231F6");
  linha("ZKI", "201109", "001", "01", "223101", kCns);
  linha("ZKI", "201109", "001", "02", "223101", kCns);
  linha("ZKI", "201109", "002", "01", "223101", kCns);
  linha("ZKI", "201109", "002", "02", "225105", kCns);
  b.dm.commit();
  const QStringList antes = linhas(true);
  ASSERT_TRUE(conv_cbo::ExisteProducaoAgoSet2011(b.dm));

  const QString arquivo = b.pasta.arquivo("conv.txt");
  conv_cbo::Converte_CBO_AGO_2011(b.dm, arquivo, QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));

  EXPECT_EQ(linhas(false), (QStringList{
                               "ZKI|201109|001|01|225105|7",
                               "ZKI|201109|001|02|225105|7",
                               "ZKI|201109|002|01|223101|0",
                               "ZKI|201109|002|02|225105|0",
                               "ZOK|201108|001|01|225121|7",
                               "ZOK|201108|001|02|225121|0",
                               "ZOK|201108|001|03|999999|0",
                               "ZOK|201110|001|01|2231F6|0",
                           }));
  EXPECT_EQ(linhas(true), antes) << "the conversion waits for the next commit";

  const QByteArray esperado = texto::cp(
      "15/12/2026 10:20:30   RELATÓRIO DE CONVERSÃO DE CBO DA COMPETENCIA AGOSTO 2011 \r\n"
      " \r\n"
      " ** PRODUÇÃO ZOK-C ** \r\n"
      " \r\n"
      " COMP.  CNES  FOLHA SEQ PROCED. CBO ANT. CBO NOVO MENSAGEM                                \r\n"
      " --------------------------------------------------------------------------------- \r\n"
      "  201108 1234560 001 01 0301010072 2231F6 225121 ALTERACAO CONCLUIDA, EXECUTE CONSISTENCIA\r\n"
      " \r\n"
      " ** PRODUÇÃO ZOK-I ** \r\n"
      " \r\n"
      " COMP.  CNES    CNS MEDICO   FOLHA CBO ANT. CBO NOVO MENSAGEM                               \r\n"
      " ----------------------------------------------------------------------------------- \r\n"
      "  201109 1234560 701200000000001 001 223101 225105 ALTERACAO CONCLUIDA, EXECUTE CONSISTENCIA\r\n"
      "  201109 1234560 701200000000001 002 223101 225105 JA EXISTE PRODUCAO DIGITADA PARA O NOVO CBO.\r\n");
  EXPECT_EQ(Le(arquivo), esperado);
}

// Two old codes of one new code on the same sheet: the first converted holds the new
// code, so the second finds production under it and stays; another professional's sheet
// is converted.
TEST_F(ConvCbo, ASheetConvertedFirstIsProductionUnderTheNewCodeForTheNext) {
  linha("ZKI", "201108", "003", "01", "2235C1", kCns);
  linha("ZKI", "201108", "003", "02", "2235C2", kCns);
  linha("ZKI", "201108", "003", "03", "2235C2", "");
  b.dm.commit();
  conv_cbo::Converte_CBO_AGO_2011(b.dm, b.pasta.arquivo("conv.txt"));
  EXPECT_EQ(linhas(false),
            (QStringList{"ZKI|201108|003|01|223565|7", "ZKI|201108|003|02|2235C2|0", "ZKI|201108|003|03|223565|7"}));
  EXPECT_EQ(Le(b.pasta.arquivo("conv.txt")).count("JA EXISTE PRODUCAO"), 1);
}

TEST_F(ConvCbo, ConvertsEveryLineOfALargeMonth) {
  for (int i = 0; i < 250; ++i)
    linha("ZOK", i % 2 ? "201108" : "201109", ZerosEsquerda(1 + i / 20, 3).constData(),
          ZerosEsquerda(1 + i % 20, 2).constData(), i % 3 ? "223101" : "514210");
  b.dm.commit();
  conv_cbo::Converte_CBO_AGO_2011(b.dm, b.pasta.arquivo("conv.txt"));
  EXPECT_EQ(
      b.consulta("SELECT COUNT(*) FROM S_PRD WHERE PRD_FLCBO = '7' AND PRD_CBO IN ('225105', '514320')").asInteger(),
      250);
  const QByteArray rel = Le(b.pasta.arquivo("conv.txt"));
  EXPECT_EQ(rel.count("ALTERACAO CONCLUIDA"), 250);
}

// The stop comes in the walk of the individualized sheets, after the consolidated lines'
// updates reached the database: undone, nothing of them is left for the next commit.
TEST_F(ConvCbo, AStopRequestUndoesTheRunAndLeavesNoReport) {
  linha("ZOK", "201108", "001", "01", "223101");
  linha("ZOK", "201108", "001", "02", "223101");
  linha("ZKI", "201108", "001", "01", "223101", kCns);
  b.dm.commit();
  const QStringList antes = linhas(true);
  // The run asks for a stop once an interval has passed since it last asked: the test
  // lets one pass before the run and after each answer.
  QThread::msleep(kIntervaloEventosMs + 20);
  // Once stopped, the undo lets the events through as well and asks again, while its
  // worker holds the connection: those questions are not the run's and read nothing.
  int perguntas = 0;
  bool parou = false;
  const auto parar = [&] {
    if (parou) return true;
    ++perguntas;
    parou = b.consulta("SELECT COUNT(*) FROM S_PRD WHERE PRD_FLCBO = '7'").asInteger() > 0;
    if (!parou) QThread::msleep(kIntervaloEventosMs + 20);
    return parou;
  };
  EXPECT_THROW(conv_cbo::Converte_CBO_AGO_2011(b.dm, b.pasta.arquivo("conv.txt"), QDateTime::currentDateTime(), parar),
               Cancelado);
  EXPECT_EQ(perguntas, 3);  // the two consolidated lines, then the sheet
  b.dm.commit();
  EXPECT_EQ(linhas(true).join(QLatin1Char('/')).toStdString(), antes.join(QLatin1Char('/')).toStdString());
  EXPECT_FALSE(QFile::exists(b.pasta.arquivo("conv.txt")));
}

TEST_F(ConvCbo, NoProductionOfAugustOrSeptember) {
  EXPECT_FALSE(conv_cbo::ExisteProducaoAgoSet2011(b.dm));
  linha("ZOK", "201110", "001", "01", "2231F6");
  linha("ZKI", "201107", "001", "01", "2231F6", kCns);
  b.dm.commit();
  EXPECT_FALSE(conv_cbo::ExisteProducaoAgoSet2011(b.dm));
}

TEST_F(ConvCbo, AReportThatCannotBeWrittenStopsTheRunBeforeAnyChange) {
  linha("ZOK", "201108", "001", "01", "2231F6");
  b.dm.commit();
  EXPECT_ANY_THROW(conv_cbo::Converte_CBO_AGO_2011(b.dm, b.pasta.arquivo("nao/existe/conv.txt")));
  EXPECT_EQ(linhas(false), (QStringList{"ZOK|201108|001|01|2231F6|0"}));
}

TEST_F(ConvCbo, AFailureAfterTheUpdatesUndoesThemAndKeepsOtherPendingWork) {
  linha("ZOK", "201108", "001", "01", "2231F6");
  linha("ZOK", "201110", "001", "01", "999999");
  b.dm.commit();
  b.dm.exec("UPDATE S_PRD SET PRD_FLCBO = '5' WHERE PRD_CMP = '201110'");  // another screen's pending work
  // A folder holding a file where the report goes: it fails only once complete.
  const QString relatorio = b.pasta.arquivo("conv.txt");
  ASSERT_TRUE(QDir().mkpath(relatorio + "/ocupado"));
  EXPECT_ANY_THROW(conv_cbo::Converte_CBO_AGO_2011(b.dm, relatorio));
  b.dm.commit();
  EXPECT_EQ(linhas(true), (QStringList{"ZOK|201108|001|01|2231F6|0", "ZOK|201110|001|01|999999|5"}));
}

}  // namespace
