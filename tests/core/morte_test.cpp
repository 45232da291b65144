// Kill tests of the backup, the restore and the maintenance run: the work runs in a
// child process (this test program run again in a child role) that is killed with
// SIGKILL while the service writes; the files and the database are checked afterwards.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/base/pasta_programa.h"
#include "core/db/backup_restore.h"
#include "core/db/data_module.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"
#include "tests/support/linhas_uid.h"

namespace {

using linhas_uid::insereLinha;
using linhas_uid::linhas;

QByteArray conteudo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The rows a backup file holds, restored into a scratch database of `pasta`.
QStringList linhasDoBackup(const QString &backup, const QString &pasta) {
  const QByteArray alvo = QFile::encodeName(QDir(pasta).filePath("conferencia.gdb"));
  {
    ServicoBanco svc(RotaDoBanco(alvo));
    svc.Restore(QFile::encodeName(backup), alvo, {});
    svc.Desativa();
  }
  TRUX_Data_Module dm;
  dm.setDatabaseName(alvo);
  if (!dm.ConectaBanco()) return {QStringLiteral("não abre")};
  const QStringList l = linhas(dm);
  dm.DesconectaBanco();
  QFile::remove(QFile::decodeName(alvo));
  return l;
}

// The child's side: the program folder and database the parent prepared, and an output
// handler that stops the child at its n-th line (0: never).
struct Filho {
  Filho() {
    DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
    dm.setDatabaseName(QFile::encodeName(ParametroFilho("ZOK_BANCO")));
    parada = ParametroFilho("ZOK_PARA_NA_LINHA").toInt();
  }
  SaidaServico saida() {
    return [this](const QString &) {
      if (++n == parada) AvisaEAguarda("parado");
    };
  }
  TRUX_Data_Module dm;
  int parada = 0;
  int n = 0;
};

const RegistroFilho kBackup("backup", [] {
  Filho f;
  ServicoBanco svc(RotaDoBanco(f.dm.databaseName()));
  svc.Backup(f.dm.databaseName(), QFile::encodeName(ParametroFilho("ZOK_ARQUIVO")), f.saida());
  return 0;
});

const RegistroFilho kRestore("restore", [] {
  Filho f;
  if (!f.dm.ConectaBanco()) return 3;
  ServicoBanco svc(RotaDoBanco(f.dm.databaseName()));
  RestauraBanco(f.dm, svc, ParametroFilho("ZOK_ARQUIVO"), f.saida());
  f.dm.DesconectaBanco();
  return 0;
});

// The replace restore the remote route runs, straight over the database.
const RegistroFilho kRestoreSobre("restore-sobre", [] {
  Filho f;
  ServicoBanco svc(RotaDoBanco(f.dm.databaseName()));
  svc.Restore(QFile::encodeName(ParametroFilho("ZOK_ARQUIVO")), f.dm.databaseName(), f.saida());
  return 0;
});

const RegistroFilho kManutencao("manutencao", [] {
  Filho f;
  if (!f.dm.ConectaBanco()) return 3;
  const ResultadoManutencao r = ExecutaManutencao(f.dm, QDate(2026, 12, 15), f.saida());
  f.dm.DesconectaBanco();
  return r == ResultadoManutencao::Concluida ? 0 : 4;
});

// A database with rows A and B and a backup of it holding only A.
struct Cena {
  Cena() {
    insereLinha(b.dm, "A");
    backup = b.pasta.arquivo("anterior.GDK");
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    svc.Backup(b.dm.databaseName(), QFile::encodeName(backup), {});
    svc.Desativa();
    insereLinha(b.dm, "B");
    // The embedded engine holds the file for one process at a time.
    EXPECT_TRUE(b.dm.DesconectaBanco());
  }
  std::map<QString, QString> parametros(int linha, const QString &arquivo) const {
    return {{"ZOK_PASTA", b.pasta.path()},
            {"ZOK_BANCO", QFile::decodeName(b.dm.databaseName())},
            {"ZOK_ARQUIVO", arquivo},
            {"ZOK_PARA_NA_LINHA", QString::number(linha)}};
  }
  // The database opens online and holds `esperado`.
  void confereBanco(const QStringList &esperado, const char *quando) {
    ASSERT_TRUE(b.dm.ConectaBanco()) << quando << ": " << b.dm.ultimoErro().toStdString();
    EXPECT_EQ(linhas(b.dm), esperado) << quando;
    EXPECT_TRUE(b.dm.DesconectaBanco());
  }
  BancoTeste b;
  QString backup;
};

}  // namespace

