/*
 * Tests the control-table routines against a real database: competence changes, the state list,
 * the local body's data and the manager's data. SetUp empties S_CTR, so each test starts with no
 * control row, and most checks read committed rows from a second connection. A save or change
 * returns an empty optional when it is accepted, or a refusal naming the field and its message. A
 * failure in the engine is thrown as fb::Error instead of being returned.
 */
#include "core/session/controle.h"

#include <gtest/gtest.h>

#include "core/base/texto.h"
#include "tests/support/fixtures.h"

using namespace controle;

namespace {

class Controle : public ::testing::Test {
 protected:
  // The commit matters because linhas reads from another connection, which would still see the
  // rows that were deleted but not committed.
  void SetUp() override {
    b.dm.exec("DELETE FROM S_CTR");
    b.dm.commit();
  }
  // The committed control rows as another workstation sees them.
  QStringList linhas(const char *colunas) { return b.consultaFora(QByteArray("SELECT ") + colunas + " FROM S_CTR"); }

  BancoAtualizado b;
};

// Turns UTF-8 literals into QString, so that expected messages with accents compare with what the
// routines return.
QString u(const char *s) { return QString::fromUtf8(s); }

}  // namespace

// With S_CTR empty, LeCompetenciaTela gives mes -1 and ano "2005". The month passed in is
// zero-based: index 7 is stored as "08", and index 11 as "12".
TEST_F(Controle, CompetenceChangeInsertsIntoAnEmptyTableThenUpdatesForwardAndBack) {
  EXPECT_EQ(LeCompetenciaTela(b.dm).mes, -1);
  EXPECT_EQ(LeCompetenciaTela(b.dm).ano, "2005");

  // The first change inserts the only row; CTR_TAB and CTR_NOME stay empty, which gives the two
  // bare separators in "201508||".
  EXPECT_FALSE(AlteraCompetencia(b.dm, "2015", 7));
  EXPECT_EQ(linhas("CTR_MVM, CTR_TAB, CTR_NOME"), QStringList{"201508||"});
  // Moving forward to 2016 and back to 2015 updates that one row: there is still exactly one row,
  // now "201512".
  EXPECT_FALSE(AlteraCompetencia(b.dm, "2016", 0));
  EXPECT_FALSE(AlteraCompetencia(b.dm, "2015", 11));
  EXPECT_EQ(linhas("CTR_MVM"), QStringList{"201512"});
  // Read back, the month is zero-based again: the stored "12" gives 11.
  const CompetenciaTela t = LeCompetenciaTela(b.dm);
  EXPECT_EQ(t.ano, "2015");
  EXPECT_EQ(t.mes, 11);
}

TEST_F(Controle, CompetenceRefusalsWriteNothing) {
  // Sets the current competence to "201503", so the third case below asks for the competence
  // already in force.
  ASSERT_FALSE(AlteraCompetencia(b.dm, "2015", 2));
  struct Caso {
    const char *ano;
    int mes;
    CampoCompetencia campo;
    const char *mensagem;
  };
  // A year must be four digits, so "201" fails on length and "20a5" on the letter. Asking for the
  // current competence is refused too. Every case points at the Ano field.
  const Caso casos[] = {
      {"201", 3, CampoCompetencia::Ano, "O Ano deve ter 4 digitos."},
      {"20a5", 3, CampoCompetencia::Ano, "O Ano deve ter 4 digitos."},
      {"2015", 2, CampoCompetencia::Ano, "A Competência é a atual!"},
  };
  for (const Caso &c : casos) {
    const auto r = AlteraCompetencia(b.dm, c.ano, c.mes);
    ASSERT_TRUE(r) << c.ano;
    EXPECT_EQ(r->campo, c.campo);
    EXPECT_EQ(r->mensagem, u(c.mensagem));
  }
  // Production of any competence blocks the change.
  b.dm.exec("INSERT INTO S_PRD (PRD_CMP, PRD_ORG) VALUES ('199901', 'ZOK')");
  b.dm.commit();
  // A production row of any competence, here 199901, blocks the change. The refusal names the
  // Gravar field, and the stored row stays "201503".
  const auto r = AlteraCompetencia(b.dm, "2016", 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->campo, CampoCompetencia::Gravar);
  EXPECT_EQ(r->mensagem, u("ATENÇÃO : Existe produção informada!\rRealize a exportação antes de mudar a competência!"));
  EXPECT_EQ(linhas("CTR_MVM"), QStringList{"201503"});
}

// procuraUF gives a one-based position in the 27-state list: AC is 1, SP 26, TO 27. An unknown
// code or an empty code gives 1.
TEST_F(Controle, StateListLooksUpItsCodesAndUnknownGivesTheFirst) {
  EXPECT_EQ(Estados().size(), 27);
  EXPECT_EQ(procuraUF("AC"), 1);
  EXPECT_EQ(procuraUF("SP"), 26);
  EXPECT_EQ(procuraUF("TO"), 27);
  EXPECT_EQ(procuraUF("XX"), 1);
  EXPECT_EQ(procuraUF(""), 1);
}

