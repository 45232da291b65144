// The professional register on a real embedded database: the file's fixed columns byte
// for byte, export and import, the entry screen's saves and the list filter.

#include "registers/profissional.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>
#include <string>

#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "tests/support/fixtures.h"
#include "tests/support/limite_arquivo.h"
#include "tests/support/pico_memoria.h"

namespace {

// Three card numbers: kCns1 and kCns2 share the prefix 7012 that the list filter looks for, and
// kCns3 does not; of the three, only kCns1 is checked by ConfereCns below, and it passes.
constexpr const char *kCns1 = "701200000000001";
constexpr const char *kCns2 = "701200000000028";
constexpr const char *kCns3 = "898765432100008";

// Returns an empty array when the file cannot be opened, so a file that is missing compares equal
// to an empty expectation.
QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Each helper commits at once, so the export and import under test find the rows and the readers
// through the other connection see them.
class Profissional : public ::testing::Test {
 protected:
  void profissional(const QByteArray &cns, const QByteArray &nome) {
    b.dm.exec("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES (:c, :n)", {{"c", cns}, {"n", nome}});
    b.dm.commit();
  }
  void par(const QByteArray &cns, const QByteArray &cbo, const QByteArray &cnes) {
    b.dm.exec("INSERT INTO CADMED_CBO_CNES (MED_CNS, MED_CBO, MED_CNES) VALUES (:c, :b, :e)",
              {{"c", cns}, {"b", cbo}, {"e", cnes}});
    b.dm.commit();
  }
  // Committed rows, as another workstation sees them.
  QStringList cadmed() { return b.consultaFora("SELECT CADMED_CNS, CADMED_NOME FROM CADMED ORDER BY 1, 2"); }
  QStringList pares() {
    return b.consultaFora("SELECT MED_CNS, MED_CBO, MED_CNES FROM CADMED_CBO_CNES ORDER BY 1, 2, 3");
  }
  BancoAtualizado b;
};

// The inputs carry stray blanks: the CNS drops its leading blank and the name is padded to 30,
// giving 15 + 30 + 7 for the CBO (a blank, then 225125) + 7 for the CNES = 59 bytes.
TEST(RegistroProfissional, PadsEachValueToItsColumnsWithoutCutting) {
  const QByteArray r = profissional::RegistroProfissional(" 701200000000001", "JOSE DA SILVA ", "225125", "1234560");
  ASSERT_EQ(r.size(), 59);
  EXPECT_EQ(r, QByteArray("701200000000001") + "JOSE DA SILVA" + QByteArray(17, ' ') + " 225125" + "1234560");
  EXPECT_EQ(r.at(45), ' ') << "a six-character CBO leaves column 46 blank";
  // A short CNES is padded to 6 only; a null (empty) value is padded as well.
  EXPECT_EQ(profissional::RegistroProfissional("", "", "", "12345"),
            QByteArray(15, ' ') + QByteArray(30, ' ') + QByteArray(7, ' ') + " 12345");

  // Reading back gives the name with its 17 padding blanks, while the CBO comes without the blank
  // of column 46.
  const profissional::ProfissionalLido l = profissional::LeRegistroProfissional(r);
  EXPECT_EQ(l.cns, "701200000000001");
  EXPECT_EQ(l.nome, "JOSE DA SILVA" + QByteArray(17, ' '));
  EXPECT_EQ(l.cbo, "225125") << "the CBO is read from columns 47-52";
  EXPECT_EQ(l.cnes, "1234560");
  // A line cut short gives the fields it reaches, unpadded, and empty fields after them, with no
  // error.
  const profissional::ProfissionalLido curta = profissional::LeRegistroProfissional("701200000000001JOSE");
  EXPECT_EQ(curta.nome, "JOSE");
  EXPECT_TRUE(curta.cbo.isEmpty());
  EXPECT_TRUE(curta.cnes.isEmpty());
  // A TAB, LF or CR inside a field is a blank: the words stay apart and no control byte
  // is stored.
  QByteArray comControle = r;
  // The name starts at index 15, so indexes 19 and 22 are the blanks between its words and 28 is
  // its first padding blank; the expected name is therefore unchanged.
  comControle[19] = '\t';
  comControle[22] = '\r';
  comControle[28] = '\n';
  const profissional::ProfissionalLido controle = profissional::LeRegistroProfissional(comControle);
  EXPECT_EQ(controle.nome, "JOSE DA SILVA" + QByteArray(17, ' '));
  EXPECT_EQ(controle.cbo, "225125");
}

// kCns2 is inserted before kCns1, so the expected order of lines (kCns1's, then kCns2's) comes
// from the card and not from insertion.
TEST_F(Profissional, ExportWritesOneLinePerPairAndLeavesOutProfessionalsWithoutOne) {
  profissional(kCns2, "MARIA");
  profissional(kCns1, "JOSE");
  profissional(kCns3, "SEM PAR");
  for (const char *cnes : {"1234560", "7654324", "2000008"}) par(kCns1, "225125", cnes);
  par(kCns2, "2231F6", "1234560");
  par(kCns2, "2231F6", "1234560");  // the same combination twice: one line
  const QString arquivo = b.pasta.arquivo("ExpProfissional.txt");
  profissional::ExportaProfissionais(b.dm, arquivo);
  const QByteArray nome30j = "JOSE" + QByteArray(26, ' '), nome30m = "MARIA" + QByteArray(25, ' ');
  QByteArray esperado;
  for (const char *cnes : {"1234560", "2000008", "7654324"})
    esperado += QByteArray(kCns1) + nome30j + " 225125" + cnes + "\r\n";
  // The order among one card's pairs is the server's; compare as a set of lines.
  const QByteArray lido = Le(arquivo);
  // Splitting on LF keeps each CR and leaves an empty piece after the last CR LF, so four lines
  // give five pieces.
  QList<QByteArray> linhas = lido.split('\n');
  ASSERT_EQ(linhas.size(), 5);
  EXPECT_TRUE(linhas.last().isEmpty());
  linhas.removeLast();
  // kCns1's three lines are sorted by CNES to match the sorted expectation; kCns2's single line
  // needs no sort.
  QList<QByteArray> jose = linhas.mid(0, 3);
  std::sort(jose.begin(), jose.end());
  EXPECT_EQ(jose.join('\n') + '\n', esperado);
  EXPECT_EQ(linhas[3], QByteArray(kCns2) + nome30m + " 2231F6" + "1234560\r");
}

TEST_F(Profissional, AFailedExportWritesNoFileAndKeepsTheEarlierOne) {
  const QString arquivo = b.pasta.arquivo("ExpProfissional.txt");
  b.pasta.escreve("ExpProfissional.txt", "anterior\r\n");
  // Hidden files are listed too, so a leftover temporary file from the failed export would show up
  // in the comparison at the end.
  const QStringList antes = QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden);
  // A data module that never connected makes the export throw, and the earlier file must come
  // through untouched.
  TRUX_Data_Module semConexao;
  EXPECT_ANY_THROW(profissional::ExportaProfissionais(semConexao, arquivo));
  EXPECT_EQ(Le(arquivo), "anterior\r\n");

