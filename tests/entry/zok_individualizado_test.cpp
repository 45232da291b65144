/*
 * Tests the individualized-sheet entry code, whose grid is keyed by unit, competence, sheet,
 * professional card and CBO. The first tests cover the pure conversions between grid cells and
 * stored columns, team codes, the header and save windows, and the age a line stores. The database
 * cases use a BancoAtualizado fixture: guarda seeds S_PRD rows and linhasDe reads them back. They
 * cover the load/save round trip with the professional register, the 99-line limit, the rollback
 * of a failed save, the patient register, and the per-patient quantity and secondary-procedure
 * checks. BloqueioEntreEstacoes runs the lock and re-check sequence over two attachments and over
 * two server connections.
 */
#include "entry/zok_individualizado.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"

using namespace zki;

// Failures show the texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Fields in order: unidade, competencia, folha, cnsmed and cbo, matching PRD_UID, PRD_CMP,
// PRD_FLH, PRD_CNSMED and PRD_CBO.
const ChaveFolha CHAVE{"1234560", "201402", "001", "898001160660761", "225125"};
const QByteArray MVM = "201402";

// Fills the typed cells and fixes sex F, municipality 530010, nationality 010 and a race cell
// whose text begins with 5, which a save stores as "05".
LinhaGrade linha(const char *cns, const char *nome, const char *nasc, const char *atend, const char *pa,
                 const char *qt) {
  LinhaGrade l;
  l[ColCns] = cns;
  l[ColNome] = nome;
  l[ColDtNasc] = nasc;
  l[ColSexo] = "F";
  l[ColMunicipio] = "530010";
  l[ColDtAtendimento] = atend;
  l[ColProcedimento] = pa;
  l[ColQtd] = qt;
  l[ColRaca] = texto::cp("5 INDÍGENA ");
  l[ColNacionalidade] = "010";
  return l;
}

// Every column the sheet writes, trimmed and joined by "|", one row per stored line.
QStringList linhasDe(BancoTeste &b, const QByteArray &onde = "PRD_CNSMED = '898001160660761'") {
  // Serviço and classificação are bracketed so their padding shows, for example "[ 12]" or "[
  // ]".
  return b.consultaFora(
      "SELECT PRD_SEQ, PRD_MVM, PRD_PA, PRD_CNSPAC, PRD_NMPAC, PRD_DTNASC, PRD_SEXO, PRD_IBGE, PRD_DTATEN, PRD_QT_P, "
      "PRD_CID, PRD_CATEN, PRD_NAUT, PRD_RACA, PRD_ETNIA, PRD_NAC, '[' || PRD_SERVICO || ']', "
      "'[' || PRD_CLASSIFICACAO || ']', PRD_CNPJ, PRD_IDADE, PRD_EQP_AREA, PRD_EQP_SEQ, PRD_INE, PRD_FLPA, "
      "PRD_FLCA, PRD_FLQT, PRD_FLER, PRD_FLMUN, PRD_FLCID, PRD_ADVQT, PRD_FLCBO, PRD_FLIDA, CHK_SUM "
      "FROM S_PRD WHERE PRD_ORG = 'ZKI' AND " +
      onde + " ORDER BY PRD_UID, PRD_CNSMED, PRD_FLH, PRD_SEQ");
}

// Stored line with a blank attendance date, quantity 5, race "3", service "12", FLPA "2" and mark
// "EUX_"; the other flag columns stay NULL.
void guarda(BancoTeste &b, const char *cnsmed, const char *flh, const char *seq, const char *mvm) {
  b.executaFora(QByteArray("INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO, "
                           "PRD_PA, PRD_CNSPAC, PRD_NMPAC, PRD_DTNASC, PRD_DTATEN, PRD_QT_P, PRD_RACA, PRD_MVM, "
                           "PRD_FLPA, PRD_SERVICO, CHK_SUM) VALUES ('ZKI', '1234560', '201402', '") +
                flh + "', '" + seq + "', '" + cnsmed +
                "', '225125', '0301010072', '700000000000005', 'ANA', "
                "'20000510', '', 5, '3', '" +
                mvm + "', '2', '12', 'EUX_')");
}

