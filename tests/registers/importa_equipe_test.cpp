// The health-team import: the archive read with libzip (entries made by the test), the
// fixed columns of the team file, and the table filled one committed row per team.

#include "registers/importa_equipe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "core/base/divisor_linhas.h"
#include "core/base/mensagem.h"
#include "tests/registers/importa_equipe_zip.h"
#include "tests/support/fixtures.h"

namespace {

// Tests the health-team import from archive to table. ExtraiArquivoEquipes pulls the team entry
// out of an archive that the test builds, and writes it beside that archive. ContaLinhasEquipes
// counts the lines of the extracted file, and EsvaziaEquipes clears S_EQESF. ImportaEquipes then
// walks a LeitorLinhas over the file, reporting each line number to a callback that may throw
// Cancelado. Le returns an empty array when the file does not open, so a missing file fails the
// comparison instead of throwing.
QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Five lines: the header, two full teams, a line of blanks, and a short line whose 21 characters
// split as 355040, 7654324 and 00000001. That is the first row expected below, since rows are
// ordered by ESF_SEQ.
const QByteArray kTexto =
    "201402 CABECALHO\r\n" + LinhaEquipe("355030", "1234560", "123", "1", "EQUIPE UM", "01", "20140101", "", "0001") +
    "\r\n" + LinhaEquipe("355030", "1234560", "00000124", "0002", "EQUIPE DOIS", "02", "", "", "") + "\r\n   \r\n" +
    "355040765432400000001" + "\r\n";

// Fields are cut by fixed columns and trimmed, then the sequence is zero-filled to 8 digits and
// the area to 4: "  123" becomes "00000123" and "1" becomes "0001".
TEST(LinhaEquipe, CutsTrimsAndZeroFills) {
  const equipe::Equipe e = equipe::LeLinhaEquipe(
      LinhaEquipe(" 35503", "1234560", "  123", "1", " NOME  ", "1", "20140101", "20141231", "0000012345"));
  EXPECT_EQ(e.ibge, "35503");
  EXPECT_EQ(e.cnes, "1234560");
  EXPECT_EQ(e.seq, "00000123");
  EXPECT_EQ(e.area, "0001");
  EXPECT_EQ(e.nome, "NOME");
  EXPECT_EQ(e.tipo, "1");
  EXPECT_EQ(e.inicio, "20140101");
  EXPECT_EQ(e.fim, "20141231");
  EXPECT_EQ(e.ine, "0000012345");
  // Only the IBGE code and CNES are present, so the missing sequence and area still come out
  // zero-filled while the name and INE stay empty.
  const equipe::Equipe curta = equipe::LeLinhaEquipe("3550401234560");
  EXPECT_EQ(curta.cnes, "1234560");
  EXPECT_EQ(curta.seq, "00000000") << "an empty sequence is zero-filled as well";
  EXPECT_EQ(curta.area, "0000");
  EXPECT_TRUE(curta.nome.isEmpty());
  EXPECT_TRUE(curta.ine.isEmpty());
  EXPECT_EQ(equipe::CompetenciaDoCabecalho("201402XYZ"), "201402");
  // The tab and the 0x01 byte in the name each become one blank, and the leading tab of the INE is
  // trimmed away.
  const equipe::Equipe tab = equipe::LeLinhaEquipe(
      LinhaEquipe("355030", "1234560", "1", "1", QByteArray("EQUIPE\tDA\x01VILA"), "01", "", "", "\t1"));
  EXPECT_EQ(tab.nome, "EQUIPE DA VILA") << "a control byte parts the words as a blank";
  EXPECT_EQ(tab.ine, "1");
}

// Every zip call writes the same archive name in the test folder, replacing the previous one;
// extraido is the path where extraction is expected, beside that archive.
class ImportaEquipe : public ::testing::Test {
 protected:
  QString zip(const std::vector<std::pair<QByteArray, QByteArray>> &entradas) {
    const QString caminho = b.pasta.arquivo("EQUIPESESFBRASIL201402.zip");
    EXPECT_TRUE(GravaZip(caminho, entradas));
    return caminho;
  }
  QString extraido() const { return b.pasta.arquivo("EQUIPESESFBRASIL.txt"); }
  BancoAtualizado b;
};

TEST_F(ImportaEquipe, ExtractsTheEntryBesideTheArchiveAndLoadsOneRowPerTeam) {
  // A stale file is already there, so the check below shows that extraction overwrites it.
  b.pasta.escreve("EQUIPESESFBRASIL.txt", "velho");
  const QString arquivo = equipe::ExtraiArquivoEquipes(zip({{"LEIA.txt", "x"}, {"EQUIPESESFBRASIL.txt", kTexto}}));
  EXPECT_EQ(arquivo, extraido());
  EXPECT_EQ(Le(arquivo), kTexto);

  // A committed row of competence 201401; none of the expected rows carries it, which shows
  // EsvaziaEquipes cleared it.
  b.insere("S_EQESF", {{"ESF_CMP", "201401"}, {"ESF_IBGE", "1"}, {"ESF_CNES", "1"}, {"ESF_SEQ", "1"}});
  b.dm.commit();
  EXPECT_EQ(equipe::ContaLinhasEquipes(arquivo), 5) << "header, three teams and a blank line";
  equipe::EsvaziaEquipes(b.dm);
  std::vector<int> andamento;
  LeitorLinhas linhas(arquivo, equipe::kTamanhoLinhaEquipe);
  // The callback receives every line number, including the header's and the blank line's.
  equipe::ImportaEquipes(b.dm, linhas, [&](int n) { andamento.push_back(n); });
  EXPECT_EQ(andamento, (std::vector<int>{1, 2, 3, 4, 5})) << "the header's first, before any row";
  // Every row takes its competence 201402 from the header, and empty fields come back as empty
  // columns.
  EXPECT_EQ(b.consultaFora("SELECT ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
                           "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE FROM S_EQESF ORDER BY ESF_SEQ"),
            (QStringList{"201402|355040|7654324|00000001|0000|||||",
                         "201402|355030|1234560|00000123|0001|EQUIPE UM|01|20140101||0001",
                         "201402|355030|1234560|00000124|0002|EQUIPE DOIS|02|||"}));
}

TEST_F(ImportaEquipe, MatchesTheEntryByItsBaseNameAndNeverLeavesTheFolder) {
  // A parent path, a subfolder with a different letter case and an absolute path each land only at
  // extraido; nothing is written above the folder and no subfolder is created.
  for (const QByteArray &nome : {QByteArray("../EQUIPESESFBRASIL.txt"), QByteArray("pasta/sub/equipesesfbrasil.TXT"),
                                 QByteArray("/tmp/EQUIPESESFBRASIL.txt")}) {
    const QString arquivo = equipe::ExtraiArquivoEquipes(zip({{nome, "201402\r\n"}}));
    EXPECT_EQ(arquivo, extraido()) << nome.constData();
    EXPECT_EQ(Le(arquivo), "201402\r\n");
    EXPECT_FALSE(QFile::exists(QDir(b.pasta.path()).filePath("../EQUIPESESFBRASIL.txt")));
    EXPECT_FALSE(QDir(b.pasta.path()).exists("pasta"));
  }
}

TEST_F(ImportaEquipe, TheExactlyNamedEntryWinsOverAnEarlierBaseNameMatch) {
  const QString arquivo = equipe::ExtraiArquivoEquipes(zip({{"old/EQUIPESESFBRASIL.txt", "de outro mes"},
                                                            {"x/equipesesfbrasil.TXT", "x"},
                                                            {"EQUIPESESFBRASIL.txt", kTexto}}));
  EXPECT_EQ(Le(arquivo), kTexto);
  // Without it, the first match by base name.
  equipe::ExtraiArquivoEquipes(zip({{"a/equipesesfbrasil.txt", "primeiro"}, {"b/EQUIPESESFBRASIL.TXT", "segundo"}}));
  EXPECT_EQ(Le(arquivo), "primeiro");
}

// The stated size is only the archive's word: an entry whose header states less than it
// holds is counted as it is read and refused at the limit as well.
TEST_F(ImportaEquipe, AnEntryLargerThan256MBIsAnExtractionError) {
  const QString grande = b.pasta.arquivo("grande.zip");
  for (const bool declaraMenos : {false, true}) {
    SCOPED_TRACE(declaraMenos ? "the header states 1000 bytes" : "the header states the entry's size");
    // One byte over the limit, all of it the same byte, so the archive stays under 1 MB as checked
    // below.
    ASSERT_TRUE(GravaZipRepetido(grande, "EQUIPESESFBRASIL.txt", equipe::kTamanhoMaximoArquivoEquipes + 1, '\n'));
    if (declaraMenos) {
      // Rewrites the stated size to 1000, so the limit must be enforced on the bytes actually
      // read.
      ASSERT_TRUE(DeclaraTamanho(grande, 1000));
    }
    EXPECT_LT(QFileInfo(grande).size(), 1024 * 1024);
    b.pasta.escreve("EQUIPESESFBRASIL.txt", "de outro mes");
    try {
      equipe::ExtraiArquivoEquipes(grande);
      ADD_FAILURE() << "no error";
    } catch (const equipe::ErroExtracao &e) {
      EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("mais de 256 MB")), -1) << e.what();
    }
    // Even the stale file written before the attempt is gone.
    EXPECT_FALSE(QFile::exists(extraido()));
  }
  // Exactly the limit is taken.
  ASSERT_TRUE(GravaZipRepetido(grande, "EQUIPESESFBRASIL.txt", equipe::kTamanhoMaximoArquivoEquipes, ' '));
  EXPECT_EQ(QFileInfo(equipe::ExtraiArquivoEquipes(grande)).size(), equipe::kTamanhoMaximoArquivoEquipes);
}