  // Cut after its first line of 60 bytes, as on a full disk.
  for (const char *cns : {kCns1, kCns2, kCns3}) {
    profissional(cns, "NOME");
    par(cns, "225125", "1234560");
  }
  b.consulta("SELECT 1 FROM RDB$DATABASE");  // the export's transaction starts before the limit
  {
    // The limit must take effect, or the test proves nothing: the first line fits within 100 bytes
    // and the second crosses the limit.
    LimiteDeArquivo limite(100);
    ASSERT_TRUE(limite.ativo());
    EXPECT_THROW(profissional::ExportaProfissionais(b.dm, arquivo), std::runtime_error);
  }
  EXPECT_EQ(Le(arquivo), "anterior\r\n");
  EXPECT_EQ(QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden), antes) << "no partial file left";
}

// The file renames kCns1's existing pair, adds a second pair for kCns1 and adds a new card;
// running it twice shows that the second pass adds nothing.
TEST_F(Profissional, ImportAddsWhatIsMissingOnceAndKeepsAnExistingName) {
  profissional(kCns1, "NOME ANTIGO");
  par(kCns1, "225125", "1234560");
  const QByteArray arquivo = profissional::RegistroProfissional(kCns1, "NOME NOVO", "225125", "1234560") + "\r\n" +
                             profissional::RegistroProfissional(kCns1, "NOME NOVO", "223505", "7654324") + "\r\n" +
                             profissional::RegistroProfissional(kCns2, "ANA", "225125", "1234560") + "\r\n";
  b.pasta.escreve("imp.txt", arquivo);
  for (int vez = 0; vez < 2; ++vez) {
    profissional::ImportaProfissionais(b.dm, b.pasta.arquivo("imp.txt"));
    // kCns1 keeps NOME ANTIGO even though the file names it NOME NOVO, yet its new pair
    // 223505/7654324 is added.
    EXPECT_EQ(cadmed(), (QStringList{QString(kCns1) + "|NOME ANTIGO", QString(kCns2) + "|ANA"})) << vez;
    EXPECT_EQ(pares(), (QStringList{QString(kCns1) + "|223505|7654324", QString(kCns1) + "|225125|1234560",
                                    QString(kCns2) + "|225125|1234560"}))
        << vez;
  }
  // The name keeps the blanks of its columns.
  EXPECT_EQ(b.consulta("SELECT CHAR_LENGTH(CADMED_NOME) FROM CADMED WHERE CADMED_NOME STARTING WITH 'ANA'").asInteger(),
            30);
  // A file that does not exist raises no exception and changes nothing.
  profissional::ImportaProfissionais(b.dm, b.pasta.arquivo("nao_existe.txt"));
  EXPECT_EQ(cadmed().size(), 2);
}

