// The kit import over small kits written by the DBF fixture into a real database at the
// current schema: each table's mapping, filters and conversions, optional files, the
// checks before the run, and failures mid-run (earlier groups stay, the current one is
// rolled back).

#include "core/kit/importa_kit.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <functional>
#include <map>

#include "core/db/atualiza_banco.h"
#include "core/kit/dbf_arquivo.h"
#include "core/base/texto.h"
#include "tests/support/dbf_writer.h"
#include "tests/support/fixtures.h"

using texto::cp;

namespace {

// Records what the run reports; can cancel at a given record of a given step.
struct Registro : AcompanhaImportacao {
  // Stays -1 until iniciaTotal reports how many records will be read.
  qint64 maximoTotal = -1;
  QStringList tabelas;
  // The record count given by each iniciaArquivo call, in call order.
  std::vector<qint32> arquivos;
  qint64 lidos = 0;
  QByteArray ultimaChave;
  QList<QByteArray> versoes;
  int mensagens = 0;
  bool concluido = false;
  // The step name, as given to iniciaTabela, from which cancelado starts answering true.
  QString cancelaEm;
  // How many records of that step are read before the cancel; 0 cancels at the first check inside
  // the step.
  qint64 cancelaApos = 0;
  // Reset at each step, so cancelaApos counts only the current step's records.
  qint64 lidosNaTabela = 0;

  void iniciaTotal(qint64 m) override { maximoTotal = m; }
  void iniciaTabela(const QString &t) override {
    tabelas << t;
    lidosNaTabela = 0;
  }
  void iniciaArquivo(qint32 r) override { arquivos.push_back(r); }
  void registroLido() override {
    ++lidos;
    ++lidosNaTabela;
  }
  void chave(const QByteArray &c) override { ultimaChave = c; }
  void versaoKit(const QByteArray &d) override { versoes << d; }
  void processaMensagens() override { ++mensagens; }
  bool cancelado() override {
    return !tabelas.isEmpty() && tabelas.last() == cancelaEm && lidosNaTabela >= cancelaApos;
  }
  void concluiTotal() override { concluido = true; }
};

struct LinhaAntiga {
  QByteArray insert;
  QByteArray condicao;
};
// One marker row per kit table and the condition that finds it again: a table the import reloads
// loses its marker, and a table left alone keeps it.
const std::map<QByteArray, LinhaAntiga> kAntigas = {
    {"S_PA", {"INSERT INTO S_PA (PA_CMP, PA_ID) VALUES ('199901', 'ANTIGO')", "PA_ID = 'ANTIGO'"}},
    {"S_CDN", {"INSERT INTO S_CDN (CDN_TB, CDN_IT) VALUES ('02', 'ANTIGO')", "CDN_IT = 'ANTIGO'"}},
    {"S_PACID", {"INSERT INTO S_PACID (PACID_PA, PACID_CID) VALUES ('ANTIGO', 'X')", "PACID_PA = 'ANTIGO'"}},
    {"S_PACBO", {"INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO) VALUES ('ANTIGO', 'X')", "PACBO_PA = 'ANTIGO'"}},
    {"CADMUN", {"INSERT INTO CADMUN (CODUF, CODMUNIC) VALUES ('99', '9999')", "CODUF = '99'"}},
    {"S_CID", {"INSERT INTO S_CID (CD_COD) VALUES ('ZZZ')", "CD_COD = 'ZZZ'"}},
    {"S_PAPA", {"INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT) VALUES ('199901', '00')", "PAPA_CMP = '199901'"}},
    {"S_PASRV",
     {"INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('199901', 'ANTIGO', '1', '1')",
      "PASRV_PA = 'ANTIGO'"}},
    {"S_PAREGR",
     {"INSERT INTO S_PAREGR (REG_CMP, REG_PA, REG_REGRA) VALUES ('199901', 'ANTIGO', '0000')", "REG_PA = 'ANTIGO'"}},
    {"S_CEP", {"INSERT INTO S_CEP (CO_CEP, CO_MUNICIPIO) VALUES ('99999999', '999999')", "CO_CEP = '99999999'"}},
};

class ImportaKitTest : public ::testing::Test {
 protected:
  BancoAtualizado banco;
  // Bound to banco's module, so banco must stay declared before it.
  TRUX_Data_Module &dm = banco.dm;
  KitTeste kit;
  Registro reg;