TEST_F(ImportaEquipe, AnArchiveWithoutTheEntryLeavesNoStaleFile) {
  b.pasta.escreve("EQUIPESESFBRASIL.txt", "de outro mes");
  // With no matching entry, the stale file is removed, not left behind as if current.
  EXPECT_THROW(equipe::ExtraiArquivoEquipes(zip({{"OUTRO.txt", "x"}})), equipe::ErroExtracao);
  EXPECT_FALSE(QFile::exists(extraido()));
}

TEST_F(ImportaEquipe, ADamagedArchiveIsAnErrorOfItsOwn) {
  b.pasta.escreve("ruim.zip", "isto nao e um zip");
  // An archive that does not open must reach the runtime_error handler without being caught as
  // ErroExtracao.
  try {
    equipe::ExtraiArquivoEquipes(b.pasta.arquivo("ruim.zip"));
    FAIL() << "no error";
  } catch (const equipe::ErroExtracao &) {
    FAIL() << "an archive that does not open is not an extraction error";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QString::fromUtf8("Não foi possível abrir o arquivo %1: não é um arquivo compactado (zip)")
                  .arg(b.pasta.arquivo("ruim.zip")));
  }
  try {
    equipe::ExtraiArquivoEquipes(b.pasta.arquivo("falta.zip"));
    FAIL() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral(": o arquivo não existe"))) << e.what();
  }

  // Damaged contents: the stored entry's bytes changed after the archive was written.
  const QByteArray dados(4000, 'A');
  const QString caminho = zip({{"EQUIPESESFBRASIL.txt", dados}});
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray tudo = f.readAll();
  // The first occurrence of the name is in the entry's header, and 20 is the name's length; the
  // XOR below changes ten bytes starting two past its end.
  const qsizetype inicio = tudo.indexOf("EQUIPESESFBRASIL.txt") + 20;
  for (qsizetype i = inicio + 2; i < inicio + 12 && i < tudo.size(); ++i) tudo[i] = static_cast<char>(tudo[i] ^ 0x55);
  f.seek(0);
  f.write(tudo);
  f.close();
  EXPECT_THROW(equipe::ExtraiArquivoEquipes(caminho), equipe::ErroExtracao);
  EXPECT_FALSE(QFile::exists(extraido()));
}