// Lines a megabyte long, far more of them than the import may hold: it keeps a block of
// the file and the columns it reads of each line.
TEST_F(Profissional, AHugeFileIsImportedWithFlatMemory) {
  // Every line repeats the same card and pair, so the whole file must come down to one row and one
  // pair, which also shows that duplicates are skipped.
  constexpr int kMegas = 96;
  const QByteArray linha =
      profissional::RegistroProfissional(kCns1, "JOSE", "225125", "1234560") + QByteArray(1024 * 1024, ' ') + "\r\n";
  ASSERT_TRUE(EscreveRepetido(b.pasta.arquivo("imp.txt"), {}, linha, kMegas, {}));
  // Resetting the peak first makes the difference taken after the import measure the import alone.
  ASSERT_TRUE(ZeraPicoMemoria());
  const qint64 antes = PicoMemoria();
  profissional::ImportaProfissionais(b.dm, b.pasta.arquivo("imp.txt"));
  EXPECT_LT(PicoMemoria() - antes, 24 * 1024 * 1024);
  EXPECT_EQ(cadmed(), QStringList{QString(kCns1) + "|JOSE"});
  EXPECT_EQ(pares(), QStringList{QString(kCns1) + "|225125|1234560"});
}

// The callback answers false on its first call and true on its second, so JOSE is stored before
// the stop and ANA is not.
TEST_F(Profissional, AStopRequestEndsTheImportAtTheNextLineKeepingTheLinesBefore) {
  const QByteArray arquivo = profissional::RegistroProfissional(kCns1, "JOSE", "225125", "1234560") + "\r\n" +
                             profissional::RegistroProfissional(kCns2, "ANA", "225125", "1234560") + "\r\n";
  b.pasta.escreve("imp.txt", arquivo);
  int perguntas = 0;
  EXPECT_THROW(profissional::ImportaProfissionais(b.dm, b.pasta.arquivo("imp.txt"), [&] { return ++perguntas > 1; }),
               Cancelado);
  EXPECT_EQ(perguntas, 2);
  EXPECT_EQ(cadmed(), QStringList{QString(kCns1) + "|JOSE"});
}

