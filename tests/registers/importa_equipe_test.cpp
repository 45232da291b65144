// The health-team import: the archive read with libzip (entries made by the test), the
// fixed columns of the team file, and the table filled one committed row per team.

#include "registers/importa_equipe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/base/divisor_linhas.h"
#include "core/base/mensagem.h"
#include "tests/registers/importa_equipe_zip.h"
#include "tests/support/fixtures.h"

namespace {

QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

const QByteArray kTexto =
    "201402 CABECALHO\r\n" + LinhaEquipe("355030", "1234560", "123", "1", "EQUIPE UM", "01", "20140101", "", "0001") +
    "\r\n" + LinhaEquipe("355030", "1234560", "00000124", "0002", "EQUIPE DOIS", "02", "", "", "") + "\r\n   \r\n" +
    "355040765432400000001" + "\r\n";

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
  const equipe::Equipe curta = equipe::LeLinhaEquipe("3550401234560");
  EXPECT_EQ(curta.cnes, "1234560");
  EXPECT_EQ(curta.seq, "00000000") << "an empty sequence is zero-filled as well";
  EXPECT_EQ(curta.area, "0000");
  EXPECT_TRUE(curta.nome.isEmpty());
  EXPECT_TRUE(curta.ine.isEmpty());
  EXPECT_EQ(equipe::CompetenciaDoCabecalho("201402XYZ"), "201402");
}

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
  b.pasta.escreve("EQUIPESESFBRASIL.txt", "velho");
  const QString arquivo = equipe::ExtraiArquivoEquipes(zip({{"LEIA.txt", "x"}, {"EQUIPESESFBRASIL.txt", kTexto}}));
  EXPECT_EQ(arquivo, extraido());
  EXPECT_EQ(Le(arquivo), kTexto);

  b.insere("S_EQESF", {{"ESF_CMP", "201401"}, {"ESF_IBGE", "1"}, {"ESF_CNES", "1"}, {"ESF_SEQ", "1"}});
  b.dm.commit();
  const QList<QByteArray> linhas = texto::LeLinhasArquivo(arquivo);
  EXPECT_EQ(linhas.size(), 5) << "header, three teams and a blank line";
  equipe::EsvaziaEquipes(b.dm);
  std::vector<int> andamento;
  equipe::ImportaEquipes(b.dm, linhas, [&](int n) { andamento.push_back(n); });
  EXPECT_EQ(andamento, (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(b.consultaFora("SELECT ESF_CMP, ESF_IBGE, ESF_CNES, ESF_SEQ, ESF_AREA, ESF_NOME, ESF_TIPO, "
                           "ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_INE FROM S_EQESF ORDER BY ESF_SEQ"),
            (QStringList{"201402|355040|7654324|00000001|0000|||||",
                         "201402|355030|1234560|00000123|0001|EQUIPE UM|01|20140101||0001",
                         "201402|355030|1234560|00000124|0002|EQUIPE DOIS|02|||"}));
}

TEST_F(ImportaEquipe, MatchesTheEntryByItsBaseNameAndNeverLeavesTheFolder) {
  for (const QByteArray &nome : {QByteArray("../EQUIPESESFBRASIL.txt"), QByteArray("pasta/sub/equipesesfbrasil.TXT"),
                                 QByteArray("/tmp/EQUIPESESFBRASIL.txt")}) {
    const QString arquivo = equipe::ExtraiArquivoEquipes(zip({{nome, "201402\r\n"}}));
    EXPECT_EQ(arquivo, extraido()) << nome.constData();
    EXPECT_EQ(Le(arquivo), "201402\r\n");
    EXPECT_FALSE(QFile::exists(QDir(b.pasta.path()).filePath("../EQUIPESESFBRASIL.txt")));
    EXPECT_FALSE(QDir(b.pasta.path()).exists("pasta"));
  }
}

TEST_F(ImportaEquipe, AnArchiveWithoutTheEntryLeavesNoStaleFile) {
  b.pasta.escreve("EQUIPESESFBRASIL.txt", "de outro mes");
  EXPECT_THROW(equipe::ExtraiArquivoEquipes(zip({{"OUTRO.txt", "x"}})), equipe::ErroExtracao);
  EXPECT_FALSE(QFile::exists(extraido()));
}

TEST_F(ImportaEquipe, ADamagedArchiveIsAnErrorOfItsOwn) {
  b.pasta.escreve("ruim.zip", "isto nao e um zip");
  try {
    equipe::ExtraiArquivoEquipes(b.pasta.arquivo("ruim.zip"));
    FAIL() << "no error";
  } catch (const equipe::ErroExtracao &) {
    FAIL() << "an archive that does not open is not an extraction error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(QString::fromStdString(e.what()).indexOf(QStringLiteral("ruim.zip")), -1);
  }
  EXPECT_ANY_THROW(equipe::ExtraiArquivoEquipes(b.pasta.arquivo("falta.zip")));

  // Damaged contents: the stored entry's bytes changed after the archive was written.
  const QByteArray dados(4000, 'A');
  const QString caminho = zip({{"EQUIPESESFBRASIL.txt", dados}});
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray tudo = f.readAll();
  const qsizetype inicio = tudo.indexOf("EQUIPESESFBRASIL.txt") + 20;
  for (qsizetype i = inicio + 2; i < inicio + 12 && i < tudo.size(); ++i) tudo[i] = static_cast<char>(tudo[i] ^ 0x55);
  f.seek(0);
  f.write(tudo);
  f.close();
  EXPECT_THROW(equipe::ExtraiArquivoEquipes(caminho), equipe::ErroExtracao);
  EXPECT_FALSE(QFile::exists(extraido()));
}

TEST_F(ImportaEquipe, AStoppedRunKeepsTheRowsCommittedBeforeIt) {
  const QList<QByteArray> linhas = texto::DivideLinhas(kTexto);
  EXPECT_THROW(equipe::ImportaEquipes(b.dm, linhas,
                                      [](int n) {
                                        if (n == 3) throw Cancelado();
                                      }),
               Cancelado);
  EXPECT_EQ(b.consultaFora("SELECT ESF_SEQ FROM S_EQESF ORDER BY ESF_SEQ"), (QStringList{"00000123", "00000124"}));
  EXPECT_FALSE(b.dm.inTransaction());
}

}  // namespace