  // Every test starts with working competence 202401 unless it sets another.
  void SetUp() override { banco.executaFora("UPDATE S_CTR SET CTR_MVM = '202401'"); }

  // Runs the checks and the import as the screen does.
  bool importa() {
    // Follows the screen's order: the competence is read from S_CTR first, then the checks run,
    // and the import runs only when they pass.
    ImportaKit imp(dm, reg);
    imp.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm));
    if (!imp.VerificaPreCondicoes(kit.pasta())) return false;
    imp.ExecutaImportacao(kit.pasta());
    return true;
  }

  std::vector<std::vector<QByteArray>> linhas(const QByteArray &sql) {
    // Commits first so the read sees rows written outside the module's transaction, and again at
    // the end so no read transaction stays open.
    dm.commit();
    fb::Statement st = fb::Statement::prepare(dm.attachment(), dm.transaction(), sql);
    fb::ResultSet rs = st.open(dm.transaction());
    std::vector<std::vector<QByteArray>> out;
    while (rs.fetch()) {
      std::vector<QByteArray> r;
      // Nulls print as <null> and other values as text, so CHAR columns keep their blank padding
      // in the comparisons.
      for (int c = 0; c < rs.columnCount(); ++c) r.push_back(rs.value(c).isNull() ? "<null>" : rs.value(c).asText());
      out.push_back(r);
    }
    rs.close();
    st.free();
    dm.commit();
    return out;
  }
  qint64 conta(const QByteArray &tabela) { return banco.consulta("SELECT COUNT(*) FROM " + tabela).asInteger(); }
  // Fills every kit table with one old row, to tell kept tables from reloaded ones.
  void linhasAntigas() {
    for (const auto &[tabela, linha] : kAntigas) banco.executaFora(linha.insert);
  }
  bool temAntiga(const QByteArray &tabela) {
    // True when exactly one marker row remains; at() throws for a table that kAntigas lacks.
    return banco.consulta("SELECT COUNT(*) FROM " + tabela + " WHERE " + kAntigas.at(tabela).condicao).asInteger() == 1;
  }
  std::vector<QByteArray> segmentos(const QByteArray &indice) {
    std::vector<QByteArray> out;
    // The index's field names in position order, trimmed because system names are blank-padded; an
    // empty result means the index does not exist.
    for (const auto &r : linhas("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = '" +
                                indice + "' ORDER BY RDB$FIELD_POSITION"))
      out.push_back(r[0]);
    return out;
  }
};

// The ten kit tables, in the order of kAntigas. S_PAREGR and S_CEP, the last two, are the ones
// whose files may be absent.
const QList<QByteArray> kTabelasKit = {"S_PA",  "S_CDN",  "S_PACID", "S_PACBO",  "CADMUN",
                                       "S_CID", "S_PAPA", "S_PASRV", "S_PAREGR", "S_CEP"};

}  // namespace