// A line the database refuses ends the import: the lines before it stay, and of its own
// writes (its pair went in before its name was refused) nothing is left for the next
// commit.
TEST_F(Profissional, AFailedLineEndsTheImportKeepingTheLinesBefore) {
  // The CHECK is added through the other connection and refuses the name X, which is on the second
  // line.
  b.executaFora("ALTER TABLE CADMED ADD CONSTRAINT SEM_X CHECK (CADMED_NOME <> 'X')");
  b.pasta.escreve("imp.txt", profissional::RegistroProfissional(kCns1, "JOSE", "225125", "1234560") + "\r\n" +
                                 profissional::RegistroProfissional(kCns2, "X", "225125", "1234560") + "\r\n" +
                                 profissional::RegistroProfissional(kCns3, "ANA", "225125", "1234560") + "\r\n");
  EXPECT_THROW(profissional::ImportaProfissionais(b.dm, b.pasta.arquivo("imp.txt")), fb::Error);
  // Committing after the failure keeps whatever the import left pending: kCns2's pair must not be
  // among it, and kCns3 is never reached.
  b.dm.commit();
  EXPECT_EQ(cadmed().join(QLatin1Char('/')).toStdString(), std::string(kCns1) + "|JOSE");
  EXPECT_EQ(pares().join(QLatin1Char('/')).toStdString(), std::string(kCns1) + "|225125|1234560");
}

TEST_F(Profissional, ExportThenImportRebuildsTheRegister) {
  profissional(kCns1, "JOSE");
  par(kCns1, "225125", "1234560");
  par(kCns1, "2231F6", "7654324");
  profissional(kCns2, "MARIA");
  par(kCns2, "223505", "2000008");
  const QString arquivo = b.pasta.arquivo("ExpProfissional.txt");
  profissional::ExportaProfissionais(b.dm, arquivo);
  // The pairs are read before the tables are emptied, so that they can be compared after the
  // import.
  const QStringList paresAntes = pares();
  b.dm.exec("DELETE FROM CADMED");
  b.dm.exec("DELETE FROM CADMED_CBO_CNES");
  b.dm.commit();
  profissional::ImportaProfissionais(b.dm, arquivo);
  EXPECT_EQ(pares(), paresAntes);
  // TRIM is used because the import stores the name padded to 30 columns.
  EXPECT_EQ(b.consultaFora("SELECT CADMED_CNS, TRIM(CADMED_NOME) FROM CADMED ORDER BY 1"),
            (QStringList{QString(kCns1) + "|JOSE", QString(kCns2) + "|MARIA"}));
}

TEST_F(Profissional, SavesOfTheEntryScreen) {
  // The same card entered twice with different pairs gets one CADMED row for each entry.
  profissional::IncluiProfissional(b.dm, kCns1, "JOSE", "225125", "1234560");
  profissional::IncluiProfissional(b.dm, kCns1, "JOSE", "223505", "7654324");
  EXPECT_EQ(cadmed(), (QStringList{QString(kCns1) + "|JOSE", QString(kCns1) + "|JOSE"}))
      << "a registered card gets a second row";
  // Editing one of two pairs changes that pair only, and the name of every row.
  profissional::AlteraProfissional(b.dm, kCns1, "JOSE S", "223505", "7654324", "2231F6", "2000008");
  EXPECT_EQ(cadmed(), (QStringList{QString(kCns1) + "|JOSE S", QString(kCns1) + "|JOSE S"}));
  EXPECT_EQ(pares(), (QStringList{QString(kCns1) + "|2231F6|2000008", QString(kCns1) + "|225125|1234560"}));
  // A professional without a pair gets the typed one.
  profissional(kCns2, "ANA");
  // An empty old CBO and CNES mean there is no pair to replace, so the typed pair is inserted.
  profissional::AlteraProfissional(b.dm, kCns2, "ANA", "", "", "225125", "1234560");
  EXPECT_TRUE(pares().contains(QString(kCns2) + "|225125|1234560"));
  EXPECT_EQ(profissional::NomeDoProfissional(b.dm, kCns2), std::optional<QByteArray>("ANA"));
  EXPECT_FALSE(profissional::NomeDoProfissional(b.dm, kCns3).has_value());

  // Deleting kCns1 removes both of its rows and its pairs, and leaves kCns2 as it was.
  profissional::ExcluiProfissional(b.dm, kCns1);
  EXPECT_EQ(cadmed(), (QStringList{QString(kCns2) + "|ANA"}));
  EXPECT_EQ(pares(), (QStringList{QString(kCns2) + "|225125|1234560"}));
}

