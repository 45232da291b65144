// The consistency run on a real embedded database: seeded reference rows and lines,
// one run, and the flag columns each line ends with.

#include "exchange/consiste.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"
#include "tests/support/producao_teste.h"

namespace {

const QByteArray kAtual = "201405";
const QByteArray kKit = "201405-01";
const QByteArray kCns = "700000000000005";   // a valid provisional card
const QByteArray kCns2 = "800000000000001";  // another one
const QByteArray kCns3 = "700000000010000";  // and a third

QByteArray pa(const char *p9) { return DigitoProcedimento(p9); }
QByteArray digitoErrado(const char *p9) {
  QByteArray p = pa(p9);
  p[9] = p[9] == '0' ? '1' : '0';
  return p;
}

using Linha = LinhaTeste;

// An individualized line that passes every check in the seeded kit.
Linha linhaZKI(const char *seq) {
  return {{"PRD_UID", "1234567"},
          {"PRD_CMP", "201405"},
          {"PRD_CNSMED", "123456789012345"},
          {"PRD_CBO", "225125"},
          {"PRD_FLH", "001"},
          {"PRD_SEQ", seq},
          {"PRD_PA", pa("030101007")},
          {"PRD_CNSPAC", kCns},
          {"PRD_NMPAC", "JOSE"},
          {"PRD_DTNASC", "19800115"},
          {"PRD_SEXO", "M"},
          {"PRD_IBGE", "355030"},
          {"PRD_DTATEN", "20140510"},
          {"PRD_CID", "A001"},
          {"PRD_IDADE", "034"},
          {"PRD_QT_P", 1},
          {"PRD_CATEN", "01"},
          {"PRD_ORG", "ZKI"},
          {"PRD_MVM", "201405"},
          {"PRD_FLPA", "0"},
          {"PRD_FLCBO", "0"},
          {"PRD_FLCA", "0"},
          {"PRD_FLIDA", "X"},
          {"PRD_FLQT", "0"},
          {"PRD_FLER", "0"},
          {"PRD_FLMUN", "0"},
          {"PRD_FLCID", "0"},
          {"PRD_RACA", "01"},
          {"PRD_SERVICO", ""},
          {"PRD_CLASSIFICACAO", ""},
          {"PRD_ETNIA", ""},
          {"PRD_NAC", "010"},
          {"PRD_ADVQT", "00"},
          {"PRD_CNPJ", ""},
          {"PRD_LOGRAD_PCNTE", "081"},
          {"PRD_CEP_PCNTE", "01001000"},
          {"PRD_END_PCNTE", "RUA A"},
          {"PRD_NUM_PCNTE", "10"},
          {"PRD_BAIRRO_PCNTE", "CENTRO"}};
}

// A consolidated line that passes every check.
Linha linhaZOK(const char *seq) {
  return {{"PRD_UID", "1234567"}, {"PRD_CMP", "201405"},       {"PRD_CBO", "225125"}, {"PRD_FLH", "001"},
          {"PRD_SEQ", seq},       {"PRD_PA", pa("030101018")}, {"PRD_IDADE", "000"},  {"PRD_QT_P", 3},
          {"PRD_ORG", "ZOK"},     {"PRD_MVM", "201405"},       {"PRD_FLPA", "9"},     {"PRD_FLCBO", "9"},
          {"PRD_FLCA", "9"},      {"PRD_FLIDA", "9"},          {"PRD_FLQT", "9"},     {"PRD_FLER", "9"},
          {"PRD_FLMUN", "9"},     {"PRD_FLCID", "9"}};
}

Linha com(Linha l, const Linha &mudancas) { return Com(std::move(l), mudancas); }

class ConsistenciaTeste : public ::testing::Test {
 protected:
  BancoAtualizado b;

  void exec(const QByteArray &sql, const std::vector<std::pair<QByteArray, fb::Value>> &p = {}) { b.dm.exec(sql, p); }

  void insere(const Linha &l) { b.insere("S_PRD", l); }

  // A procedure that asks for a document unless `mudancas` says otherwise.
  void procedimento(const char *p9, const char *cmp, const Linha &mudancas = {}) {
    InsereProcedimento(b, p9, cmp, com({{"PA_DOC", "1"}}, mudancas));
  }

  void codigo(const char *tabela, const char *item) {
    exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES (:t, :i, 'X')", {{"t", tabela}, {"i", item}});
  }