TEST_F(ImportaKitTest, ProceduresTakeTheirConversionsAndOnlyTheNewestCompetenceLosesItsAccents) {
  const QByteArray dc = cp("CONSULTA MÉDICA");
  // The total comes in four forms: padded, blank, non-numeric and with a thousands comma.
  // Competences run from 201007 to 201201, so the 6MESES and EXIGCBO rules fall on both sides of
  // their thresholds.
  kit.linhas["S_PA"] = {
      // PA_ID, DV, TOTAL, DC, RUB, TPCC, CPX, CTF, DOC, IDADEMX, IDADEMN, SEXO, QTDMAX, IDEZOK, CNSPCN, CNRAC,
      // 6MESES, EXIGCBO, CMP
      {"000000001", "1", "  123.45", dc, "0001", "1", "01", "02", "1", "120", "0", "A", "", "S", "N", "N", "", "N",
       "201007"},
      {"000000002", "2", "", dc, "", "", "", "", "", "x1", "", "", "5", "", "", "", "S", "N", "201008"},
      {"000000003", "3", "abc", dc, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "201107"},
      {"000000004", "4", "1,000.00", dc, "", "", "", "", "", "", "", "", "", "", "", "", "S", "", "201106"},
      {"000000005", "5", "7.10", dc, "", "", "", "", "", "", "", "", "", "", "", "", "S", "N", "201201"},
  };
  kit.grava();
  ASSERT_TRUE(importa());
  const auto r = linhas(
      "SELECT PA_ID, PA_DV, PA_TOTAL, PA_SA, PA_SP, PA_DC, PA_RUB, PA_TPCC, PA_CPX, PA_CTF, PA_DOC, PA_IDADEMX, "
      "PA_IDADEMN, PA_SEXO, PA_QTDMAX, PA_IDEZOK, PA_CNSPCN, PA_CNRAC, PA_6MESES, PA_EXIGCBO, PA_CMP, PA_AUX "
      "FROM S_PA ORDER BY PA_ID");
  // The total read into PA_TOTAL also lands in PA_SA while PA_SP is 0. A blank QTDMAX becomes 0,
  // CPX and CTF are padded to four bytes, and the one-byte PA_AUX holds a blank.
  ASSERT_EQ(r.size(), 5u);
  // PA_DC is 60 bytes wide, so the converted description is padded with blanks to that width.
  const QByteArray dcCheio = dc + QByteArray(60 - dc.size(), ' ');
  const QByteArray semAcento = "CONSULTA MEDICA" + QByteArray(45, ' ');
  // Row 1: the raw values, conversions, EXIGCBO before 201008 and a blank 6MESES.
  EXPECT_EQ(r[0], (std::vector<QByteArray>{"000000001", "1",    "123.45", "123.45", "0",      dcCheio, "0001", "1",
                                           "01  ",      "02  ", "1",      "120",    "0",      "A",     "0",    "S",
                                           "N",         "N",    "N",      "S",      "201007", " "}));
  EXPECT_EQ(r[1][2], "0");   // blank total
  EXPECT_EQ(r[1][11], "0");  // IDADEMX not a number
  EXPECT_EQ(r[1][14], "5");
  EXPECT_EQ(r[1][19], "N");  // 201008 keeps its "N"
  EXPECT_EQ(r[1][18], "N");  // 6MESES before 201107
  EXPECT_EQ(r[2][2], "0");   // total not a number
  EXPECT_EQ(r[2][18], "N");  // 201107 with a blank 6MESES
  EXPECT_EQ(r[2][19], "S");  // blank EXIGCBO
  // The comma in "1,000.00" is dropped as a thousands separator, and the period is kept as the
  // decimal point.
  EXPECT_EQ(r[3][2], "1000");
  EXPECT_EQ(r[3][18], "N");  // 201106: before the 6-month flag
  // The stored number prints without its trailing zero.
  EXPECT_EQ(r[4][2], "7.1");
  EXPECT_EQ(r[4][18], "S");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r[static_cast<size_t>(i)][5], dcCheio) << i;
  EXPECT_EQ(r[4][5], semAcento);  // the last record holds the newest competence
  // The import leaves index S_PA01 over the competence and then the procedure.
  EXPECT_EQ(segmentos("S_PA01"), (std::vector<QByteArray>{"PA_CMP", "PA_ID"}));
  // A clean kit shows no message.
  EXPECT_TRUE(banco.mensagens.textos().isEmpty());
}