TEST(Morte, BackupKilledKeepsTheEarlierBackupWhole) {
  Cena c;
  const QByteArray antes = conteudo(c.backup);
  for (int linha : {1, 20, 60}) {
    ProcessoFilho filho("backup", c.parametros(linha, c.backup));
    ASSERT_TRUE(filho.espera("parado")) << filho.saida().constData();
    filho.mata();
    EXPECT_EQ(conteudo(c.backup), antes) << "line " << linha;
  }
  EXPECT_EQ(linhasDoBackup(c.backup, c.b.pasta.path()), QStringList({"A"}));

  // Run to its end, the backup takes the name, readable by the operator only.
  ProcessoFilho inteiro("backup", c.parametros(0, c.backup));
  EXPECT_EQ(inteiro.terminou(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(c.backup).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(linhasDoBackup(c.backup, c.b.pasta.path()), QStringList({"A", "B"}));
}

TEST(Morte, RestoreKilledAtAnyMomentLeavesAWholeDatabase) {
  Cena c;
  // Stopped while the service writes, then at moments spread over the whole run.
  for (int linha : {1, 40}) {
    ProcessoFilho filho("restore", c.parametros(linha, c.backup));
    ASSERT_TRUE(filho.espera("parado")) << filho.saida().constData();
    filho.mata();
    c.confereBanco({"A", "B"}, "stopped while restoring");
  }
  bool novo = false;
  for (int ms : {30, 80, 150, 250, 400, 700}) {
    ProcessoFilho filho("restore", c.parametros(0, c.backup));
    filho.mataApos(ms);
    ASSERT_TRUE(c.b.dm.ConectaBanco()) << ms << " ms: " << c.b.dm.ultimoErro().toStdString();
    const QStringList l = linhas(c.b.dm);
    EXPECT_TRUE(l == QStringList({"A", "B"}) || l == QStringList({"A"})) << ms << " ms: " << l.join(',').toStdString();
    if (l == QStringList({"A"})) {
      novo = true;
      insereLinha(c.b.dm, "B");
    }
    EXPECT_TRUE(c.b.dm.DesconectaBanco());
  }
  ProcessoFilho inteiro("restore", c.parametros(0, c.backup));
  EXPECT_EQ(inteiro.terminou(), 0);
  c.confereBanco({"A"}, "run to its end");
  (void)novo;
}

TEST(Morte, HalfRestoredDatabaseIsReportedNotOpened) {
  // The replace restore of the remote route, killed while it writes over the database.
  Cena c;
  ProcessoFilho filho("restore-sobre", c.parametros(40, c.backup));
  ASSERT_TRUE(filho.espera("parado")) << filho.saida().constData();
  filho.mata();
  EXPECT_FALSE(c.b.dm.ConectaBanco());
  EXPECT_TRUE(c.b.dm.bancoIncompleto());
  EXPECT_FALSE(c.b.dm.connected());
  EXPECT_TRUE(
      c.b.dm.ultimoErro().contains(QString::fromUtf8("uma restauração ou manutenção do banco foi interrompida")))
      << c.b.dm.ultimoErro().toStdString();
}

TEST(Morte, MaintenanceKilledLeavesAWholeDatabaseAndCanRunAgain) {
  Cena c;
  const ArquivosManutencao arq = ArquivosDaManutencao(RotaDoBanco(c.b.dm.databaseName()).caminho, QDate(2026, 12, 15));
  for (int linha : {1, 30, 200, 260}) {
    ProcessoFilho filho("manutencao", c.parametros(linha, {}));
    if (!filho.espera("parado")) {
      // Fewer lines than that: the run ended by itself.
      EXPECT_EQ(filho.terminou(), 0) << filho.saida().constData();
    } else {
      filho.mata();
    }
    c.confereBanco({"A", "B"}, "after the kill");
    // A kill after the kept copy was made leaves a finished day.
    if (QFileInfo::exists(arq.copia)) break;
  }
  for (int ms : {50, 200, 400, 800}) {
    if (QFileInfo::exists(arq.copia)) break;
    ProcessoFilho filho("manutencao", c.parametros(0, {}));
    filho.mataApos(ms);
    c.confereBanco({"A", "B"}, "after a timed kill");
  }
  // Run again from the program, the day's maintenance completes (or was complete).
  ASSERT_TRUE(c.b.dm.ConectaBanco());
  const ResultadoManutencao r = ExecutaManutencao(c.b.dm, QDate(2026, 12, 15), {});
  EXPECT_TRUE(r == ResultadoManutencao::Concluida || r == ResultadoManutencao::JaRealizada);
  EXPECT_TRUE(c.b.dm.connected());
  EXPECT_EQ(linhas(c.b.dm), QStringList({"A", "B"}));
  EXPECT_TRUE(QFileInfo::exists(arq.copia));
}

TEST(Manutencao, InterruptedAfterTheRenameIsReportedAndRecoverable) {
  // What an interrupted run of the rename-aside kind leaves: no ZOKMAG.GDB, today's
  // kept copy whole.
  Cena c;
  const QDate hoje(2026, 12, 15);
  const RotaServico rota = RotaDoBanco(c.b.dm.databaseName());
  const ArquivosManutencao arq = ArquivosDaManutencao(rota.caminho, hoje);
  ASSERT_TRUE(QFile::rename(QFile::decodeName(rota.caminho), arq.copia));
  EXPECT_FALSE(c.b.dm.ConectaBanco());
  EXPECT_TRUE(c.b.dm.bancoIncompleto());
  EXPECT_TRUE(c.b.dm.ultimoErro().contains(arq.copia)) << c.b.dm.ultimoErro().toStdString();

  EXPECT_EQ(ExecutaManutencao(c.b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_TRUE(c.b.dm.connected());
  EXPECT_EQ(linhas(c.b.dm), QStringList({"A", "B"}));
  EXPECT_TRUE(QFileInfo::exists(arq.copia));
  // Now the day is done.
  EXPECT_EQ(ExecutaManutencao(c.b.dm, hoje, {}), ResultadoManutencao::JaRealizada);

  // A damaged database with a whole kept copy is recovered the same way.
  EXPECT_TRUE(c.b.dm.DesconectaBanco());
  {
    QFile f(QFile::decodeName(rota.caminho));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, 'x'));
  }
  EXPECT_FALSE(c.b.dm.ConectaBanco());
  EXPECT_TRUE(c.b.dm.bancoIncompleto());
  EXPECT_EQ(ExecutaManutencao(c.b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_EQ(linhas(c.b.dm), QStringList({"A", "B"}));
}