  // The reference tables of the cases below.
  void semeiaKit() {
    for (const char *cmp : {"201405", "201312"}) {
      procedimento("030101007", cmp);
      procedimento("030201001", cmp);
      procedimento("030101018", cmp, {{"PA_DOC", "0"}});
      procedimento("030101019", cmp, {{"PA_DOC", "0"}, {"PA_6MESES", "S"}});
    }
    procedimento("030101008", "201405", {{"PA_DOC", "0"}});
    procedimento("030101009", "201405", {{"PA_SEXO", "F"}});
    procedimento("030101010", "201405", {{"PA_CNSPCN", "S"}});
    procedimento("030101011", "201405", {{"PA_IDADEMN", 18}});
    procedimento("030101012", "201405", {{"PA_DOC", "C"}});
    procedimento("030101013", "201405");
    procedimento("030101014", "201405");
    procedimento("030101015", "201405");
    procedimento("030101016", "201405", {{"PA_TPCC", "5"}});
    procedimento("030101017", "201405");
    exec("INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('201405', '030101013', '999999')");
    exec("INSERT INTO S_PAREGR (REG_CMP, REG_PA, REG_REGRA) VALUES ('201405', '030101014', '0001')");
    exec("INSERT INTO S_PAREGR (REG_CMP, REG_PA, REG_REGRA) VALUES ('201405', '030101014', '0002')");
    exec(
        "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('201405', '030101015', '120', '001')");
    exec("INSERT INTO S_PACID (PACID_CMP, PACID_PA, PACID_CID) VALUES ('201405', '030101017', 'B001')");
    codigo("50", "225125");
    codigo("54", "01");
    codigo("54", "05");
    codigo("58", "X001");
    codigo("31", "010");
    codigo("61", "081");
    codigo("05", "120");
    exec("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')");
    exec("INSERT INTO S_CEP (CO_CEP, CO_MUNICIPIO) VALUES ('01001000', '355030')");
    // A001 has no validity window (a kit without those fields); A002 is a category;
    // N001 is not for women.
    exec("INSERT INTO S_CID (CD_COD, SUBCAT, RESTRSEXO) VALUES ('A001', 'S', '')");
    exec(
        "INSERT INTO S_CID (CD_COD, SUBCAT, RESTRSEXO, CMP_INI, CMP_FIM) VALUES ('A002', 'N', '', '200001', '209912')");
    exec(
        "INSERT INTO S_CID (CD_COD, SUBCAT, RESTRSEXO, CMP_INI, CMP_FIM) VALUES ('N001', 'S', '1', '200001', "
        "'209912')");
    exec(
        "INSERT INTO S_CID (CD_COD, SUBCAT, RESTRSEXO, CMP_INI, CMP_FIM) VALUES ('B001', 'S', '', '200001', '209912')");
    b.dm.commit();
  }

  // Columns of the line of that origin and sequence, trimmed, joined by "|".
  std::string le(const char *org, const char *seq, const char *colunas) {
    const QStringList l = b.consultaFora(QByteArray("SELECT ") + colunas + " FROM S_PRD WHERE PRD_ORG = '" + org +
                                         "' AND PRD_SEQ = '" + seq + "'");
    return l.isEmpty() ? std::string("<nenhuma>") : l.join(QLatin1Char('#')).toStdString();
  }

  QStringList tudo() {
    return b.consultaFora(
        "SELECT PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_FLPA, PRD_FLCBO, PRD_FLCA, PRD_FLIDA, PRD_FLQT,"
        " PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_IDADE, PRD_ADVQT, PRD_NAC, PRD_CATEN, PRD_RACA, PRD_CLASSIFICACAO"
        " FROM S_PRD ORDER BY PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ");
  }