TEST_F(ImportaKitTest, EachTableGetsItsMappingFiltersAndFiller) {
  // Working competence 201503 sets the window in which the S_PASRV rows are kept.
  banco.executaFora("UPDATE S_CTR SET CTR_MVM = '201503'");
  // Only tables 02, 55 and 61 survive; 07 and the one-byte 6 are dropped. The kept codes and
  // descriptions lose their accents.
  kit.linhas["S_CDN"] = {{"02", cp("Á1"), cp("DESCRIÇÃO")},
                         {"07", "1", "FORA"},
                         {"55", "1", "201503A"},
                         {"61", "9", "ULTIMA"},
                         {"6", "1", "CURTA"}};
  kit.linhas["S_PACID"] = {{"0301010129", "A000X", "S", "201503"}};
  // Competences 201410 to 201503 are kept, and 201409 and 201504 are dropped. The CSF codes are
  // trimmed and zero-filled to three bytes.
  kit.linhas["S_PASRV"] = {{"201409", "030101012", "101", "1"},
                           {"201410", "030101012", "101", "12"},
                           {"201503", "030101012", "102", " 12"},
                           {"201504", "030101012", "101", "1"},
                           {"201412", "030101012", "103", "123"}};
  // Leading blanks are stripped, and the values are padded back on the right to the column width.
  kit.linhas["S_PAREGR"] = {{"201503", " 03010101", " 01 "}};
  kit.linhas["S_CEP"] = {{" 0100100", "35503 "}};
  kit.linhas["S_CID"] = {{"A00", "1", "2", "3", cp("CÓLERA"), "M", "ABC", "4", "5", "200801", "209912"}};
  kit.grava();
  ASSERT_TRUE(importa());

  EXPECT_EQ(linhas("SELECT CDN_TB, CDN_IT, CDN_DSCR, CDN_AUX FROM S_CDN ORDER BY CDN_TB"),
            (std::vector<std::vector<QByteArray>>{{"02", "A1      ", "DESCRICAO" + QByteArray(31, ' '), " "},
                                                  {"55", "1       ", "201503A" + QByteArray(33, ' '), " "},
                                                  {"61", "9       ", "ULTIMA" + QByteArray(34, ' '), " "}}));
  // The kit version is the description of the table 55 row, reported padded as it is stored.
  EXPECT_EQ(reg.versoes, QList<QByteArray>{"201503A" + QByteArray(33, ' ')});
  // The ten-byte procedure is cut to nine bytes and the five-byte CID to four.
  EXPECT_EQ(linhas("SELECT PACID_PA, PACID_CID, PACID_CMP, PACID_AUX FROM S_PACID"),
            (std::vector<std::vector<QByteArray>>{{"030101012", "A000", "201503", " "}}));
  EXPECT_EQ(linhas("SELECT PACBO_PA, PACBO_CBO, PACBO_CMP, PACBO_AUX FROM S_PACBO"),
            (std::vector<std::vector<QByteArray>>{{"030101012", "225125", "202401", " "}}));
  EXPECT_EQ(
      linhas("SELECT CODUF, CODMUNIC, NOME, CONDIC, DTHABIL, AUX FROM CADMUN"),
      (std::vector<std::vector<QByteArray>>{{"35", "5030", "SAO PAULO" + QByteArray(31, ' '), "01", "200001", " "}}));
  // The S_CID code is padded to four bytes and its description loses its accents.
  EXPECT_EQ(linhas("SELECT CD_COD, OPC, CAT, SUBCAT, CD_DESCR, RESTRSEXO, CAMPOS_RAD, ESTADIO, REPETE_RAD, CMP_INI, "
                   "CMP_FIM, AUX FROM S_CID"),
            (std::vector<std::vector<QByteArray>>{{"A00 ", "1", "2", "3", "COLERA" + QByteArray(44, ' '), "M", "ABC",
                                                   "4", "5", "200801", "209912", " "}}));
  EXPECT_EQ(linhas("SELECT PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN, PAPA_QTMAX FROM S_PAPA"),
            (std::vector<std::vector<QByteArray>>{{"202401", "97", "030101012", "030101020", "0001"}}));
  EXPECT_EQ(linhas("SELECT PASRV_CMP, PASRV_SRV, PASRV_CSF, PASRV_AUX FROM S_PASRV ORDER BY PASRV_CMP"),
            (std::vector<std::vector<QByteArray>>{
                {"201410", "101", "012", " "}, {"201412", "103", "123", " "}, {"201503", "102", "012", " "}}));
  EXPECT_EQ(linhas("SELECT REG_CMP, REG_PA, REG_REGRA FROM S_PAREGR"),
            (std::vector<std::vector<QByteArray>>{{"201503", "03010101 ", "01  "}}));
  EXPECT_EQ(linhas("SELECT CO_CEP, CO_MUNICIPIO FROM S_CEP"),
            (std::vector<std::vector<QByteArray>>{{"0100100 ", "35503 "}}));
  // The last key reported joins the trimmed postal code and municipality with a hyphen.
  EXPECT_EQ(reg.ultimaChave, "0100100-35503");
  // The rebuilt indexes keep the field orders listed here.
  EXPECT_EQ(segmentos("S_PACBO01"), (std::vector<QByteArray>{"PACBO_CMP", "PACBO_PA", "PACBO_CBO"}));
  EXPECT_EQ(segmentos("S_PACID01"), (std::vector<QByteArray>{"PACID_PA", "PACID_CID"}));
  EXPECT_EQ(segmentos("S_CID01"), (std::vector<QByteArray>{"CD_COD"}));
  EXPECT_EQ(segmentos("S_PASRV01"), (std::vector<QByteArray>{"PASRV_CMP", "PASRV_PA", "PASRV_SRV", "PASRV_CSF"}));
}

