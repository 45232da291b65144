/*
 * Exercises the patient register's database calls against a freshly updated test database: insert,
 * lookups by card, by whole name and by name fragment, update, delete, the filtered list, the race
 * code of a list item, and ids taken by two connections at once. Each test builds its own
 * database, so no state passes from one test to another. Writes are committed before they are read
 * back with consultaFora or the lookup calls. The last test also runs the file import from
 * arquivo_paciente, whose callback lets the second connection save rows between the imported
 * lines.
 */
#include "registers/cadastro_paciente.h"

#include <gtest/gtest.h>

#include <set>

#include <QDir>

#include "core/base/texto.h"
#include "registers/arquivo_paciente.h"
#include "core/db/data_module.h"
#include "tests/support/fixtures.h"

namespace {

// Fills every column and the integrity mark CHK_SUM so the read-back checks can compare each
// field; callers vary only the card and the name.
Paciente Exemplo(const QByteArray &cns, const QByteArray &nome) {
  Paciente p;
  p.CNS = cns;
  p.NOME = nome;
  p.DTNASC = "19800102";
  p.SEXO = "F";
  p.IBGE = "355030";
  p.NACIONALIDADE = "010";
  p.RACA = "05";
  p.ETNIA = "0001";
  p.CO_LOGRAD = "081";
  p.CEPPCN = "01001000";
  p.LOGPCN = "DAS FLORES";
  p.NUMPCN = "12";
  p.CPLPCN = "AP 3";
  p.BAIRRO_PCNTE = "CENTRO";
  p.DDTEL_PCNTE = "11";
  p.TEL_PCNTE = "912345678";
  p.EMAIL_PCNTE = "ANA@EXEMPLO.COM";
  p.CHK_SUM = "EUX_";
  return p;
}

// Collects each row's NOME in result order, trimmed of surrounding blanks and converted to
// QString, so a whole list compares with one QStringList literal.
QStringList Nomes(const RowSet &r) {
  QStringList l;
  for (int i = 0; i < r.rowCount(); ++i) l << texto::paraQString(texto::Trim(r.value(i, "NOME").asText()));
  return l;
}

}  // namespace

TEST(CadastroPaciente, InsertsReadsUpdatesAndDeletes) {
  BancoAtualizado b;
  const Paciente ana = Exemplo("700000000000001", texto::cp("ANA JOSÉ"));
  // The new id is returned; only that it is at least 1 is checked, since the test does not fix its
  // exact value.
  const int id = IncluiPaciente(b.dm, ana);
  EXPECT_GE(id, 1);
  b.dm.commit();

  auto lido = LePacientePorCns(b.dm, "700000000000001");
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->ID_CADCNS, id);
  EXPECT_EQ(lido->NOME, ana.NOME);
  EXPECT_EQ(lido->BAIRRO_PCNTE, "CENTRO");  // CHAR(30), trimmed when read
  EXPECT_EQ(lido->EMAIL_PCNTE, "ANA@EXEMPLO.COM");
  EXPECT_EQ(lido->CHK_SUM, "EUX_");
  // An unknown card and an all-blank card both give an empty result rather than a row.
  EXPECT_FALSE(LePacientePorCns(b.dm, "700000000000002"));
  EXPECT_FALSE(LePacientePorCns(b.dm, "   "));
  EXPECT_TRUE(LePacientePorNome(b.dm, ana.NOME));
  // The whole stored name must match, trailing blanks aside; an optional birth date narrows the
  // match. "ANA" alone does not find "ANA JOSÉ", while LePacienteNomeContem finds "JOS" inside it.
  EXPECT_TRUE(LePacientePorNome(b.dm, ana.NOME + "   "));  // trailing blanks do not count
  EXPECT_TRUE(LePacientePorNome(b.dm, ana.NOME, QByteArray("19800102")));
  EXPECT_FALSE(LePacientePorNome(b.dm, ana.NOME, QByteArray("19800103")));
  EXPECT_FALSE(LePacientePorNome(b.dm, "ANA"));
  ASSERT_TRUE(LePacienteNomeContem(b.dm, "JOS"));

  // The update changes every column but the integrity mark, the card included.
  Paciente alterado = *lido;
  alterado.CNS = "700000000000009";
  alterado.SEXO = "M";
  alterado.CHK_SUM = "AAAA";
  // The returned count is the number of rows changed, 1 here. The new CHK_SUM "AAAA" is not
  // written, as the query on the next lines shows "EUX_" still stored.
  EXPECT_EQ(AlteraPaciente(b.dm, alterado), 1u);
  b.dm.commit();
  EXPECT_EQ(b.consultaFora("SELECT CNS, SEXO, CHK_SUM FROM CADCNS"), QStringList{"700000000000009|M|EUX_"});

  // Deleting removes every row with the same card and name.
  IncluiPaciente(b.dm, alterado);
  // Now two rows carry card ...09 with name "ANA JOSÉ" and one carries card ...09 with "OUTRO";
  // ExcluiPacientes needs both card and name to match, so it removes 2 and leaves "OUTRO".
  IncluiPaciente(b.dm, Exemplo("700000000000009", "OUTRO"));
  EXPECT_EQ(ExcluiPacientes(b.dm, "700000000000009", ana.NOME), 2u);
  b.dm.commit();
  EXPECT_EQ(b.consultaFora("SELECT NOME FROM CADCNS"), QStringList{"OUTRO"});
}