  Consistencia::Resultado rodaTela(AndamentoConsistencia &a) {
    Consistencia c(b.dm, kAtual, kKit);
    const Consistencia::Resultado r = c.ExecutaTela(a);
    if (r == Consistencia::Resultado::Erro) ADD_FAILURE() << b.mensagens.textos().join("/").toStdString();
    return r;
  }
  Consistencia::Resultado rodaTela() {
    AndamentoSilencioso a;
    return rodaTela(a);
  }
  void rodaExportacao() {
    AndamentoSilencioso a;
    Consistencia c(b.dm, kAtual, kKit);
    c.ExecutaExportacao(a);
  }
};

// Flags: PRD_FLPA|PRD_FLCBO|PRD_FLER|PRD_FLMUN|PRD_FLCID|PRD_FLCA|PRD_FLQT|PRD_IDADE.
constexpr const char *kFlags = "PRD_FLPA, PRD_FLCBO, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_FLCA, PRD_FLQT, PRD_IDADE";

struct CasoZKI {
  const char *nome;
  Linha mudancas;
  const char *esperado;
};

TEST_F(ConsistenciaTeste, CadaRegraDaLinhaIndividualizada) {
  semeiaKit();
  // The months at the window's ends (four months back is in it, the month after the
  // working one is not), a procedure of ages 18..60, and the shared procedure in the
  // first month of its "Q" check and the month before.
  procedimento("030101007", "201401");
  procedimento("030101007", "201406");
  procedimento("030101021", "201405", {{"PA_IDADEMN", 18}, {"PA_IDADEMX", 60}});
  for (const char *cmp : {"201401", "201312"}) procedimento("030101012", cmp, {{"PA_DOC", "C"}});
  b.dm.commit();
  const std::vector<CasoZKI> casos = {
      {"limpa", {}, "0|0|0|0|0|0|0|034"},
      {"quatro meses antes", {{"PRD_CMP", "201401"}, {"PRD_DTATEN", "20140120"}}, "0|0|0|0|0|0|0|034"},
      {"cinco meses antes", {{"PRD_CMP", "201312"}, {"PRD_DTATEN", "20131210"}}, "2|0|0|0|0|0|0|034"},
      // An attendance after the working month, or before October 2007, is an error of its own.
      {"um mes depois", {{"PRD_CMP", "201406"}, {"PRD_DTATEN", "20140601"}}, "2|0|9|0|0|0|0|034"},
      {"um mes depois, atendida no mes atual",
       {{"PRD_CMP", "201406"}, {"PRD_DTATEN", "20140531"}},
       "2|0|0|0|0|0|0|034"},
      {"atendida no primeiro dia aceito", {{"PRD_DTATEN", "20071001"}}, "0|0|0|0|0|0|0|034"},
      {"atendida na vespera", {{"PRD_DTATEN", "20070930"}}, "0|0|9|0|0|0|0|027"},
      {"sem procedimento na competencia", {{"PRD_CMP", "201404"}, {"PRD_DTATEN", "20140410"}}, "4|0|0|0|0|0|0|034"},
      {"digito errado", {{"PRD_PA", digitoErrado("030101007")}}, "4|0|0|0|0|0|0|034"},
      {"instrumento consolidado", {{"PRD_PA", pa("030101008")}}, "7|0|0|0|0|0|0|034"},
      {"sexo", {{"PRD_PA", pa("030101009")}}, "2|0|0|0|0|0|0|034"},
      {"cartao exigido", {{"PRD_PA", pa("030101010")}, {"PRD_CNSPAC", ""}}, "Z|0|8|0|0|0|0|034"},
      {"cbo fora da tabela", {{"PRD_CBO", "111111"}}, "5|4|0|0|0|0|0|034"},
      {"cbo nao permitido", {{"PRD_PA", pa("030101013")}}, "5|0|0|0|0|0|0|034"},
      {"idade minima", {{"PRD_PA", pa("030101011")}, {"PRD_DTNASC", "20100101"}}, "6|0|0|0|0|0|0|034"},
      {"idade abaixo da faixa", {{"PRD_PA", pa("030101021")}, {"PRD_DTNASC", "19961201"}}, "6|0|0|0|0|0|0|034"},
      {"idade no inicio da faixa", {{"PRD_PA", pa("030101021")}, {"PRD_DTNASC", "19951201"}}, "0|0|0|0|0|0|0|034"},
      {"idade no fim da faixa", {{"PRD_PA", pa("030101021")}, {"PRD_DTNASC", "19531201"}}, "0|0|0|0|0|0|0|034"},
      {"idade acima da faixa", {{"PRD_PA", pa("030101021")}, {"PRD_DTNASC", "19521201"}}, "6|0|0|0|0|0|0|034"},
      {"cartao invalido", {{"PRD_CNSPAC", "700000000000006"}}, "0|0|F|0|0|0|0|034"},
      // Another error at step 19: municipality, CID, character and quantity stay "0",
      // and the age stored is the one of the dates.
      {"sem atendimento",
       {{"PRD_DTATEN", ""}, {"PRD_IBGE", "999999"}, {"PRD_QT_P", 0}, {"PRD_CATEN", "99"}, {"PRD_IDADE", "050"}},
       "0|0|9|0|0|0|0|034"},
      {"sem atendimento 0302", {{"PRD_DTATEN", ""}, {"PRD_PA", pa("030201001")}}, "0|0|0|0|0|0|0|034"},
      {"raca 99", {{"PRD_RACA", "99"}}, "0|0|0|0|0|0|0|034"},
      {"raca desconhecida", {{"PRD_RACA", "07"}}, "0|0|6|0|0|0|0|034"},
      {"raca nao numerica", {{"PRD_RACA", "AB"}}, "0|0|6|0|0|0|0|034"},
      {"etnia", {{"PRD_RACA", "05"}, {"PRD_ETNIA", "X999"}}, "0|0|5|0|0|0|0|034"},
      {"etnia conhecida", {{"PRD_RACA", "05"}, {"PRD_ETNIA", "X001"}}, "0|0|0|0|0|0|0|034"},
      {"regra 0001", {{"PRD_PA", pa("030101014")}}, "0|0|B|0|0|0|0|034"},
      {"regra 0001 cumprida",
       {{"PRD_PA", pa("030101014")}, {"PRD_SERVICO", "114"}, {"PRD_CLASSIFICACAO", "007"}},
       "0|0|0|0|0|0|0|034"},
      {"dupla gestao", {{"PRD_PA", pa("030101012")}}, "0|0|Q|0|0|0|0|034"},
      {"dupla gestao no primeiro mes",
       {{"PRD_PA", pa("030101012")}, {"PRD_CMP", "201401"}, {"PRD_DTATEN", "20140120"}},
       "0|0|Q|0|0|0|0|034"},
      {"dupla gestao antes dele",
       {{"PRD_PA", pa("030101012")}, {"PRD_CMP", "201312"}, {"PRD_DTATEN", "20131210"}},
       "2|0|0|0|0|0|0|034"},
      {"servico",
       {{"PRD_PA", pa("030101015")}, {"PRD_SERVICO", "121"}, {"PRD_CLASSIFICACAO", "001"}},
       "0|0|H|0|0|0|0|034"},
      {"servico sem classificacao", {{"PRD_PA", pa("030101015")}, {"PRD_SERVICO", "120"}}, "0|0|I|0|0|0|0|034"},
      {"cnpj", {{"PRD_PA", pa("030101016")}, {"PRD_CNPJ", "12345678000100"}}, "0|0|J|0|0|0|0|034"},
      {"cep", {{"PRD_CEP_PCNTE", "99999999"}}, "0|0|M|0|0|0|0|034"},
      {"logradouro", {{"PRD_LOGRAD_PCNTE", "999"}}, "0|0|L|0|0|0|0|034"},
      {"endereco", {{"PRD_END_PCNTE", " "}}, "0|0|N|0|0|0|0|034"},
      {"numero", {{"PRD_NUM_PCNTE", ""}}, "0|0|O|0|0|0|0|034"},
      {"bairro", {{"PRD_BAIRRO_PCNTE", ""}}, "0|0|P|0|0|0|0|034"},
      {"bairro com cep errado", {{"PRD_BAIRRO_PCNTE", ""}, {"PRD_CEP_PCNTE", "99999999"}}, "0|0|M|0|0|0|0|034"},
      {"nacionalidade", {{"PRD_NAC", "999"}}, "0|0|G|0|0|0|0|034"},
      {"municipio", {{"PRD_IBGE", "355031"}}, "0|0|0|1|0|0|0|034"},
      // A CID error ends the checks: quantity and character are not looked at.
      {"cid desconhecido", {{"PRD_CID", "Z999"}, {"PRD_QT_P", 0}, {"PRD_IDADE", "050"}}, "0|0|0|0|1|0|0|034"},
      {"cid categoria", {{"PRD_CID", "A002"}}, "0|0|0|0|5|0|0|034"},
      {"cid sexo", {{"PRD_CID", "N001"}, {"PRD_SEXO", "F"}}, "0|0|0|0|3|0|0|034"},
      {"cid do procedimento", {{"PRD_PA", pa("030101017")}}, "0|0|0|0|2|0|0|034"},
      {"carater", {{"PRD_CATEN", "99"}}, "0|0|0|0|0|1|0|034"},
      {"cartao do profissional", {{"PRD_CNSMED", "ABC"}}, "0|0|2|0|0|0|0|034"},
      {"quantidade zero", {{"PRD_QT_P", 0}}, "0|0|0|0|0|0|1|034"},
      {"quantidade no maximo", {{"PRD_QT_P", 100}, {"PRD_CNSPAC", kCns3}}, "0|0|0|0|0|0|0|034"},
      {"quantidade acima", {{"PRD_QT_P", 101}, {"PRD_CNSPAC", kCns2}}, "0|0|0|0|0|0|2|034"},
      {"codigo E", {{"PRD_FLPA", "E"}}, "0|0|0|0|0|0|0|034"},
      {"idade 7", {{"PRD_IDADE", "7"}, {"PRD_FLCA", "9"}}, "0|0|0|0|0|0|0|007"},
      {"idade 1", {{"PRD_IDADE", "1"}, {"PRD_FLCA", "9"}}, "0|0|0|0|0|0|0|001"},
      {"idade 0", {{"PRD_IDADE", "0"}, {"PRD_FLCA", "9"}}, "0|0|0|0|0|0|0|0"},
      {"idade ilegivel", {{"PRD_IDADE", "X1"}, {"PRD_FLCA", "9"}}, "0|0|0|0|0|0|0|0"},
      // An absurd birth year on a line skipped at step 19 still fits the column.
      {"nascimento absurdo", {{"PRD_DTNASC", "00010101"}, {"PRD_DTATEN", ""}}, "0|0|9|0|0|0|0|999"},
      {"nascimento no futuro", {{"PRD_DTNASC", "21500101"}, {"PRD_DTATEN", ""}}, "6|0|9|0|0|0|0|-99"},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    const QByteArray seq = ZerosEsquerda(static_cast<qint64>(i + 1), 2);
    insere(com(linhaZKI(seq.constData()), casos[i].mudancas));
  }
  // The consolidated side of "dupla gestao", in each month.
  insere(com(linhaZOK("01"), {{"PRD_PA", pa("030101012")}}));
  insere(com(linhaZOK("02"), {{"PRD_PA", pa("030101012")}, {"PRD_CMP", "201401"}}));
  insere(com(linhaZOK("03"), {{"PRD_PA", pa("030101012")}, {"PRD_CMP", "201312"}}));
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  ASSERT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Consistência Concluida!")})
      << b.mensagens.textos().first().toStdString();
  for (size_t i = 0; i < casos.size(); ++i) {
    const QByteArray seq = ZerosEsquerda(static_cast<qint64>(i + 1), 2);
    EXPECT_EQ(le("ZKI", seq.constData(), kFlags), casos[i].esperado) << casos[i].nome;
  }
  // The unchanged line was not written (its age flag keeps the stored "X"); a written one gets "0".
  EXPECT_EQ(le("ZKI", "01", "PRD_FLIDA"), "X");
  EXPECT_EQ(le("ZKI", "41", "PRD_FLIDA"), "0");
  // The consolidated line of the shared procedure gets its own "Q", from its first month.
  EXPECT_EQ(le("ZOK", "01", "PRD_FLER"), "Q");
  EXPECT_EQ(le("ZOK", "02", "PRD_FLER"), "Q");
  EXPECT_EQ(le("ZOK", "03", "PRD_FLER"), "0");
}

TEST_F(ConsistenciaTeste, NacionalidadeEmBrancoEAvisoDeQuantidade) {
  semeiaKit();
  insere(com(linhaZKI("01"), {{"PRD_NAC", ""}}));
  insere(com(linhaZKI("02"), {{"PRD_ADVQT", "4"}}));
  insere(com(linhaZKI("03"), {{"PRD_ADVQT", "04"}}));
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(le("ZKI", "01", "PRD_NAC, PRD_FLER, PRD_FLIDA"), "010|0|0");
  EXPECT_EQ(le("ZKI", "02", "PRD_ADVQT, PRD_FLIDA"), "00|0");
  EXPECT_EQ(le("ZKI", "03", "PRD_ADVQT, PRD_FLIDA"), "00|0");
}

TEST_F(ConsistenciaTeste, LinhaRepetidaPorDuasRegrasEhConferidaUmaVez) {
  semeiaKit();
  insere(com(linhaZKI("01"), {{"PRD_PA", pa("030101014")}, {"PRD_SERVICO", "114"}, {"PRD_CLASSIFICACAO", "007"}}));
  insere(com(linhaZKI("02"), {{"PRD_PA", pa("030101014")}}));
  Consistencia c(b.dm, kAtual, kKit);
  c.AbreConsistencia("ZKI");
  ASSERT_EQ(c.CdsConsiste().rowCount(), 4);
  EXPECT_EQ(c.linhasDoGrupo(), 2);
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(le("ZKI", "01", "PRD_FLER"), "0");
  EXPECT_EQ(le("ZKI", "02", "PRD_FLER"), "B");
}

TEST_F(ConsistenciaTeste, LinhasConsolidadas) {
  semeiaKit();
  procedimento("030101018", "201401", {{"PA_DOC", "0"}});
  insere(linhaZOK("01"));
  insere(com(linhaZOK("02"), {{"PRD_CMP", "201312"}}));
  insere(com(linhaZOK("03"), {{"PRD_CMP", "201312"}, {"PRD_PA", pa("030101019")}}));
  insere(com(linhaZOK("04"), {{"PRD_CMP", "201311"}}));
  insere(com(linhaZOK("05"), {{"PRD_QT_P", 0}}));
  insere(com(linhaZOK("09"), {{"PRD_QT_P", 1}}));
  insere(com(linhaZOK("10"), {{"PRD_CMP", "201401"}}));
  insere(com(linhaZOK("06"), {{"PRD_CBO", "111111"}}));
  insere(com(linhaZOK("07"), {{"PRD_PA", pa("030101007")}}));  // instrument of the other bulletin
  // The consolidated line is written even when none of its codes changes.
  insere(com(linhaZOK("08"), {{"PRD_FLPA", "0"},
                              {"PRD_FLCBO", "0"},
                              {"PRD_FLIDA", "0"},
                              {"PRD_FLQT", "0"},
                              {"PRD_FLER", "0"},
                              {"PRD_FLMUN", "7"}}));
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  const char *flags = "PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_FLCA";
  EXPECT_EQ(le("ZOK", "01", flags), "0|0|0|0|0|0|0|0");
  EXPECT_EQ(le("ZOK", "02", flags), "2|0|0|0|0|0|0|0");  // late
  EXPECT_EQ(le("ZOK", "03", flags), "0|0|0|0|0|0|0|0");  // may be six months late
  EXPECT_EQ(le("ZOK", "04", flags), "<nenhuma>");        // six months: deleted
  EXPECT_EQ(le("ZOK", "05", flags), "0|0|0|1|0|0|0|0");
  EXPECT_EQ(le("ZOK", "09", flags), "0|0|0|0|0|0|0|0");
  EXPECT_EQ(le("ZOK", "10", flags), "0|0|0|0|0|0|0|0");  // four months: in time
  EXPECT_EQ(le("ZOK", "06", flags), "0|4|0|0|0|0|0|0");
  EXPECT_EQ(le("ZOK", "07", flags), "8|0|0|0|0|0|0|0");
  EXPECT_EQ(le("ZOK", "08", flags), "0|0|0|0|0|0|0|0");
  EXPECT_EQ(le("ZOK", "02", "PRD_IDADE"), "000");
}

// The checks that begin at a competence, each at its first month and the month before,
// under a working competence that keeps both months in the window.
TEST_F(ConsistenciaTeste, ChecagensQueComecamNumaCompetencia) {
  semeiaKit();
  for (const char *cmp : {"201101", "201102"}) procedimento("030101018", cmp, {{"PA_DOC", "0"}});
  for (const char *cmp : {"201203", "201204", "201305", "201306"}) procedimento("030101007", cmp);
  for (const char *cmp : {"201207", "201208"}) {
    procedimento("030101014", cmp);
    exec("INSERT INTO S_PAREGR (REG_CMP, REG_PA, REG_REGRA) VALUES (:c, '030101014', '0001')", {{"c", cmp}});
  }
  for (const char *cmp : {"201209", "201210"}) procedimento("030101016", cmp, {{"PA_TPCC", "5"}});
  b.dm.commit();
  // An individualized line of the competence, attended in it.
  auto zki = [](const char *cmp, const Linha &mudancas) {
    return com(com(linhaZKI("01"), {{"PRD_CMP", cmp}, {"PRD_DTATEN", QByteArray(cmp) + "10"}}), mudancas);
  };
  const struct {
    const char *nome, *atual;
    Linha linha;
    const char *colunas, *esperado;
  } casos[] = {
      // The fifth month back is late from the working competence 201107 on.
      {"quinto mes antes de 201107", "201106", com(linhaZOK("01"), {{"PRD_CMP", "201101"}}), "PRD_FLPA", "0"},
      {"quinto mes em 201107", "201107", com(linhaZOK("01"), {{"PRD_CMP", "201102"}}), "PRD_FLPA", "2"},
      // The character of attendance from 201204 on, the conditioned rule from 201208,
      // the supplier's tax id from 201210, the patient's address from 201306.
      {"carater antes de 201204", "201204", zki("201203", {{"PRD_CATEN", "99"}}), "PRD_FLCA", "0"},
      {"carater em 201204", "201204", zki("201204", {{"PRD_CATEN", "99"}}), "PRD_FLCA", "1"},
      {"regra antes de 201208", "201208", zki("201207", {{"PRD_PA", pa("030101014")}}), "PRD_FLER", "0"},
      {"regra em 201208", "201208", zki("201208", {{"PRD_PA", pa("030101014")}}), "PRD_FLER", "B"},
      {"cnpj antes de 201210", "201210", zki("201209", {{"PRD_PA", pa("030101016")}, {"PRD_CNPJ", "12345678000100"}}),
       "PRD_FLER", "0"},
      {"cnpj em 201210", "201210", zki("201210", {{"PRD_PA", pa("030101016")}, {"PRD_CNPJ", "12345678000100"}}),
       "PRD_FLER", "J"},
      {"cep antes de 201306", "201306", zki("201305", {{"PRD_CEP_PCNTE", "99999999"}}), "PRD_FLER", "0"},
      {"cep em 201306", "201306", zki("201306", {{"PRD_CEP_PCNTE", "99999999"}}), "PRD_FLER", "M"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    exec("DELETE FROM S_PRD");
    insere(c.linha);
    b.dm.commit();
    AndamentoSilencioso a;
    Consistencia consistencia(b.dm, c.atual, kKit);
    ASSERT_EQ(consistencia.ExecutaTela(a), Consistencia::Resultado::Concluida);
    const QByteArray org = c.linha.at("PRD_ORG").asText();
    EXPECT_EQ(le(org.constData(), "01", c.colunas), c.esperado);
  }
}

TEST_F(ConsistenciaTeste, UmaChaveEmDuasLinhasConsolidadasFicaComOsCodigosDaUltima) {
  // Two lines of one key (establishment, competence, sheet, sequence): a line's write
  // changes every row of its key, so both end with the codes of the walk's last line
  // (occupation 225125, after 111111), even though that line already held them.
  semeiaKit();
  const Linha zeros = {{"PRD_FLPA", "0"}, {"PRD_FLCBO", "0"}, {"PRD_FLIDA", "0"}, {"PRD_FLQT", "0"},
                       {"PRD_FLER", "0"}, {"PRD_FLMUN", "0"}, {"PRD_FLCID", "0"}, {"PRD_FLCA", "0"}};
  insere(com(linhaZOK("01"), {{"PRD_CBO", "111111"}}));  // alone it would get FLCBO 4
  insere(com(linhaZOK("01"), zeros));
  insere(com(com(linhaZOK("02"), zeros), {{"PRD_CBO", "111111"}, {"PRD_FLCBO", "4"}}));
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  const char *flags = "PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_FLCA";
  EXPECT_EQ(le("ZOK", "01", flags), "0|0|0|0|0|0|0|0#0|0|0|0|0|0|0|0");
  EXPECT_EQ(le("ZOK", "02", flags), "0|4|0|0|0|0|0|0");
}

TEST_F(ConsistenciaTeste, Ocupacoes201107) {
  // 030101018 lists the occupations it allows (not these), so ValidaCBO answers "5".
  for (const char *p9 : {"030101018", "030101019"}) procedimento(p9, "201107", {{"PA_DOC", "0"}});
  exec("INSERT INTO S_PACBO (PACBO_CMP, PACBO_PA, PACBO_CBO) VALUES ('201107', '030101018', '999999')");
  codigo("50", "225125");
  codigo("50", "791160");
  b.dm.commit();
  insere(com(linhaZOK("01"), {{"PRD_CMP", "201107"}}));
  insere(com(linhaZOK("02"), {{"PRD_CMP", "201107"}, {"PRD_CBO", "791160"}, {"PRD_PA", pa("030101019")}}));
  insere(com(linhaZOK("03"), {{"PRD_CMP", "201107"}, {"PRD_CBO", "791160"}}));
  insere(com(linhaZKI("01"), {{"PRD_CMP", "201107"}, {"PRD_CBO", "791160"}, {"PRD_PA", pa("030101019")}}));
  Consistencia c(b.dm, "201111", "201111");
  AndamentoSilencioso a;
  ASSERT_EQ(c.ExecutaTela(a), Consistencia::Resultado::Concluida);
  EXPECT_EQ(le("ZOK", "01", "PRD_FLCBO"), "6");
  EXPECT_EQ(le("ZOK", "02", "PRD_FLCBO"), "6");
  // 791160 gives "6" only where the occupation check found nothing.
  EXPECT_EQ(le("ZOK", "03", "PRD_FLCBO"), "5");
  EXPECT_EQ(le("ZKI", "01", "PRD_FLCBO"), "6");
}

TEST_F(ConsistenciaTeste, TabelaVaziaConcluiSemLinhas) {
  struct Registro : AndamentoConsistencia {
    int maximo = -1, posicao = -1;
    void defineMaximo(int m) override { maximo = m; }
    void definePosicao(int p) override { posicao = p; }
    bool processaEventos() override { return false; }
  } a;
  ASSERT_EQ(rodaTela(a), Consistencia::Resultado::Concluida);
  EXPECT_EQ(a.maximo, 0);
  EXPECT_EQ(a.posicao, 0);
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Consistência Concluida!")});
}

TEST_F(ConsistenciaTeste, NormalizacoesSoNaTela) {
  semeiaKit();
  insere(com(linhaZOK("01"), {{"PRD_CATEN", "0"}, {"PRD_RACA", "3"}}));
  insere(com(linhaZOK("02"), {{"PRD_CATEN", "00"}, {"PRD_RACA", "01"}}));
  insere(com(linhaZOK("03"), {{"PRD_CATEN", "01"}, {"PRD_RACA", "5"}}));
  rodaExportacao();
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("A Consistência é Obrigatória!")});
  EXPECT_EQ(b.consultaFora("SELECT PRD_CATEN || '|' || PRD_RACA FROM S_PRD WHERE PRD_SEQ = '01'"), QStringList{"0|3"});
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(b.consultaFora("SELECT '[' || PRD_CATEN || ']' || PRD_RACA FROM S_PRD ORDER BY PRD_SEQ"),
            (QStringList{"[  ]03", "[  ]01", "[01]05"}));
}