TEST_F(ImportaKitTest, ProgressCountsEveryRecordAndManyRowsFillSeveralBlocks) {
  auto &pacbo = kit.linhas["S_PACBO"];
  pacbo.clear();
  // Consecutive codes, so the maximum read back shows that the last of the 1234 rows was written.
  for (int i = 0; i < 1234; ++i) pacbo.push_back({QByteArray::number(100000000 + i), "225125", "202401"});
  auto &cep = kit.linhas["S_CEP"];
  cep.clear();
  for (int i = 0; i < 2500; ++i) cep.push_back({QByteArray::number(10000000 + i), "355030"});
  kit.grava();
  ASSERT_TRUE(importa());
  EXPECT_EQ(conta("S_PACBO"), 1234);
  EXPECT_EQ(conta("S_CEP"), 2500);
  EXPECT_EQ(banco.consulta("SELECT MAX(PACBO_PA) FROM S_PACBO").asText(), "100001233");
  // The step names in the order the import runs them, as given to iniciaTabela.
  EXPECT_EQ(reg.tabelas, (QStringList{"Procedimentos", "Procedimento x CBO", QString::fromUtf8("Descrição - CDN"),
                                      "Procedimento x CID.", "Cadastro de Municipios", "CADASTRO DE CIDs",
                                      "CADASTRO DE PAPA", QString::fromUtf8("Relação de Procedimentos X Serviços."),
                                      "Cadastro de Procediemento x Regra Condicionado", "Cadastro de CEP"}));
  EXPECT_EQ(reg.maximoTotal, 1 + 1 + 1 + 1 + 1234 + 1);  // six of the files
  // Every record of all ten files is read and reported, in the step order above.
  EXPECT_EQ(reg.lidos, 1 + 1234 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 2500);
  // The second iniciaArquivo call reports the 1234 records of the S_PACBO file.
  EXPECT_EQ(reg.arquivos[1], 1234);
  // Between the steps, and every 1000 postal codes.
  EXPECT_EQ(reg.mensagens, 9 + 2);
  EXPECT_TRUE(reg.concluido);
}