TEST(ZkiTextos, CellConversions) {
  // Dates are typed as dd/mm/yyyy and stored as yyyymmdd. A blank mask stores empty, and an empty
  // stored date shows as ten spaces.
  EXPECT_EQ(DataParaGravar("10/05/2020"), QByteArray("20200510"));
  EXPECT_EQ(DataParaGravar("  /  /    "), QByteArray(""));
  EXPECT_EQ(DataParaMostrar("20200510"), QByteArray("10/05/2020"));
  EXPECT_EQ(DataParaMostrar(""), QByteArray(10, ' '));
  EXPECT_FALSE(LeData("31/02/2020").isValid());
  // Both an impossible day and a one-digit day make the date invalid.
  EXPECT_FALSE(LeData("1/02/2020").isValid());
  // Birth comes first and attendance second. A birth nine days after attendance gives 0, a full
  // year after gives -1, and an invalid birth gives 0.
  EXPECT_EQ(IdadeEntre(LeData("10/05/2020"), LeData("01/05/2020")), 0);  // less than 365 days
  EXPECT_EQ(IdadeEntre(LeData("10/05/2021"), LeData("01/05/2020")), -1);
  EXPECT_EQ(IdadeEntre(LeData("01/01/2000"), LeData("01/01/2010")), 10);
  EXPECT_EQ(IdadeEntre(QDate(), LeData("01/01/2010")), 0);
  // Blank, "0" and "00" store nothing; other values are trimmed and padded to two digits.
  for (const auto &[c, g] : std::vector<std::pair<const char *, const char *>>{
           {"", ""}, {"0", ""}, {"00", ""}, {"1", "01"}, {" 6", "06"}, {"02", "02"}})
    EXPECT_EQ(CaraterParaGravar(c), QByteArray(g)) << c;
  EXPECT_EQ(TextoRacaGravada("1"), texto::cp("01 Branca"));
  EXPECT_EQ(TextoRacaGravada("99"), texto::cp("99 Sem informação"));
  // A race code with no known description is kept as typed.
  EXPECT_EQ(TextoRacaGravada("07"), QByteArray("07"));
  EXPECT_EQ(SoDigitosCnpj("11.222.333/0001-81"), QByteArray("11222333000181"));
  EXPECT_EQ(MascaraCnpj("11222333000181"), QByteArray("11.222.333/0001-81"));
  // A CBO shorter than six characters keys as "000000".
  EXPECT_EQ(CboChave("2251"), QByteArray("000000"));
  EXPECT_EQ(CboChave("225125"), QByteArray("225125"));
  EXPECT_TRUE(ProcedimentoDomrak("0204030030"));
  EXPECT_FALSE(ProcedimentoDomrak("0301010072"));
  // Procedures under 0302 accept a blank attendance date; the save then takes the first day of the
  // competence.
  EXPECT_TRUE(AceitaDataEmBranco("0302010017"));
  EXPECT_FALSE(AceitaDataEmBranco("0301010072"));
}

TEST(ZkiTextos, TeamAndCompetenceWindows) {
  // 12-digit area + sequence codes are digits, whatever their value.
  EXPECT_TRUE(EquipeValida("002212345678"));
  EXPECT_FALSE(EquipeValida("12a"));
  // A ten-digit code under 201508 and 201508 is an INE. Twelve digits under 201507 and 201508
  // split into a four-digit area and an eight-digit sequence. Under 201506 and 201507 the same
  // code yields nothing.
  const Equipe ine = DivideEquipe("0001234567", "201508", "201508");
  EXPECT_EQ(ine.ine, QByteArray("0001234567"));
  EXPECT_TRUE(ine.area.isEmpty());
  const Equipe area = DivideEquipe("002212345678", "201507", "201508");
  EXPECT_EQ(area.area, QByteArray("0022"));
  EXPECT_EQ(area.seq, QByteArray("12345678"));
  EXPECT_TRUE(area.ine.isEmpty());
  const Equipe nada = DivideEquipe("002212345678", "201506", "201507");
  EXPECT_TRUE(nada.area.isEmpty() && nada.seq.isEmpty() && nada.ine.isEmpty());
  EXPECT_TRUE(DivideEquipe("12x", "201508", "201508").ine.isEmpty());

  // Against 201402, a later month is refused, three back (201311) is Normal and four back (201310)
  // is refused. Against 201507, six back (201501) gives Domrak.
  EXPECT_EQ(JanelaCompetencia("201411", "201402"), JanelaCabecalho::Recusada);
  EXPECT_EQ(JanelaCompetencia("201311", "201402"), JanelaCabecalho::Normal);
  EXPECT_EQ(JanelaCompetencia("201310", "201402"), JanelaCabecalho::Recusada);
  EXPECT_EQ(JanelaCompetencia("201501", "201507"), JanelaCabecalho::Domrak);
  // The save still accepts four months back (201310), which the header refuses, but not five.
  EXPECT_TRUE(JanelaGravacao("201310", "201402"));
  EXPECT_FALSE(JanelaGravacao("201309", "201402"));
  EXPECT_FALSE(JanelaGravacao("201501", "201507"));  // the header takes it, the save does not
}