TEST_F(Controle, LocalDataFillsOneRowAndKeepsOneRow) {
  // With no row, the defaults are municipal and state index 0.
  const DadosLocais vazio = LeDadosLocais(b.dm);
  EXPECT_TRUE(vazio.municipal);
  EXPECT_EQ(vazio.uf, 0);

  DadosLocais d;
  d.nome = texto::cp("Secretaria São João");
  d.sigla = "SMS";
  d.cnpj = "12345678000195";
  d.secretaria = texto::cp("Secretaria Estadual de Saúde");
  d.municipal = false;
  // The uf field is zero-based, one less than what procuraUF gives: SP is stored as index 25.
  d.uf = procuraUF("SP") - 1;
  // The second save of the same data must update the row it inserted, not add another one.
  EXPECT_FALSE(GravaDadosLocais(b.dm, d));
  EXPECT_FALSE(GravaDadosLocais(b.dm, d));
  // The stored name and secretaria lose their accents. A body that is not municipal is stored as
  // CTR_TIPO 'E', and its state as its code, 'SP'.
  EXPECT_EQ(linhas("CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO, CTR_UF"),
            QStringList{"Secretaria Sao Joao|SMS|12345678000195|Secretaria Estadual de Saude|E|SP"});
  const DadosLocais lido = LeDadosLocais(b.dm);
  EXPECT_FALSE(lido.municipal);
  EXPECT_EQ(lido.uf, 25);
}

// The CNPJ is stored as typed: a short value or one whose check digits do not match is
// legitimate (the remittance header pads it with "0").
TEST_F(Controle, LocalDataStoresTheCnpjAsTyped) {
  // Neither the short value nor the one with wrong check digits is refused; each is stored
  // unchanged.
  for (const QByteArray cnpj : {"123", "12345678000196"}) {
    DadosLocais d;
    d.nome = "ORGAO";
    d.cnpj = cnpj;
    EXPECT_FALSE(GravaDadosLocais(b.dm, d)) << cnpj.data();
    EXPECT_EQ(linhas("CTR_CGC"), QStringList{QString::fromLatin1(cnpj)}) << cnpj.data();
  }
}

// An unknown kind 'X' reads as not municipal, and an unknown state 'ZZ' reads as index 0. Saving
// these values writes 'E' and 'AC' and keeps CTR_MVM.
TEST_F(Controle, LocalDataOfAnUnknownStateAndKindIsSavedAsTheDefaults) {
  b.dm.exec("INSERT INTO S_CTR (CTR_MVM, CTR_TIPO, CTR_UF, CTR_NOME) VALUES ('201508', 'X', 'ZZ', 'ORGAO')");
  b.dm.commit();
  const DadosLocais d = LeDadosLocais(b.dm);
  EXPECT_EQ(d.uf, 0);
  EXPECT_FALSE(d.municipal);
  EXPECT_FALSE(GravaDadosLocais(b.dm, d));
  EXPECT_EQ(linhas("CTR_MVM, CTR_NOME, CTR_TIPO, CTR_UF"), QStringList{"201508|ORGAO|E|AC"});
}

TEST_F(Controle, LocalDataRefusalsLeaveTheRowAsItWas) {
  b.dm.exec("INSERT INTO S_CTR (CTR_MVM, CTR_NOME, CTR_CGC) VALUES ('201508', 'ORGAO', '1')");
  b.dm.commit();
  struct Caso {
    DadosLocais d;
    CampoLocais campo;
  };
  DadosLocais base = LeDadosLocais(b.dm);
  // Each case starts from the stored row with a valid 14-digit CNPJ, then spoils one field. These
  // are refused: a letter in the CNPJ, a 15-digit CNPJ, a 31-character name, a 7-character sigla
  // and a 41-character secretaria.
  auto com = [&](auto f) {
    DadosLocais d = base;
    d.cnpj = "12345678000195";
    f(d);
    return d;
  };
  const Caso casos[] = {
      {com([](DadosLocais &d) { d.cnpj = "1234567800019A"; }), CampoLocais::Cnpj},
      {com([](DadosLocais &d) { d.cnpj = "123456780001950"; }), CampoLocais::Cnpj},
      {com([](DadosLocais &d) { d.nome = QByteArray(31, 'N'); }), CampoLocais::Nome},
      {com([](DadosLocais &d) { d.sigla = "ABCDEFG"; }), CampoLocais::Sigla},
      {com([](DadosLocais &d) { d.secretaria = QByteArray(41, 'S'); }), CampoLocais::Secretaria},
  };
  for (const Caso &c : casos) {
    const auto r = GravaDadosLocais(b.dm, c.d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->campo, c.campo);
    EXPECT_FALSE(r->mensagem.isEmpty());
  }
  // None of the refused saves changed the stored name or CNPJ.
  EXPECT_EQ(linhas("CTR_NOME, CTR_CGC"), QStringList{"ORGAO|1"});
}

