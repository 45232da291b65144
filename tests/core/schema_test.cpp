// The schema of the current version, read back from the system tables of a database
// that CriaBanco made and the upgrade chain brought forward.

#include <QDir>
#include <gtest/gtest.h>

#include "core/db/atualiza_banco.h"
#include "tests/core/esquema.h"
#include "tests/support/fixtures.h"

namespace {

qint64 valorGerador(BancoTeste &b) {
  return b.consulta("SELECT GEN_ID(GEN_ID_CADCNS, 0) FROM RDB$DATABASE").asInteger();
}

}  // namespace

TEST(Esquema, NewDatabaseAfterTheChainHasTheCurrentSchemaExactly) {
  BancoAtualizado b;
  EXPECT_EQ(b.marcador.texto(), QByteArray("0121"));
  EXPECT_EQ(MarcadorDoBanco(b.dm), QByteArray("0121"));
  ComparaEsquema(LeEsquema(b.dm), EsquemaEsperado());
  EXPECT_EQ(LeGeradores(b.dm), "GEN_ID_CADCNS");
  EXPECT_EQ(valorGerador(b), 0);  // an empty register: the first patient gets 1
  // The drop of the trimming functions fails on a new database, so none is declared.
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").asInteger(), 0);
  // The starting rows survive the chain.
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM APLICAC").asInteger(), 21);
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM SYSUAF").asInteger(), 1);
  EXPECT_EQ(b.consulta("SELECT COUNT(*) FROM S_CTR").asInteger(), 1);
}

TEST(Esquema, SecondRunOfTheChainChangesNothing) {
  BancoAtualizado b;
  b.dm.exec("INSERT INTO CADCNS (CNS, NOME, ID_CADCNS) VALUES ('700000000000001', 'ANA', 7)");
  b.dm.commit();
  const Esquema antes = LeEsquema(b.dm);
  MarcadorEmMemoria m(MarcadorDoBanco(b.dm));
  EXPECT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_TRUE(b.mensagens.pedidos().empty());
  EXPECT_EQ(m.texto(), QByteArray("0121"));
  EXPECT_EQ(LeEsquema(b.dm), antes);
  // The generator follows the highest stored id and is never moved back.
  EXPECT_EQ(valorGerador(b), 7);
  b.dm.exec("DELETE FROM CADCNS");
  b.dm.commit();
  EXPECT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_EQ(valorGerador(b), 7);
  // Ids handed out past the highest stored one stay handed out.
  b.executaFora("SET GENERATOR GEN_ID_CADCNS TO 20");
  EXPECT_TRUE(AtualizaVersaoBanco(b.dm, m));
  EXPECT_EQ(valorGerador(b), 20);
}

TEST(Esquema, ChainThroughTheServerRoute) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  const QString dir = BancoNoServidorTeste(pasta);
  {
    MensagensGravadas msgs;
    TRUX_Data_Module dm;
    dm.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(dm.ConectaBanco()) << dm.ultimoErro().toStdString();
    dm.CriaBanco();
    MarcadorEmMemoria m(MarcadorDoBanco(dm));
    EXPECT_TRUE(AtualizaVersaoBanco(dm, m));
    EXPECT_EQ(m.texto(), QByteArray("0121"));
    ComparaEsquema(LeEsquema(dm), EsquemaEsperado());
    EXPECT_TRUE(dm.DesconectaBanco());
  }
  QDir(dir).removeRecursively();
}