TEST(ZkiTextos, AgesOfTheSave) {
  Grade g;
  g[1] = linha("1", "A", "10/05/2020", "01/05/2020", "0301010072", "1");
  g[3] = linha("2", "B", "01/02/2000", "  /  /    ", "0302010017", "1");  // at the first day of the sheet
  g[4] = linha("3", "C", "xx/05/2020", "01/05/2020", "0301010072", "1");
  // Birth nine days after attendance gives age 0, not a negative one.
  EXPECT_EQ(IdadeGravacao(g[1], "202005"), 0);
  // With a blank attendance date the age runs from 01/02/2000 to 01/02/2014: 14.
  EXPECT_EQ(IdadeGravacao(g[3], "201402"), 14);
  EXPECT_EQ(IdadeGravacao(g[4], "202005"), 0);
  EXPECT_EQ(LinhaIdadeInvalida(g), std::nullopt);
  g[7] = linha("4", "D", "10/05/2021", "01/05/2020", "0301010072", "1");
  // A line born a year after its attendance is the first invalid one, and it is reported by its
  // grid number.
  EXPECT_EQ(LinhaIdadeInvalida(g), 7);
  g[7][ColProcedimento] = "";  // a row without a procedure is not written
  EXPECT_EQ(LinhaIdadeInvalida(g), std::nullopt);
  g[8] = linha("5", "E", "01/01/0900", "01/01/2014", "0301010072", "1");  // above what PRD_IDADE holds
  EXPECT_EQ(LinhaIdadeInvalida(g), 8);
}

// Each test's fixture holds the database b, its connection b.dm and its folder b.pasta.
class ZkiBanco : public ::testing::Test {
 protected:
  BancoAtualizado b;
};