// A stop at the header's step (one that came before the loading) stores no team.
TEST_F(ImportaEquipe, AStoppedRunKeepsTheRowsCommittedBeforeIt) {
  b.pasta.escreve("EQUIPESESFBRASIL.txt", kTexto);
  const struct {
    int paraEm;
    QStringList equipes;
  } casos[] = {{1, {}}, {3, {"00000123", "00000124"}}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.paraEm);
    b.dm.exec("DELETE FROM S_EQESF");
    b.dm.commit();
    LeitorLinhas linhas(extraido(), equipe::kTamanhoLinhaEquipe);
    EXPECT_THROW(equipe::ImportaEquipes(b.dm, linhas,
                                        [&](int n) {
                                          if (n == c.paraEm) throw Cancelado();
                                        }),
                 Cancelado);
    EXPECT_EQ(b.consultaFora("SELECT ESF_SEQ FROM S_EQESF ORDER BY ESF_SEQ"), c.equipes);
    // A stop leaves no transaction open.
    EXPECT_FALSE(b.dm.inTransaction());
  }
}

// The extraction and the count ask their stop test as they go, once its interval has
// passed: a stop ends them with Cancelado, the extraction leaving no file.
TEST_F(ImportaEquipe, AStopEndsTheExtractionAndTheCount) {
  const QString arquivo = zip({{"EQUIPESESFBRASIL.txt", kTexto}});
  b.pasta.escreve("EQUIPESESFBRASIL.txt", "de outro mes");
  int perguntas = 0;
  // Answers yes to every question and counts them.
  const TestaParada parar = [&] { return ++perguntas > 0; };
  // Lets the interval pass, so the extraction's first check asks, and the stop comes then.
  QThread::msleep(kIntervaloEventosMs + 20);
  EXPECT_THROW(equipe::ExtraiArquivoEquipes(arquivo, parar), Cancelado);
  EXPECT_EQ(perguntas, 1);
  EXPECT_FALSE(QFile::exists(extraido()));

  b.pasta.escreve("EQUIPESESFBRASIL.txt", kTexto);
  QThread::msleep(kIntervaloEventosMs + 20);
  EXPECT_THROW(equipe::ContaLinhasEquipes(extraido(), parar), Cancelado);
  // The count asks exactly once more before it ends.
  EXPECT_EQ(perguntas, 2);
}

}  // namespace
