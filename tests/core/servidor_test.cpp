// The server route: "localhost:" + folder through the Firebird server that the test
// script starts, and the services login with the administrator account of ZOKMAG.cfg.

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/db/data_module.h"
#include "tests/support/fixtures.h"

TEST(Servidor, LocalhostRouteOpensTheDatabaseThroughTheServer) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  const QString dir = BancoNoServidorTeste(pasta);
  MensagensGravadas msgs;
  TRUX_Data_Module dm;
  // The mixed-case host and the trailing slash are normalised: the name comes out as lowercase
  // localhost, the folder and ZOKMAG.GDB.
  dm.ApontaBanco("LocalHost:" + dir + "/");
  EXPECT_EQ(dm.databaseName(), QFile::encodeName("localhost:" + dir + "/ZOKMAG.GDB"));
  ASSERT_TRUE(dm.ConectaBanco()) << dm.ultimoErro().toStdString();
  dm.CriaBanco();
  dm.RUX_IBQuery.setSql(
      "SELECT CTR_TAB, MON$REMOTE_PROTOCOL FROM S_CTR, MON$ATTACHMENTS "
      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  dm.RUX_IBQuery.open();
  // CriaBanco alone leaves the control row's marker at 0103, with no upgrade run.
  EXPECT_EQ(dm.RUX_IBQuery.text("CTR_TAB"), QByteArray("0103"));
  EXPECT_FALSE(dm.RUX_IBQuery.field("MON$REMOTE_PROTOCOL").isNull());  // a remote attachment
  dm.RUX_IBQuery.close();
  EXPECT_TRUE(dm.DesconectaBanco());
  QDir(dir).removeRecursively();
}

TEST(Servidor, WrongPasswordIsRefusedByTheServer) {
  ZOK_REQUIRE_SERVER();
  PastaTeste pasta;
  // The configuration with the wrong password is written before the data module reads it.
  pasta.escreve("ZOKMAG.cfg", "[BANCO]\nSENHA=errada\n");
  const QString dir = NovaPastaServidorTeste();
  pasta.copiaModelo(dir);
  TRUX_Data_Module dm;
  dm.ApontaBanco("localhost:" + dir);
  // The server refuses the attachment, and ultimoErro keeps its message.
  EXPECT_FALSE(dm.ConectaBanco());
  EXPECT_FALSE(dm.ultimoErro().isEmpty());
  QDir(dir).removeRecursively();
}

TEST(Servidor, ServicesLoginWithTheAdministratorAccount) {
  ZOK_REQUIRE_SERVER();
  fb::Service svc = fb::Service::attach("localhost:service_mgr", "SYSDBA", SenhaServidorTeste());
  EXPECT_TRUE(svc.serverVersion().contains("Firebird"));
  svc.detach();
  // A wrong services password throws fb::Error at attach.
  EXPECT_THROW(fb::Service::attach("localhost:service_mgr", "SYSDBA", "errada"), fb::Error);
}