TEST_F(ZkiBanco, SaveWritesTheGridAndLoadReadsItBack) {
  guarda(b, "898001160660761", "001", "03", "201401");  // an older working month: loaded, then overwritten
  guarda(b, "898001160660761", "001", "04", "201402");  // emptied on the grid: deleted
  guarda(b, "898001160660761", "001", "4", "201402");   // no row of the grid names it: untouched
  guarda(b, "700000000000005", "001", "01", "201402");  // another professional's sheet 001: untouched

  // Two lines load, 03 and 04; the "4" row is not a two-digit sequence, and the other
  // professional's row has another key.
  const FolhaCarregada antes = CarregaFolha(b.dm, CHAVE);
  ASSERT_EQ(antes.linhas.size(), 2u);
  EXPECT_EQ(antes.linhas[0].first, 3);
  const LinhaGrade &l3 = antes.linhas[0].second;
  EXPECT_EQ(l3[ColDtNasc], QByteArray("10/05/2000"));
  EXPECT_EQ(l3[ColDtAtendimento], QByteArray(10, ' '));
  EXPECT_EQ(l3[ColRaca], texto::cp("03 Parda"));
  // The stored service "12" shows right-aligned in three characters.
  EXPECT_EQ(l3[ColServico], QByteArray(" 12"));
  EXPECT_EQ(l3.valores.FLPA, QByteArray("2"));
  EXPECT_EQ(l3.valores.FLER, QByteArray("0"));  // NULL reads "0"
  EXPECT_EQ(l3.valores.ChkSum, QByteArray("EUX_"));

  Grade g;
  // The name is stored without the accent, caráter "1" as "01", classification "7" as "  7" and
  // ethnicity trimmed. The age, 014, runs from 01/02/2000 to the attendance on 05/02/2014.
  g[1] = linha("700000000000005", texto::cp("JOSÉ"), "01/02/2000", "05/02/2014", "0301010072", "2");
  g[1][ColCarater] = "1";
  g[1][ColServico] = "114";
  g[1][ColClassificacao] = "7";
  g[1][ColCnpj] = "11222333000181";
  g[1][ColEtnia] = "0001 ";
  g[1].valores.FLQT = "1";
  g[1].valores.ADVQT = "4";
  g[1].valores.ChkSum = "ABCD";
  // Quantity "x" stores 0, and the blank attendance date takes the sheet's first day, giving age
  // 014.
  g[2] = linha("", "MARIA", "01/02/2000", "", "0302010017", "x");  // blank attendance date
  g[3] = antes.linhas[0].second;                                   // saved again as loaded
  // A row without a procedure is not written, so sequence 05 is absent.
  g[5] = linha("700000000000013", "SEM PROCEDIMENTO", "01/02/2000", "05/02/2014", "", "1");
  GravaFolha(b.dm, CHAVE, "DR PAULO", Equipe{"", "", "0001234567"}, g, MVM);

  // 04 is deleted because grid row 4 is empty, and "4" is untouched. Every written line gets MVM
  // and the INE of the team.
  EXPECT_EQ(linhasDe(b, "PRD_CNSMED = '898001160660761'").join("\n").toStdString(),
            (QStringList{
                 "01|201402|0301010072|700000000000005|JOSE|20000201|F|530010|20140205|2||01||05|0001|010|[114]|[  7]|"
                 "11222333000181|014|||0001234567|0|0|1|0|0|0|4|0|0|ABCD",
                 "02|201402|0302010017||MARIA|20000201|F|530010||0||||05||010|[   ]|[   ]||014|||0001234567|0|0|0|0|"
                 "0|0|0|0|0|0",
                 // Its codes as stored (NULL), but FLER's blank, which reads "0".
                 "03|201402|0301010072|700000000000005|ANA|20000510||||5||||03|||[ 12]|[   ]||013|||0001234567|2|||0|"
                 "|||0|0|EUX_",
                 "4|201402|0301010072|700000000000005|ANA|20000510||||5||||3|||[12]|||||||2|||||||||EUX_"})
                .join("\n")
                .toStdString());
  EXPECT_EQ(linhasDe(b, "PRD_CNSMED = '700000000000005'").size(), 1);
  // The save also registers the professional's card and name, plus one card/CBO/unit link.
  EXPECT_EQ(b.consultaFora("SELECT CADMED_CNS, CADMED_NOME FROM CADMED"), QStringList{"898001160660761|DR PAULO"});
  EXPECT_EQ(b.consultaFora("SELECT MED_CNS, MED_CBO, MED_CNES FROM CADMED_CBO_CNES"),
            QStringList{"898001160660761|225125|1234560"});

  // A blank name never replaces the stored one.
  GravaFolha(b.dm, CHAVE, "", Equipe{}, g, MVM);
  EXPECT_EQ(b.consultaFora("SELECT CADMED_NOME FROM CADMED"), QStringList{"DR PAULO"});
  // Sheet 001 of this professional is taken, so the next one is 2; a card with no sheets gets
  // nullopt.
  EXPECT_EQ(ProximaFolha(b.dm, "1234560", "201402", "898001160660761", "225125", true), 2);
  EXPECT_EQ(ProximaFolha(b.dm, "1234560", "201402", "111111111111111", "225125", true), std::nullopt);
  // The delete removes every row of this professional's sheet 001, including the "4" row the save
  // left alone.
  ExcluiFolha(b.dm, CHAVE);
  EXPECT_EQ(linhasDe(b, "PRD_CNSMED = '898001160660761'"), QStringList{});
  EXPECT_EQ(linhasDe(b, "PRD_CNSMED = '700000000000005'").size(), 1);
}