TEST_F(ImportaKitTest, OptionalFilesAbsentLeaveTheirTablesAsTheyWere) {
  linhasAntigas();
  kit.remove("S_PAREGR");
  kit.remove("S_CEP");
  kit.grava();
  ASSERT_TRUE(importa());
  // Each of the first eight tables was emptied and reloaded with its one kit row, so one row
  // remains and it is not the marker.
  for (const QByteArray &t : kTabelasKit.mid(0, 8)) EXPECT_EQ(conta(t), 1) << t.constData();
  EXPECT_FALSE(temAntiga("S_PA"));
  EXPECT_TRUE(temAntiga("S_PAREGR"));
  EXPECT_TRUE(temAntiga("S_CEP"));
  // Only eight steps ran, since the steps of the absent files are skipped.
  EXPECT_EQ(reg.tabelas.size(), 8);
}

TEST_F(ImportaKitTest, ChecksBeforeTheRunChangeNothing) {
  struct Caso {
    const char *nome;
    const char *competencia;  // nullptr: no S_CTR row
    const char *falta;        // kit file removed
    // The expected error text; for a missing file, the folder path and the not-found suffix are
    // added around it.
    QString mensagem;
  };
  const QString semCompetencia = QString::fromUtf8("Informe a Competência Atual!");
  const std::vector<Caso> casos = {
      {"sem S_CTR", nullptr, nullptr, semCompetencia},    {"mes invalido", "202413", nullptr, semCompetencia},
      {"competencia vazia", "", nullptr, semCompetencia}, {"sem S_PA", "202401", "S_PA", "S_PA.DBF"},
      {"sem S_PAPA", "202401", "S_PAPA", "S_PAPA.DBF"},   {"sem S_PASRV", "202401", "S_PASRV", "S_PASRV.DBF"},
  };
  // Markers are laid once, and every case must leave all ten tables holding only them.
  linhasAntigas();
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh kit per case, so a file removed in one case is present again in the next.
    KitTeste k;
    if (c.falta) k.linhas.erase(c.falta);
    k.grava();
    if (c.competencia)
      banco.executaFora(QByteArray("UPDATE OR INSERT INTO S_CTR (CTR_TAB, CTR_MVM) VALUES ('0121', '") + c.competencia +
                        "') MATCHING (CTR_TAB)");
    else
      banco.executaFora("DELETE FROM S_CTR");
    banco.mensagens.limpa();
    ImportaKit imp(dm, reg);
    imp.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm));
    // With no S_CTR row, the competence reads as the text "nao informado", which the checks then
    // reject.
    if (!c.competencia) {
      EXPECT_EQ(imp.competencia(), QByteArray("nao informado"));
    }
    EXPECT_FALSE(imp.VerificaPreCondicoes(k.pasta()));
    const QString esperado =
        c.falta ? "Arquivo " + k.pasta() + "/" + c.mensagem + QString::fromUtf8(" não encontrado!") : c.mensagem;
    // Exactly one error message per failing check.
    ASSERT_EQ(banco.mensagens.pedidos().size(), 1u);
    EXPECT_EQ(banco.mensagens.pedidos()[0].texto, esperado);
    EXPECT_EQ(banco.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  }
  // No failed check changed any table.
  for (const QByteArray &t : kTabelasKit) EXPECT_EQ(conta(t), 1) << t.constData();
}