TEST_F(ConsistenciaTeste, MarcaDeExcessoNasDuasPassagens) {
  semeiaKit();
  // 101 of a procedure whose maximum is 100, already flagged "2": only the advice differs.
  insere(com(linhaZKI("01"), {{"PRD_QT_P", 101}, {"PRD_FLQT", "2"}, {"PRD_CNSPAC", kCns2}}));
  rodaExportacao();
  EXPECT_EQ(le("ZKI", "01", "PRD_ADVQT, PRD_FLQT, PRD_FLIDA"), "04|2|X");
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(le("ZKI", "01", "PRD_ADVQT, PRD_FLQT, PRD_FLIDA"), "00|2|0");
}

// The screen's run marks and then rewrites the advice of an individualized line over the
// maximum: it writes only what would end otherwise than it is stored, and a line its own
// write cannot reach keeps the mark.
TEST_F(ConsistenciaTeste, MarcaDeExcessoSoGravaOQueMuda) {
  semeiaKit();
  const Linha excesso = {{"PRD_QT_P", 101}, {"PRD_FLQT", "2"}, {"PRD_FLIDA", "0"}, {"PRD_CNSPAC", kCns2}};
  insere(com(linhaZKI("01"), excesso));                                   // already as the run leaves it
  insere(com(com(linhaZKI("02"), excesso), {{"PRD_IDADE", "34"}}));       // its age is rewritten "034"
  insere(com(com(linhaZKI("03"), excesso), {{"PRD_CBO", fb::Value()}}));  // no write reaches it
  insere(com(linhaZOK("01"), {{"PRD_PA", pa("030101007")}, {"PRD_QT_P", 101}, {"PRD_CNSPAC", kCns2}}));
  auto versoes = [&] { return b.consultaFora("SELECT RDB$RECORD_VERSION FROM S_PRD ORDER BY PRD_ORG, PRD_SEQ"); };
  b.dm.commit();
  const QStringList antes = versoes();
  ASSERT_EQ(antes.size(), 4);
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(le("ZKI", "01", "PRD_ADVQT, PRD_FLQT, PRD_IDADE"), "00|2|034");
  EXPECT_EQ(le("ZKI", "02", "PRD_ADVQT, PRD_FLQT, PRD_IDADE"), "00|2|034");
  EXPECT_EQ(le("ZKI", "03", "PRD_ADVQT"), "04");
  EXPECT_EQ(le("ZOK", "01", "PRD_ADVQT"), "04");
  const QStringList depois = versoes();
  EXPECT_EQ(depois[0], antes[0]);  // ZKI 01 untouched
  EXPECT_NE(depois[1], antes[1]);
  // A second run finds nothing to write.
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(versoes(), depois);
}