// A sheet holds 99 lines: one more stored under it (its number is no key) is reported,
// not read; a line numbered 00 is none of the sheet's.
TEST_F(ZkiBanco, ASheetReadsNinetyNineLinesAtMost) {
  // Sequence 00 is seeded but not loaded; 01 to 99 fill the sheet.
  guarda(b, "898001160660761", "001", "00", "201402");
  for (int i = 1; i <= kLinhasFolha; ++i)
    guarda(b, "898001160660761", "001", ZerosEsquerda(i, 2).constData(), "201402");
  FolhaCarregada f = CarregaFolha(b.dm, CHAVE);
  EXPECT_EQ(f.lidas, kLinhasFolha);
  EXPECT_FALSE(f.excedeu);
  ASSERT_EQ(f.linhas.size(), static_cast<size_t>(kLinhasFolha));
  EXPECT_EQ(f.linhas.front().first, 1);
  EXPECT_EQ(f.linhas.back().first, kLinhasFolha);
  // Ends the load's transaction before the next row is seeded.
  b.dm.commit();
  // A second row with sequence 50 makes 100 under the sheet: lidas stays 99 and excedeu is set.
  guarda(b, "898001160660761", "001", "50", "201402");
  f = CarregaFolha(b.dm, CHAVE);
  EXPECT_EQ(f.lidas, kLinhasFolha);
  EXPECT_TRUE(f.excedeu);
  b.dm.commit();
}

TEST_F(ZkiBanco, AFailedSaveLeavesNothingPending) {
  guarda(b, "898001160660761", "001", "02", "201402");
  Grade g;
  g[1] = linha("700000000000005", "ANA", "01/02/2000", "05/02/2014", "0301010072", "1");
  g[4] = linha("700000000000005", "ANA", "01/02/2000", "05/02/2014", "03010100721234", "1");  // too long
  EXPECT_THROW(GravaFolha(b.dm, CHAVE, "DR", Equipe{}, g, MVM), fb::Error);
  // In the shared transaction, 02 is still there and no CADMED row exists: the professional
  // register is undone too.
  EXPECT_EQ(b.consulta("SELECT LIST(PRD_SEQ) FROM S_PRD WHERE PRD_ORG = 'ZKI'").asText(), QByteArray("02"));
  EXPECT_TRUE(b.consulta("SELECT FIRST 1 CADMED_CNS FROM CADMED").isNull());
  b.dm.commit();
}

TEST_F(ZkiBanco, PatientRegisterOfTheInclusion) {
  Paciente p;
  p.CNS = "700000000000005";
  p.NOME = "ANA";
  p.DTNASC = "20000510";
  p.RACA = "01";
  p.CHK_SUM = "WXYZ";
  // The first call with a card inserts the patient with mark "WXYZ".
  RegistraPaciente(b.dm, p);
  p.NOME = "ANA MARIA";
  p.CHK_SUM = "OTHR";
  RegistraPaciente(b.dm, p);  // the same card: updated, its mark kept
  Paciente semCartao;
  semCartao.NOME = "ANA MARIA";
  semCartao.DTNASC = "19900101";
  RegistraPaciente(b.dm, semCartao);  // same name, another birth date: a patient of its own
  semCartao.SEXO = "F";
  // Same name and birth date without a card: the existing row gets sex F instead of a third row
  // being added.
  RegistraPaciente(b.dm, semCartao);
  EXPECT_EQ(b.consultaFora("SELECT CNS, NOME, DTNASC, SEXO, CHK_SUM FROM CADCNS ORDER BY ID_CADCNS"),
            (QStringList{"700000000000005|ANA MARIA|20000510||WXYZ", "|ANA MARIA|19900101|F|"}));
}