TEST_F(ImportaKitTest, FailureMidRunKeepsCommittedGroupsAndRollsBackTheCurrentOne) {
  // Groups: S_PA | S_PACBO S_CDN S_PACID | CADMUN S_CID | S_PAPA S_PASRV | S_PAREGR S_CEP.
  const QList<QByteArray> ateCid = {"S_PA", "S_PACBO", "S_CDN", "S_PACID"};
  struct Caso {
    const char *nome;
    std::function<void(KitTeste &, Registro &)> prepara;  // after the kit is written
    std::function<void(ImportaKit &, const QString &)> roda;
    QList<QByteArray> novas;  // tables reloaded and committed before the failure
  };
  const std::vector<Caso> casos = {
      {"cancelado no grupo da versao",
       [](KitTeste &, Registro &r) {
         r.cancelaEm = "Procedimento x CID.";
         r.cancelaApos = 0;
       },
       [](ImportaKit &imp, const QString &p) { EXPECT_THROW(imp.ExecutaImportacao(p), Cancelado); },
       {"S_PA"}},
      // A file cut short is found while the records are counted, before any table is touched.
      {"arquivo truncado",
       [](KitTeste &k, Registro &) {
         QFile f(k.caminho("S_CID"));
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.resize(f.size() - 10);
       },
       [](ImportaKit &imp, const QString &p) { EXPECT_THROW(imp.ExecutaImportacao(p), ErroLeituraDbf); },
       {}},
      {"chave duplicada",
       [](KitTeste &k, Registro &) {
         k.linhas["CADMUN"].push_back(k.linhas["CADMUN"][0]);
         k.grava();
       },
       [](ImportaKit &imp, const QString &p) { EXPECT_THROW(imp.ExecutaImportacao(p), fb::Error); }, ateCid},
      {"cancelado",
       [](KitTeste &, Registro &r) {
         r.cancelaEm = "Cadastro de CEP";
         r.cancelaApos = 1;
       },
       [](ImportaKit &imp, const QString &p) { EXPECT_THROW(imp.ExecutaImportacao(p), Cancelado); },
       ateCid + QList<QByteArray>{"CADMUN", "S_CID", "S_PAPA", "S_PASRV"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // Every case starts from the same state: all kit tables emptied, then one marker row in each.
    for (const QByteArray &t : kTabelasKit) banco.executaFora("DELETE FROM " + t);
    linhasAntigas();
    KitTeste k;
    Registro r;
    // A second postal code leaves the CEP step with records still to read after the first, so a
    // cancel after one record happens mid-step.
    k.linhas["S_CEP"].push_back({"01001001", "355030"});
    k.grava();
    c.prepara(k, r);
    ImportaKit imp(dm, r);
    // A fixed competence, independent of S_CTR.
    imp.defineCompetencia("202401");
    ASSERT_TRUE(imp.VerificaPreCondicoes(k.pasta()));
    c.roda(imp, k.pasta());
    // No transaction is left open, whatever the failure.
    EXPECT_FALSE(dm.inTransaction());
    // A table lost its marker exactly when its group was committed before the failure.
    for (const QByteArray &t : kTabelasKit) EXPECT_EQ(temAntiga(t), !c.novas.contains(t)) << t.constData();
    // The kit version is announced only when the group that holds it was committed.
    EXPECT_EQ(r.versoes.size(), c.novas.contains("S_CDN") ? 1 : 0);
    // Every index is in place again, whatever group failed.
    for (const char *i : {"S_PA01", "S_PACBO01", "S_PACID01", "S_CID01", "S_PASRV01"})
      EXPECT_FALSE(segmentos(i).empty()) << i;
  }
}

TEST_F(ImportaKitTest, FatalReaderFaultComesBeforeAnyTableIsTouched) {
  // A kit folder so deep that its paths pass 64 characters: the reader cannot find the
  // files, and says so while counting the records, before any table is emptied.
  linhasAntigas();
  // The deep folder, named by sixty 'p's, is created under the kit folder.
  QDir(kit.pasta()).mkpath(QString(60, QLatin1Char('p')));
  const QString funda = kit.pasta() + "/" + QString(60, QLatin1Char('p'));
  // Each file name is rewritten under that folder, so grava writes the kit there.
  for (auto &[arquivo, nome] : kit.nomes) nome = QString(60, QLatin1Char('p')) + "/" + nome;
  kit.grava();
  ImportaKit imp(dm, reg);
  imp.defineCompetencia("202401");
  ASSERT_TRUE(imp.VerificaPreCondicoes(funda));
  try {
    imp.ExecutaImportacao(funda);
    FAIL() << "no fatal error";
  } catch (const ErroFatalDbf &e) {
    // The reader reports error number 1 with text starting "OPEN:Arquivo " and the folder path,
    // which is cut to 20 characters for the comparison.
    EXPECT_EQ(e.numero(), 1);
    EXPECT_TRUE(e.texto().startsWith("OPEN:Arquivo " + funda.left(20)));
  }
  // Every table still holds one row, and that row is its marker.
  for (const QByteArray &t : kTabelasKit) EXPECT_EQ(conta(t), 1) << t.constData();
  for (const QByteArray &t : kTabelasKit) EXPECT_TRUE(temAntiga(t)) << t.constData();
}

TEST_F(ImportaKitTest, StatementsPreparedOnTheTablesDoNotBlockTheirIndexes) {
  kit.grava();
  // A statement on S_PA is prepared and run before the import, then only closed.
  dm.RUX_IBQuery_Consulta.setSql("SELECT PA_TPCC FROM S_PA WHERE PA_CMP = :c AND PA_ID = :p");
  dm.RUX_IBQuery_Consulta.setParam("c", "202401");
  dm.RUX_IBQuery_Consulta.setParam("p", "030101012");
  dm.RUX_IBQuery_Consulta.open();
  dm.RUX_IBQuery_Consulta.close();
  // The import runs while that statement is still prepared.
  ASSERT_TRUE(importa());
  // The same prepared SQL, with its parameters set anew, finds the row the import loaded for
  // 202401.
  dm.RUX_IBQuery_Consulta.setParam("c", "202401");
  dm.RUX_IBQuery_Consulta.setParam("p", "030101012");
  dm.RUX_IBQuery_Consulta.open();
  EXPECT_EQ(dm.RUX_IBQuery_Consulta.text("PA_TPCC"), "1");
  dm.RUX_IBQuery_Consulta.close();
}

// The postal codes' second index fills some 4,000 pages in no key order: on the engine's
// default cache of 2048 pages every row would wait for a page written back to the disk.
TEST_F(ImportaKitTest, TheConnectionOpensTheDatabaseWithACacheThatHoldsTheIndexesItLoads) {
  // kPaginasCache is compared with the page buffers the engine reports for the open database.
  EXPECT_EQ(banco.consulta("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE").asInteger(), TRUX_Data_Module::kPaginasCache);
}

TEST(ImportaKitServidor, ImportsThroughTheServer) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  const QString dir = BancoNoServidorTeste(pasta);
  MensagensGravadas msgs;
  {
    // Scoped so the module is destroyed, and its connection with it, before the folder is removed.
    TRUX_Data_Module dm;
    // The "localhost:" prefix makes the connection go through the server instead of opening the
    // file directly.
    dm.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(dm.ConectaBanco()) << dm.ultimoErro().toStdString();
    // Creates the schema, then brings it up to the current version before the import.
    dm.CriaBanco();
    MarcadorEmMemoria marcador("0103");
    ASSERT_TRUE(AtualizaVersaoBanco(dm, marcador));
    dm.exec("UPDATE S_CTR SET CTR_MVM = '202401'");
    dm.commit();
    KitTeste kit;
    auto &pacbo = kit.linhas["S_PACBO"];
    // 700 rows on top of the kit's own S_PACBO row, so 701 are expected.
    for (int i = 0; i < 700; ++i) pacbo.push_back({QByteArray::number(100000000 + i), "225125", "202401"});
    kit.grava();
    Registro reg;
    ImportaKit imp(dm, reg);
    imp.defineCompetencia(ImportaKit::LeCompetenciaTrabalho(dm));
    ASSERT_TRUE(imp.VerificaPreCondicoes(kit.pasta()));
    imp.ExecutaImportacao(kit.pasta());
    dm.RUX_IBQuery.setSql("SELECT COUNT(*) AS N FROM S_PACBO");
    dm.RUX_IBQuery.open();
    EXPECT_EQ(dm.RUX_IBQuery.field("N").asInteger(), 701);
    dm.RUX_IBQuery.close();
    EXPECT_TRUE(dm.DesconectaBanco());
  }
  QDir(dir).removeRecursively();
}