TEST_F(ConsistenciaTeste, ExportacaoLeClassificacaoCorrigida) {
  semeiaKit();
  exec("INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('201405', '030101015', '103', '012')");
  codigo("05", "103");
  codigo("06", "103012");
  b.dm.commit();
  insere(com(linhaZKI("01"), {{"PRD_PA", pa("030101015")}, {"PRD_SERVICO", "103"}, {"PRD_CLASSIFICACAO", "12"}}));
  rodaExportacao();
  EXPECT_EQ(le("ZKI", "01", "PRD_FLER, PRD_CLASSIFICACAO"), "0|012");
}

TEST_F(ConsistenciaTeste, SegundaRodadaNaoMudaNada) {
  semeiaKit();
  insere(linhaZKI("01"));
  insere(com(linhaZKI("02"), {{"PRD_NAC", ""}, {"PRD_QT_P", 101}, {"PRD_CNSPAC", kCns2}}));
  insere(com(linhaZKI("03"), {{"PRD_CID", "Z999"}}));
  insere(com(linhaZKI("04"), {{"PRD_PA", pa("030101014")}}));
  insere(com(linhaZOK("01"), {{"PRD_CATEN", "0"}}));
  insere(com(linhaZOK("02"), {{"PRD_CMP", "201312"}}));
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  const QStringList primeira = tudo();
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(tudo(), primeira);
  rodaExportacao();
  ASSERT_EQ(rodaTela(), Consistencia::Resultado::Concluida);
  EXPECT_EQ(tudo(), primeira);
}