TEST_F(Controle, AFailedSaveLeavesNothingPending) {
  b.executaFora("CREATE EXCEPTION E_TESTE 'recusado pelo banco'");
  // The trigger makes every update of S_CTR fail, so the save cannot finish.
  b.executaFora("CREATE TRIGGER T_TESTE FOR S_CTR BEFORE UPDATE AS BEGIN EXCEPTION E_TESTE; END");
  DadosLocais d;
  d.nome = "ORGAO";
  try {
    GravaDadosLocais(b.dm, d);
    FAIL() << "the update should fail";
  } catch (const fb::Error &e) {
    EXPECT_TRUE(e.text().contains("recusado pelo banco")) << e.text().toStdString();
  }
  // The blank-name row inserted before the failing update was rolled back with it.
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM S_CTR").asInteger(), 0);
  // Committing now would write anything still pending; the empty result shows that nothing was
  // left.
  b.dm.commit();
  EXPECT_TRUE(linhas("CTR_NOME").isEmpty());
}

TEST_F(Controle, ManagerChecksInOrderAndSaves) {
  b.dm.exec("INSERT INTO CADMUN (CODUF, CODMUNIC, NOME) VALUES ('35', '5030', 'SAO PAULO')");
  b.dm.commit();
  EXPECT_FALSE(LeDadosGestor(b.dm));
  // The six-digit code matches the CADMUN row with CODUF '35' and CODMUNIC '5030', and gives back
  // its name; a code with no row gives nothing.
  EXPECT_EQ(MunicipioValido(b.dm, "355030"), std::optional<QByteArray>("SAO PAULO"));
  EXPECT_FALSE(MunicipioValido(b.dm, "999999"));

  struct Caso {
    DadosGestor d;
    CampoGestor campo;
    const char *mensagem;
  };
  // The fields are, in order: tipo, CNES, name, municipality, online flag and path. Each case
  // breaks the first check it reaches. A single space counts as blank. The CNES is checked only
  // for tipo 4, and the path only when online is set. The last two cases are too long (a
  // 31-character name, a 41-character path), and only their field is checked.
  const Caso casos[] = {
      {{-1, "", "NOME", "355030", false, ""}, CampoGestor::Tipo, "Por Favor, selecione o Tipo de Gestor"},
      {{4, " ", "NOME", "355030", false, ""},
       CampoGestor::Cnes,
       "Código CNES do Estabelecimento não pode ficar em branco"},
      {{1, "", " ", "355030", false, ""}, CampoGestor::Nome, "Nome não pode ficar em branco"},
      {{1, "", "NOME", "", false, ""}, CampoGestor::Municipio, "Código do municipio não pode ficar em branco"},
      {{1, "", "NOME", "355030", true, ""},
       CampoGestor::Caminho,
       "Informe onde se encontra o arquivo PELDA.GDB, ou marque como acesso a txt´s gerados por este sistema!"},
      {{1, "", QByteArray(31, 'N'), "355030", false, ""}, CampoGestor::Nome, nullptr},
      {{1, "", "NOME", "355030", true, "/" + QByteArray(40, 'p')}, CampoGestor::Caminho, nullptr},
  };
  for (const Caso &c : casos) {
    const auto r = GravaDadosGestor(b.dm, c.d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->campo, c.campo);
    if (c.mensagem) {
      EXPECT_EQ(r->mensagem, u(c.mensagem));
    }
  }
  // No refused case wrote a row.
  EXPECT_TRUE(linhas("CTR_TIPO").isEmpty());

  // Tipo 4 is stored as 'C', and online as 'S'.
  DadosGestor d{4, "1234567", texto::cp("HOSPITAL SÃO JOSÉ"), "355030", true, "/dados/PELDA.GDB"};
  EXPECT_FALSE(GravaDadosGestor(b.dm, d));  // insert: the name as typed
  EXPECT_EQ(linhas("CTR_TIPO, CTR_CODUNI, CTR_NOME, CTR_MN, CTR_CNS_ONLINE, CTR_DIR_CNS"),
            QStringList{u("C|1234567|HOSPITAL SÃO JOSÉ|355030|S|/dados/PELDA.GDB")});
  // Tipo 2 is stored as 'R', and online turned off as 'N'.
  d.tipo = 2;
  d.online = false;
  EXPECT_FALSE(GravaDadosGestor(b.dm, d));  // update: accents removed, still one row
  EXPECT_EQ(linhas("CTR_TIPO, CTR_NOME, CTR_CNS_ONLINE"), QStringList{"R|HOSPITAL SAO JOSE|N"});
  const auto lido = LeDadosGestor(b.dm);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->tipo, 2);
  EXPECT_EQ(lido->caminho, "/dados/PELDA.GDB");
}