TEST_F(Profissional, ListFilterByCardPrefixOrByAPartOfTheName) {
  profissional(kCns1, "JOSE DA SILVA");
  profissional(kCns2, "ANA SILVANA");
  profissional(kCns3, "PEDRO SOUZA");
  // Fills QryProfissional through DefineLista with the filter and text, and returns column 1 of
  // each row with its blanks trimmed.
  auto lista = [&](profissional::Filtro f, const QByteArray &t) {
    profissional::DefineLista(b.dm.QryProfissional, f, t);
    b.dm.QryProfissional.open();
    const RowSet rs = b.dm.QryProfissional.fetchAll();
    QStringList r;
    for (int i = 0; i < rs.rowCount(); ++i) r << QString::fromLatin1(texto::Trim(rs.value(i, 1).asText()));
    return r;
  };
  // The prefix 7012 leaves kCns3 out; JOSE comes before ANA here, which follows the order of the
  // card numbers.
  EXPECT_EQ(lista(profissional::Filtro::Codigo, "7012"), (QStringList{"JOSE DA SILVA", "ANA SILVANA"}));
  // With a part of the name, the rows come in name order, and SILVANA matches SILVA.
  EXPECT_EQ(lista(profissional::Filtro::Descricao, "SILVA"), (QStringList{"ANA SILVANA", "JOSE DA SILVA"}));
  // A text of blanks only filters nothing.
  EXPECT_EQ(lista(profissional::Filtro::Descricao, "  "), (QStringList{"JOSE DA SILVA", "ANA SILVANA", "PEDRO SOUZA"}));
  EXPECT_TRUE(lista(profissional::Filtro::Codigo, QByteArray(50, '9')).isEmpty()) << "a long text is no error";
}

TEST_F(Profissional, FieldChecks) {
  // The CBO check reads rows with CDN_TB '50', so 225125 is accepted and 999999 is not.
  b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('50', '225125', 'X')");
  b.dm.commit();
  const QString obrigatorio = "CNS Profissional Obrigatorio!", erroCns = "CNS Profissional com erro!";
  // An empty card, an all-zero card or one with a letter all get the required message;
  // 701200000000002 differs from kCns1 only in its last digit and gets the error.
  EXPECT_EQ(profissional::ConfereCns(""), obrigatorio);
  EXPECT_EQ(profissional::ConfereCns("000000000000000"), obrigatorio);
  EXPECT_EQ(profissional::ConfereCns("70120000000000X"), obrigatorio);
  EXPECT_EQ(profissional::ConfereCns("701200000000002"), erroCns);
  EXPECT_FALSE(profissional::ConfereCns(kCns1).has_value());
  EXPECT_EQ(profissional::ConfereCbo(b.dm, " "), QString("CBO Profissional Obrigatorio!"));
  EXPECT_EQ(profissional::ConfereCbo(b.dm, "999999"), QString("CBO Profissional com erro!"));
  EXPECT_FALSE(profissional::ConfereCbo(b.dm, "225125").has_value());
  const QString invalido = QString::fromUtf8("Numero inválido!");
  // Empty, zero, letters, a seven-digit number that fails the check and eight digits all give the
  // same message.
  for (const char *cnes : {"", "0", "ABC", "1234561", "12345600"})
    EXPECT_EQ(profissional::ConfereCnes(cnes), invalido) << cnes;
  EXPECT_FALSE(profissional::ConfereCnes("1234560").has_value());
  EXPECT_FALSE(profissional::ConfereCnes("123455").has_value()) << "zero-padded to 7 for the check";
}

}  // namespace