TEST(CadastroPaciente, TheListSearchesByCardPrefixOrNameAndBindsTheText) {
  BancoAtualizado b;
  IncluiPaciente(b.dm, Exemplo("898001234567890", "MARIA DA SILVA"));
  IncluiPaciente(b.dm, Exemplo("898001111111111", "JOAO SOUZA"));
  IncluiPaciente(b.dm, Exemplo("700000000000001", "ANA SILVA"));
  IncluiPaciente(b.dm, Exemplo("700000000000001", "ANA BEATRIZ"));
  // A card prefix of "8980" matches both 898 cards; the list comes back ordered by name, JOAO
  // before MARIA.
  EXPECT_EQ(Nomes(FiltraPacientes(b.dm, "8980", true)), (QStringList{"JOAO SOUZA", "MARIA DA SILVA"}));
  EXPECT_EQ(Nomes(FiltraPacientes(b.dm, "SILVA", false)), (QStringList{"ANA SILVA", "MARIA DA SILVA"}));
  // A text of blanks only lists every patient, ordered by name.
  EXPECT_EQ(Nomes(FiltraPacientes(b.dm, "  ", false)),
            (QStringList{"ANA BEATRIZ", "ANA SILVA", "JOAO SOUZA", "MARIA DA SILVA"}));
  // The quote-laden text is bound as a parameter, so it is just a name fragment that matches no
  // one and the statement is unchanged.
  EXPECT_EQ(FiltraPacientes(b.dm, "' OR 1=1 --", false).rowCount(), 0);
  // Fifty digits are more than a card holds; the search returns no rows instead of raising an
  // error.
  EXPECT_EQ(FiltraPacientes(b.dm, QByteArray(50, '8'), true).rowCount(), 0);  // longer than the card
  const RowSet r = FiltraPacientes(b.dm, "MARIA", false);
  ASSERT_EQ(r.rowCount(), 1);
  // The birth date stored as 19800102 comes out in the DT_NASC column as day/month/year.
  EXPECT_EQ(r.value(0, "DT_NASC").asText(), "02/01/1980");
}

TEST(CadastroPaciente, RaceCodeOfAListItem) {
  // The leading number of the item's text becomes a two-digit code: "1 Branca " gives "01", "99
  // ..." stays "99", and an empty item gives "00".
  EXPECT_EQ(CodigoRaca("1 Branca "), "01");
  EXPECT_EQ(CodigoRaca("5 Ind\xEDgena "), "05");
  EXPECT_EQ(CodigoRaca("99 Sem informa\xE7\xE3o"), "99");
  EXPECT_EQ(CodigoRaca(""), "00");
}

// Two workstations on the server saving new patients at once, one typing them, the
// other importing a file, never share an id.
TEST(CadastroPaciente, TwoWorkstationsNeverShareAnId) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  const QString dir = BancoNoServidorTeste(pasta);
  MensagensGravadas msgs;
  // The two data modules stand for the two workstations; both point at the same database folder
  // dir on localhost.
  TRUX_Data_Module a;
  a.ApontaBanco("localhost:" + dir);
  ASSERT_TRUE(a.ConectaBanco()) << a.ultimoErro().toStdString();
  // Only the first connection creates the database and brings it to the current version; the
  // second just connects to it afterwards.
  a.CriaBanco();
  {
    MarcadorEmMemoria marcador(MarcadorDoBanco(a));
    ASSERT_TRUE(AtualizaVersaoBanco(a, marcador));
  }
  TRUX_Data_Module c;
  c.ApontaBanco("localhost:" + dir);
  ASSERT_TRUE(c.ConectaBanco()) << c.ultimoErro().toStdString();
  std::set<int> ids;
  // In every round each connection takes an id before either commits, so an id handed out twice
  // would leave fewer than 40 entries in the set.
  for (int i = 0; i < 20; ++i) {
    // Neither commits before the other has taken its id.
    const int x = IncluiPaciente(a, Exemplo(QByteArray::number(700000000000000LL + i), "A"));
    const int y = IncluiPaciente(c, Exemplo(QByteArray::number(800000000000000LL + i), "C"));
    ids.insert(x);
    ids.insert(y);
    a.commit();
    c.commit();
  }
  EXPECT_EQ(ids.size(), 40u);
  // The file import numbers its run itself; the other workstation saves between its lines.
  QByteArray arquivo;
  for (int i = 0; i < 20; ++i)
    arquivo += LinhaPaciente(Exemplo(QByteArray::number(600000000000000LL + i), "I")) + "\r\n";
  pasta.escreve("ExpPaciente.txt", arquivo);
  int n = 0;
  // The callback makes c insert and commit one patient with a 500... card; with 20 lines the table
  // ends at 40 typed + 20 imported + 20 from the callback = 80 rows.
  const ResultadoImportacao r = ImportaPacientes(a, pasta.arquivo("ExpPaciente.txt"), [&] {
    IncluiPaciente(c, Exemplo(QByteArray::number(500000000000000LL + n++), "C"));
    c.commit();
  });
  EXPECT_EQ(r.incluidas, 20);
  // Read through a's own query object: N and D both 80 means no two of the 80 rows share
  // ID_CADCNS.
  a.RUX_IBQuery.setSql("SELECT COUNT(*) AS N, COUNT(DISTINCT ID_CADCNS) AS D FROM CADCNS");
  a.RUX_IBQuery.open();
  EXPECT_EQ(a.RUX_IBQuery.field("N").asInteger(), 80);
  EXPECT_EQ(a.RUX_IBQuery.field("D").asInteger(), 80);
  a.RUX_IBQuery.close();
  EXPECT_TRUE(a.DesconectaBanco());
  EXPECT_TRUE(c.DesconectaBanco());
  // The database folder is removed only after both connections have disconnected.
  QDir(dir).removeRecursively();
}