TEST_F(ZkiBanco, QuantityPerPatientAndSecondaryProcedure) {
  b.dm.exec("INSERT INTO S_PA (PA_ID, PA_CMP, PA_QTDMAX) VALUES ('030101007', '201402', 5)");
  b.dm.exec(
      "INSERT INTO S_PAPA (PAPA_CMP, PAPA_TRAT, PAPA_PRINC, PAPA_SECUN) VALUES "
      "('201402', '97', '030101008', '030101009')");
  Grade g;
  g[1] = linha("700000000000005", "ANA", "", "", "0301010072", "2");
  g[2] = linha("700000000000005", "ANA", "", "", "0301010072", "2");
  g[3] = linha("700000000000013", "BIA", "", "", "0301010072", "4");
  // Rows 1 and 2 give ANA 2+2 = 4. Adding 1 reaches the maximum of 5 and passes, while adding 2
  // makes 6 and fails.
  EXPECT_TRUE(VerificaQtdPaciente(b.dm, g, 4, "700000000000005", "0301010072", 1, "201402"));
  EXPECT_FALSE(VerificaQtdPaciente(b.dm, g, 4, "700000000000005", "0301010072", 2, "201402"));
  // With a blank card the check passes even though 20 alone exceeds the maximum.
  EXPECT_TRUE(VerificaQtdPaciente(b.dm, g, 4, "", "0301010072", 20, "201402"));  // a blank card matches nothing
  // Secondary only against a row of the same patient holding its principal.
  EXPECT_FALSE(VerificaProcedimentoSecundario(b.dm, g, 4, "700000000000005", "0301010091", "201402"));
  g[2][ColProcedimento] = "0301010080";
  // Row 2 now holds the principal 030101008 for the same patient, so the secondary 030101009 is
  // accepted.
  EXPECT_TRUE(VerificaProcedimentoSecundario(b.dm, g, 4, "700000000000005", "0301010091", "201402"));
  // Passing row 2 as the row being edited leaves no other row holding the principal.
  EXPECT_FALSE(VerificaProcedimentoSecundario(b.dm, g, 2, "700000000000005", "0301010091", "201402"));
  EXPECT_FALSE(VerificaProcedimentoSecundario(b.dm, g, 4, "700000000000013", "0301010091", "201402"));
  b.dm.commit();
}

// Workstation A holds the stored sheet; B is refused at once, also at the save's
// re-check; once A commits B gets it. A sheet A accepted empty and B filled meanwhile
// is noticed by A's re-check, which offers the next free number.
void BloqueioEntreEstacoes(TRUX_Data_Module &a, TRUX_Data_Module &b) {
  Grade g;
  g[1] = linha("700000000000005", "ANA", "01/02/2000", "05/02/2014", "0301010072", "1");
  GravaFolha(a, CHAVE, "DR", Equipe{}, g, MVM);
  ASSERT_EQ(CarregaFolha(a, CHAVE).linhas.size(), 1u);
  EXPECT_THROW(CarregaFolha(b, CHAVE), folha::FolhaBloqueada);
  EXPECT_THROW(FolhaAindaVazia(b, CHAVE), folha::FolhaBloqueada);
  a.commit();
  EXPECT_EQ(CarregaFolha(b, CHAVE).linhas.size(), 1u);
  b.commit();

  ChaveFolha nova = CHAVE;
  nova.folha = "002";
  EXPECT_TRUE(FolhaAindaVazia(a, nova));
  GravaFolha(b, nova, "DR", Equipe{}, g, MVM);
  // Runs A's emptiness check and next-number lookup through callbacks. B's uncommitted save makes
  // the sheet occupied and the next free number 3.
  const folha::Reconferencia r = folha::ReconfereFolhaNova(
      [&] { return FolhaAindaVazia(a, nova); },
      [&] { return ProximaFolha(a, nova.unidade, nova.competencia, nova.cnsmed, nova.cbo, true); });
  EXPECT_TRUE(r.ocupada);
  EXPECT_EQ(r.proxima, 3);
  a.commit();
}

TEST_F(ZkiBanco, LocksBetweenTwoAttachments) {
  TRUX_Data_Module outro;
  outro.ApontaBanco(b.pasta.path());
  ASSERT_TRUE(outro.ConectaBanco()) << outro.ultimoErro().toStdString();
  BloqueioEntreEstacoes(b.dm, outro);
}

TEST(ZkiServidor, LocksBetweenTwoWorkstations) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  const QString dir = BancoNoServidorTeste(pasta);
  MensagensGravadas msgs;
  {
    TRUX_Data_Module a, b;
    a.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(a.ConectaBanco()) << a.ultimoErro().toStdString();
    a.CriaBanco();
    a.commit();
    // Brings the new server database up to date before B attaches, using a marker read from A's
    // connection.
    MarcadorEmMemoria marcador(MarcadorDoBanco(a));
    ASSERT_TRUE(AtualizaVersaoBanco(a, marcador));
    b.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(b.ConectaBanco()) << b.ultimoErro().toStdString();
    BloqueioEntreEstacoes(a, b);
  }
  QDir(dir).removeRecursively();
}

}  // namespace