// A stop undoes the run's writes not yet committed: seen after the commit that comes
// next (the one made when the connection closes), on a connection of its own. The walk
// writes its lines many per round trip, so the stop comes at the last individualized
// line, when whole blocks of them have reached the database.
TEST_F(ConsistenciaTeste, PararDesfazOQueNaoFoiGravado) {
  semeiaKit();
  constexpr int kLinhas = 250;
  for (int i = 0; i < kLinhas; ++i) {
    const QByteArray seq = QByteArray::number(i % 100).rightJustified(2, '0');
    insere(com(linhaZKI(seq.constData()),
               {{"PRD_FLH", QByteArray::number(i / 100 + 1).rightJustified(3, '0')}, {"PRD_CATEN", "99"}}));
  }
  insere(com(linhaZOK("01"), {{"PRD_CMP", "201311"}}));  // deleted, committed with the first normalisation
  // One patient's lines of one procedure, under its maximum: the run marks no excess
  // (a marking commits what is pending).
  exec("UPDATE S_PA SET PA_QTDMAX = :q WHERE PA_ID = '030101007'", {{"q", kLinhas}});
  b.dm.commit();
  // The long statements before the walk ask the stop test too, as often as they last,
  // and are not counted.
  struct ParaNaUltima : AndamentoConsistencia {
    int posicao = -1;
    void defineMaximo(int) override {}
    void definePosicao(int p) override { posicao = p; }
    bool processaEventos() override { return posicao >= kLinhas; }
  };
  // The individualized lines the run flagged, as committed.
  auto sinalizadas = [this] {
    return b.consultaFora("SELECT COUNT(*) FROM S_PRD WHERE PRD_ORG = 'ZKI' AND PRD_FLCA = '1'")
        .join(QLatin1Char('|'))
        .toStdString();
  };
  {
    ParaNaUltima a;
    EXPECT_EQ(rodaTela(a), Consistencia::Resultado::Cancelada);
    EXPECT_EQ(a.posicao, kLinhas);
    EXPECT_TRUE(b.mensagens.textos().isEmpty());
    b.dm.commit();
    EXPECT_EQ(sinalizadas(), "0");
    EXPECT_EQ(le("ZOK", "01", "PRD_FLPA"), "<nenhuma>");
  }
  {
    // Work another screen left for the next commit survives the stop of the export's
    // pass; the pass's own writes do not.
    ParaNaUltima a;
    Consistencia c(b.dm, kAtual, kKit);
    exec("UPDATE S_CTR SET CTR_NOME = 'pendente'");
    EXPECT_THROW(c.ExecutaExportacao(a), Cancelado);
    EXPECT_EQ(a.posicao, kLinhas);
    EXPECT_TRUE(b.dm.inTransaction());
    b.dm.commit();
    EXPECT_EQ(b.consultaFora("SELECT CTR_NOME FROM S_CTR"), QStringList{"pendente"});
    EXPECT_EQ(sinalizadas(), "0");
  }
  b.mensagens.limpa();
  AndamentoSilencioso silencioso;
  EXPECT_EQ(rodaTela(silencioso), Consistencia::Resultado::Concluida);
  EXPECT_EQ(sinalizadas(), std::to_string(kLinhas));
}

TEST_F(ConsistenciaTeste, FalhasDeGravacao) {
  semeiaKit();
  insere(com(linhaZKI("01"), {{"PRD_CATEN", "99"}}));
  insere(com(linhaZKI("02"), {{"PRD_CATEN", "99"}}));
  // The consolidated lines are written in the walk's order: "00" (its procedure code
  // wrong) before "01", whose write fails.
  insere(com(linhaZOK("00"), {{"PRD_PA", digitoErrado("030101018")}}));
  insere(linhaZOK("01"));
  b.executaFora("CREATE EXCEPTION E_TESTE 'recusada pelo teste'");
  b.executaFora(
      "CREATE TRIGGER T_TESTE FOR S_PRD BEFORE UPDATE AS BEGIN"
      " IF (NEW.PRD_SEQ = '01' AND NEW.PRD_FLCA = '1') THEN EXCEPTION E_TESTE;"
      " IF (NEW.PRD_ORG = 'ZOK' AND NEW.PRD_FLPA = '0') THEN EXCEPTION E_TESTE; END");
  // What the shared transaction holds of line "00" while each box is shown.
  QStringList vistos;
  const Mensageiro gravador = DefineMensageiro([&](const PedidoMensagem &p) {
    vistos << b.consulta("SELECT PRD_FLPA FROM S_PRD WHERE PRD_ORG = 'ZOK' AND PRD_SEQ = '00'").asText();
    return gravador(p);
  });
  struct Restaura {
    const Mensageiro &m;
    ~Restaura() { DefineMensageiro(m); }
  } restaura{gravador};
  Consistencia c(b.dm, kAtual, kKit);
  AndamentoSilencioso a;
  EXPECT_EQ(c.ExecutaTela(a), Consistencia::Resultado::Erro);
  const QStringList t = b.mensagens.textos();
  ASSERT_EQ(t.size(), 2);
  // The individualized line's failure is shown and the run goes on ...
  EXPECT_TRUE(
      t[0].startsWith(QString::fromUtf8("Atenção !! ocorreu o Seguinte erro ao salvar o registro: \r"
                                        "ZKI: UID:1234567\rCMP:201405\rFLH:001\rSEQ:01\r")))
      << t[0].toStdString();
  EXPECT_TRUE(t[0].contains("recusada pelo teste"));
  // ... a consolidated line's failure ends the run: its walk's writes are undone before
  // the box shows, and nothing of them is left for a later commit.
  EXPECT_TRUE(t[1].startsWith(QString::fromUtf8("Erro na Consistência: "))) << t[1].toStdString();
  EXPECT_EQ(b.mensagens.pedidos()[1].tipo, TipoMensagem::Personalizada);
  EXPECT_EQ(vistos.join(QLatin1Char('|')).toStdString(), "9|9");
  b.dm.commit();
  EXPECT_EQ(b.consultaFora("SELECT PRD_FLCA FROM S_PRD WHERE PRD_ORG = 'ZKI' ORDER BY PRD_SEQ"),
            (QStringList{"0", "1"}));
  EXPECT_EQ(le("ZOK", "00", "PRD_FLPA"), "9");
}

}  // namespace
