// Backup, restore and the maintenance run through the real services: the embedded
// engine's own service manager for a plain path, the test server's for "localhost:".

#include "core/db/backup_restore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "core/db/data_module.h"
#include "core/base/pasta_programa.h"
#include "tests/support/falha_provocada.h"
#include "tests/support/fixtures.h"
#include "tests/support/linhas_uid.h"
#include "tests/support/modos_arquivo.h"
#include "tests/support/servico_teste.h"

namespace {

constexpr QFile::Permissions kTodos = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                      QFile::ExeOther;

using linhas_uid::insereLinha;
using linhas_uid::linhas;

QStringList saidaDe(std::vector<QString> &v) {
  QStringList l;
  for (const QString &s : v) l << s;
  return l;
}

// A backup file of `dm`'s database made by the services.
QString fazBackup(TRUX_Data_Module &dm, const QString &arquivo) {
  ServicoBanco svc(RotaDoBanco(dm.databaseName()));
  svc.Backup(RotaDoBanco(dm.databaseName()).caminho, QFile::encodeName(arquivo), {});
  svc.Desativa();
  return arquivo;
}

// A digest of the bytes of `caminho` ("" when it does not open).
QByteArray resumo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result().toHex();
}

// What lies under `caminho` itself (a link is not followed): S_IFREG, S_IFLNK..., 0 for nothing.
mode_t tipoDe(const QString &caminho) {
  struct stat st {};
  return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

}  // namespace

TEST(BackupRestore, RouteOfTheDatabaseName) {
  struct Caso {
    const char *nome, *gerenciador, *prefixo, *caminho;
  } casos[] = {
      {"/dados/ZOKMAG.GDB", "service_mgr", "", "/dados/ZOKMAG.GDB"},
      {"localhost:/dados/ZOKMAG.GDB", "localhost:service_mgr", "localhost:", "/dados/ZOKMAG.GDB"},
      {"LocalHost:/dados/ZOKMAG.GDB", "LocalHost:service_mgr", "LocalHost:", "/dados/ZOKMAG.GDB"},
      {"servidor/3050:/d/ZOKMAG.GDB", "servidor/3050:service_mgr", "servidor/3050:", "/d/ZOKMAG.GDB"},
      {"/pasta:estranha/ZOKMAG.GDB", "service_mgr", "", "/pasta:estranha/ZOKMAG.GDB"},
  };
  for (const Caso &c : casos) {
    const RotaServico r = RotaDoBanco(c.nome);
    EXPECT_EQ(r.gerenciador, QByteArray(c.gerenciador)) << c.nome;
    EXPECT_EQ(r.prefixo, QByteArray(c.prefixo)) << c.nome;
    EXPECT_EQ(r.caminho, QByteArray(c.caminho)) << c.nome;
  }
}

TEST(BackupRestore, MaintenanceFileNamesUseDayMonthYear) {
  PastaTeste pasta;
  const ArquivosManutencao a = ArquivosDaManutencao("/dados/ZOKMAG.GDB", QDate(2026, 3, 5));
  EXPECT_EQ(a.backup, pasta.path() + "/BCKZOK05032026.bak");
  EXPECT_EQ(a.copia, QString("/dados/ZOKMAG05032026.GDB"));
}

TEST(BackupRestore, RestoreBringsBackTheRowsOfTheBackup) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  insereLinha(b.dm, "B");
  std::vector<QString> saida;
  {
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    svc.Backup(RotaDoBanco(b.dm.databaseName()).caminho, QFile::encodeName(b.pasta.arquivo("copia.GDK")),
               [&](const QString &l) { saida.push_back(l); });
  }
  EXPECT_TRUE(saidaDe(saida).join("\n").contains("closing file")) << saidaDe(saida).join("\n").toStdString();
  b.dm.exec("DELETE FROM S_PRD WHERE PRD_UID = 'A'");
  insereLinha(b.dm, "C");
  ASSERT_EQ(linhas(b.dm), QStringList({"B", "C"}));

  saida.clear();
  ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
  RestauraBanco(b.dm, svc, b.pasta.arquivo("copia.GDK"), [&](const QString &l) { saida.push_back(l); });
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "B"}));
  EXPECT_FALSE(saida.empty());
  EXPECT_FALSE(QFileInfo::exists(b.pasta.arquivo("ZOKMAG.GDB.tmp")));
}

// The rebuilt database keeps the mode of the file it replaces, whatever mode the engine
// gives the files it creates; the backup file is readable by the operator only.
TEST(BackupRestore, RestoreAndMaintenanceKeepTheDatabaseMode) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QString banco = QFile::decodeName(b.dm.databaseName());
  const QString backup = b.pasta.arquivo("copia.GDK");
  ConfereModos(backup, [&](const QString &c) { fazBackup(b.dm, c); });
  const mode_t mascara = ::umask(022);
  QDate dia(2026, 12, 15);
  for (const int modo : {0640, 0600, 0660}) {
    SCOPED_TRACE(modo);
    ASSERT_EQ(::chmod(b.dm.databaseName().constData(), static_cast<mode_t>(modo)), 0);
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    RestauraBanco(b.dm, svc, backup, {});
    EXPECT_EQ(ModoDe(banco), modo) << "restore";
    EXPECT_EQ(ExecutaManutencao(b.dm, dia, {}), ResultadoManutencao::Concluida);
    EXPECT_EQ(ModoDe(banco), modo) << "maintenance";
    EXPECT_EQ(ModoDe(ArquivosDaManutencao(RotaDoBanco(b.dm.databaseName()).caminho, dia).backup), 0600);
    dia = dia.addDays(1);
  }
  ::umask(mascara);
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
}

TEST(BackupRestore, DamagedBackupLeavesTheDatabaseUntouched) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  QFile f(fazBackup(b.dm, b.pasta.arquivo("bom.GDK")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray inteiro = f.readAll();
  insereLinha(b.dm, "Z");
  // A truncated file ends the service without an error status; garbage fails at once.
  b.pasta.escreve("cortado.GDK", inteiro.left(inteiro.size() / 2));
  b.pasta.escreve("lixo.GDK", QByteArray(4096, 'x'));
  for (const char *nome : {"cortado.GDK", "lixo.GDK", "nao_existe.GDK"}) {
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    EXPECT_ANY_THROW(RestauraBanco(b.dm, svc, b.pasta.arquivo(nome), {})) << nome;
    EXPECT_TRUE(b.dm.connected()) << nome;
    EXPECT_EQ(linhas(b.dm), QStringList({"A", "Z"})) << nome;
    EXPECT_FALSE(QFileInfo::exists(b.pasta.arquivo("ZOKMAG.GDB.tmp"))) << nome;
  }
}

TEST(BackupRestore, FailedBackupRaises) {
  BancoTeste b;
  ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
  EXPECT_THROW(svc.Backup(RotaDoBanco(b.dm.databaseName()).caminho, "/nao/existe/x.GDK", {}), std::runtime_error);
  // A backup the engine fails to write leaves neither the file nor its temporary one.
  const QString pasta = b.pasta.arquivo("naoEscreve");
  ASSERT_TRUE(QDir().mkpath(pasta + "/x.GDK"));  // a folder where the file goes
  EXPECT_THROW(svc.Backup(RotaDoBanco(b.dm.databaseName()).caminho, QFile::encodeName(pasta + "/x.GDK"), {}),
               std::runtime_error);
  EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(BackupRestore, OtherAttachmentsAreCounted) {
  BancoTeste b;
  EXPECT_EQ(OutrasConexoes(b.dm), 0);
  fb::Attachment outra = fb::Attachment::attach(b.dm.databaseName(), "SYSDBA", "");
  EXPECT_EQ(OutrasConexoes(b.dm), 1);
  outra.detach();
  EXPECT_EQ(OutrasConexoes(b.dm), 0);
}

// Whether there is production to save; the shared query is left closed.
TEST(BackupRestore, ProductionCheckOfTheBackupScreen) {
  BancoTeste b;
  EXPECT_TRUE(ProducaoVazia(b.dm));
  insereLinha(b.dm, "A");
  EXPECT_FALSE(ProducaoVazia(b.dm));
  EXPECT_FALSE(b.dm.RUX_IBQuery.isOpen());
}

TEST(Manutencao, RebuildsOnceADayKeepingTheOldFile) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QDate hoje(2026, 12, 15);
  const ArquivosManutencao arq = ArquivosDaManutencao(RotaDoBanco(b.dm.databaseName()).caminho, hoje);
  std::vector<QString> saida;
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, [&](const QString &l) { saida.push_back(l); }),
            ResultadoManutencao::Concluida);
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
  EXPECT_TRUE(QFileInfo::exists(arq.backup));
  EXPECT_TRUE(QFileInfo::exists(b.pasta.arquivo("ZOKMAG15122026.GDB")));
  EXPECT_FALSE(saida.empty());

  // The second run of the day is refused whatever became of the backup file; the kept
  // copy is never overwritten.
  insereLinha(b.dm, "B");
  QFile::remove(arq.backup);
  const QDateTime antes = QFileInfo(arq.copia).lastModified();
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::JaRealizada);
  EXPECT_EQ(QFileInfo(arq.copia).lastModified(), antes);
  EXPECT_FALSE(QFileInfo::exists(arq.backup));
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "B"}));

  // Another day runs again; a stale backup of that day is replaced.
  const QDate amanha = hoje.addDays(1);
  b.pasta.escreve(ArquivosDaManutencao("", amanha).backup.section('/', -1), "velho");
  EXPECT_EQ(ExecutaManutencao(b.dm, amanha, {}), ResultadoManutencao::Concluida);
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "B"}));
  EXPECT_GT(QFileInfo(ArquivosDaManutencao("", amanha).backup).size(), 100);
}

TEST(Manutencao, StageOneFailureChangesNothing) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QDate hoje(2026, 12, 15);
  const QByteArray nome = b.dm.databaseName();
  const ArquivosManutencao arq = ArquivosDaManutencao(RotaDoBanco(nome).caminho, hoje);
  {
    // Another user on the database.
    fb::Attachment outra = fb::Attachment::attach(nome, "SYSDBA", "");
    EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::FalhaEtapa1);
    outra.detach();
  }
  // The backup cannot be written (a folder stands where the file goes).
  ASSERT_TRUE(QDir().mkpath(arq.backup));
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::FalhaEtapa1);
  EXPECT_FALSE(QFileInfo::exists(arq.copia));
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
}

// Today's kept copy refuses the run before any service is attached: the refusal comes
// even when the service manager cannot be reached.
TEST(Manutencao, KeptCopyOfTodayRefusesBeforeTheService) {
  PastaTeste pasta;
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  dm.ApontaBanco("127.0.0.1/1:" + pasta.path());  // nothing listens there
  const QDate hoje(2026, 12, 15);
  pasta.escreve(ArquivosDaManutencao(RotaDoBanco(dm.databaseName()).caminho, hoje).copia.section('/', -1), "x");
  EXPECT_EQ(ExecutaManutencao(dm, hoje, {}), ResultadoManutencao::JaRealizada);
}

// A restore that fails before the database was replaced leaves it as it was, and says so.
TEST(Manutencao, StageTwoFailureBeforeTheRenameLeavesTheDatabase) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QDate hoje(2026, 12, 15);
  const ArquivosManutencao arq = ArquivosDaManutencao(RotaDoBanco(b.dm.databaseName()).caminho, hoje);
  // A folder that is not empty stands where the scratch database goes.
  ASSERT_TRUE(QDir().mkpath(b.pasta.arquivo("ZOKMAG.GDB.tmp/x")));
  const ResultadoDaManutencao r = ExecutaManutencao(b.dm, hoje, {});
  EXPECT_EQ(r, ResultadoManutencao::FalhaEtapa2Intacto);
  // The step that failed, then the engine's words.
  const QString passo = "Restaurar o backup " + arq.backup + " em " + b.pasta.arquivo("ZOKMAG.GDB.tmp") + ": ";
  EXPECT_TRUE(r.motivo.startsWith(passo)) << r.motivo.toStdString();
  EXPECT_GT(r.motivo.size(), passo.size() + 10) << r.motivo.toStdString();
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
  EXPECT_FALSE(QFileInfo::exists(arq.copia));
}

// A link planted under the scratch database's name is removed as a link: the database it
// points to is neither dropped nor replaced, nothing is made where a dangling one points,
// and the database stays a file of its own folder.
TEST(BackupRestore, AScratchNameHeldByALinkIsNeverFollowed) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QString backup = fazBackup(b.dm, b.pasta.arquivo("copia.GDK"));
  const QString banco = QFile::decodeName(b.dm.databaseName());
  const QString rascunho = banco + ".tmp";
  QTemporaryDir fora;
  const QString alheio = b.pasta.copiaModelo(fora.path());  // another database
  const QByteArray alheioAntes = resumo(alheio);
  ASSERT_FALSE(alheioAntes.isEmpty());
  QDate dia(2026, 12, 15);
  int caso = 0;
  for (const bool manutencao : {false, true}) {
    for (const QString &alvo : {alheio, fora.filePath("nada.GDB")}) {
      SCOPED_TRACE((manutencao ? "maintenance, " : "restore, ") + alvo.toStdString());
      insereLinha(b.dm, "B" + QByteArray::number(++caso));
      const QStringList antes = linhas(b.dm);
      ASSERT_TRUE(QFile::link(alvo, rascunho));
      if (manutencao) {
        EXPECT_EQ(ExecutaManutencao(b.dm, dia, {}), ResultadoManutencao::Concluida);
        EXPECT_EQ(linhas(b.dm), antes);
        dia = dia.addDays(1);
      } else {
        ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
        RestauraBanco(b.dm, svc, backup, {});
        EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
      }
      EXPECT_EQ(tipoDe(banco), S_IFREG);
      EXPECT_EQ(tipoDe(rascunho), 0u);
      EXPECT_EQ(resumo(alheio), alheioAntes);
      EXPECT_EQ(tipoDe(fora.filePath("nada.GDB")), 0u);
    }
  }
}

// A second name of another database planted under the scratch name is removed as a name:
// that database is never opened through it, so it still opens and holds its rows.
TEST(BackupRestore, AScratchNameHeldByAHardLinkLeavesTheOtherDatabase) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QString backup = fazBackup(b.dm, b.pasta.arquivo("copia.GDK"));
  const QString banco = QFile::decodeName(b.dm.databaseName());
  const QByteArray rascunho = QFile::encodeName(banco + ".tmp");
  QTemporaryDir fora;
  const QByteArray alheio = QFile::encodeName(b.pasta.copiaModelo(fora.path()));
  {
    TRUX_Data_Module outro;
    outro.ApontaBanco(fora.path());
    ASSERT_TRUE(outro.ConectaBanco()) << outro.ultimoErro().toStdString();
    outro.CriaBanco();
    insereLinha(outro, "X");
    ASSERT_TRUE(outro.DesconectaBanco());
  }
  QDate dia(2026, 12, 15);
  for (const bool manutencao : {false, true}) {
    SCOPED_TRACE(manutencao ? "maintenance" : "restore");
    insereLinha(b.dm, manutencao ? "C" : "B");
    const QStringList antes = linhas(b.dm);
    ASSERT_EQ(::link(alheio.constData(), rascunho.constData()), 0) << std::strerror(errno);
    if (manutencao) {
      EXPECT_EQ(ExecutaManutencao(b.dm, dia, {}), ResultadoManutencao::Concluida);
      EXPECT_EQ(linhas(b.dm), antes);
    } else {
      ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
      RestauraBanco(b.dm, svc, backup, {});
      EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
    }
    EXPECT_EQ(tipoDe(banco), S_IFREG);
    EXPECT_EQ(tipoDe(QFile::decodeName(rascunho)), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(alheio.constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    TRUX_Data_Module outro;
    outro.ApontaBanco(fora.path());
    ASSERT_TRUE(outro.ConectaBanco()) << outro.ultimoErro().toStdString();
    EXPECT_EQ(linhas(outro), QStringList({"X"}));
    ASSERT_TRUE(outro.DesconectaBanco());
  }
}

// A failed closing commit stops the restore before anything is touched, and says so in
// the system's words before the engine's.
TEST(BackupRestore, AFailedClosingCommitIsToldInPortuguese) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QString backup = fazBackup(b.dm, b.pasta.arquivo("copia.GDK"));
  insereLinha(b.dm, "B");
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'PENDENTE'");
  // Another connection cuts this one off: the closing commit fails.
  b.executaFora("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
  ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
  const std::string erro = erroDe([&] { RestauraBanco(b.dm, svc, backup, {}); });
  const std::string frase = "Não foi possível gravar o trabalho pendente ao fechar o banco de dados:\r";
  EXPECT_EQ(erro.rfind(frase, 0), 0u) << erro;
  EXPECT_GT(erro.size(), frase.size() + 10) << erro;  // the engine's text follows
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "B"}));
}

// The restored and checked database fails to take the database's place: the database is
// as it was, connected, the scratch gone, and the error names the database file.
TEST(BackupRestore, AReplaceThatFailsAfterTheCheckLeavesTheDatabase) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const QString backup = fazBackup(b.dm, b.pasta.arquivo("copia.GDK"));
  insereLinha(b.dm, "B");
  const QString banco = QFile::decodeName(b.dm.databaseName());
  for (const char *chamada : {"fsync", "rename"}) {
    SCOPED_TRACE(chamada);
    FalhaProvocada falha({{chamada, 0, EIO}});
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    EXPECT_EQ(erroDe([&] { RestauraBanco(b.dm, svc, backup, {}); }),
              ("Não foi possível gravar o arquivo " + banco + ": " + std::strerror(EIO)).toStdString());
    EXPECT_EQ(falha.falhas(), 1);
    EXPECT_TRUE(b.dm.connected());
    EXPECT_EQ(linhas(b.dm), QStringList({"A", "B"}));
    EXPECT_EQ(tipoDe(banco + ".tmp"), 0u);
  }
}

// Where the file system refuses the hard link, today's kept copy is a copy of the file;
// a copy or a rename that fails leaves the database as it was and no kept copy.
TEST(Manutencao, KeptCopyWhereTheLinkIsRefusedAndFailuresOfStageTwo) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  const RotaServico rota = RotaDoBanco(b.dm.databaseName());
  const QString banco = QFile::decodeName(rota.caminho);
  ASSERT_EQ(::chmod(rota.caminho.constData(), 0640), 0);
  struct Caso {
    const char *nome;
    std::initializer_list<FalhaProvocada::Regra> regras;
    ResultadoManutencao resultado;
    const char *passo;  // the step a failure names, before the system's words
    int erro;
  } casos[] = {
      {"link refused", {{"link", 1, EXDEV}}, ResultadoManutencao::Concluida, "", 0},
      {"copy fails",
       {{"link", 1, EXDEV}, {"write", 1, ENOSPC}},
       ResultadoManutencao::FalhaEtapa2Intacto,
       "Manter a cópia do banco de hoje em ",
       ENOSPC},
      // The first rename puts the backup in place, the second the rebuilt database.
      {"replace fails",
       {{"rename", 2, EIO}},
       ResultadoManutencao::FalhaEtapa2Intacto,
       "Pôr o banco restaurado no lugar de ",
       EIO},
  };
  QDate dia(2026, 12, 15);
  int caso = 0;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const QByteArray uid = "B" + QByteArray::number(++caso);
    insereLinha(b.dm, uid);
    const QStringList antes = linhas(b.dm);
    const ArquivosManutencao arq = ArquivosDaManutencao(rota.caminho, dia);
    ResultadoDaManutencao r;
    {
      FalhaProvocada falha(c.regras);
      r = ExecutaManutencao(b.dm, dia, {});
      EXPECT_EQ(falha.falhas(), static_cast<int>(c.regras.size()));
    }
    EXPECT_EQ(r, c.resultado);
    if (c.erro != 0) {
      EXPECT_TRUE(r.motivo.startsWith(QString::fromUtf8(c.passo))) << r.motivo.toStdString();
      EXPECT_TRUE(r.motivo.endsWith(QString::fromLocal8Bit(std::strerror(c.erro)))) << r.motivo.toStdString();
    }
    EXPECT_TRUE(b.dm.connected());
    EXPECT_EQ(linhas(b.dm), antes);
    EXPECT_EQ(ModoDe(banco), 0640);
    EXPECT_EQ(tipoDe(banco + ".tmp"), 0u);
    const QStringList copias =
        QDir(b.pasta.path()).entryList({"*" + QFileInfo(arq.copia).fileName() + "*"}, QDir::Files | QDir::Hidden);
    if (c.resultado == ResultadoManutencao::Concluida) {
      ASSERT_EQ(copias, QStringList{QFileInfo(arq.copia).fileName()});
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(arq.copia).constData(), &st), 0);
      EXPECT_EQ(st.st_nlink, 1u);  // a file of its own
      EXPECT_EQ(ModoDe(arq.copia), 0640);
      EXPECT_TRUE(BancoIntegro(rota, QFile::encodeName(arq.copia)));
    } else {
      EXPECT_EQ(copias, QStringList{});
    }
    dia = dia.addDays(1);
  }
}

namespace {

// A stop aimed at a line of the service's output: the output handler keeps each line and,
// at the first one that holds `alvo`, asks for the stop that the run's stop test answers.
struct ParadaNaLinha {
  explicit ParadaNaLinha(const char *a) : alvo(QString::fromLatin1(a)) {}
  SaidaServico saida() {
    return [this](const QString &l) {
      linhas << l;
      if (l.contains(alvo)) pedida = true;
    };
  }
  TestaParada parar() {
    return [this] { return pedida; };
  }
  QString alvo;
  QStringList linhas;
  bool pedida = false;
};

// Lines enough that a restore is still reading the backup file when the first table's
// data comes.
void encheProducao(TRUX_Data_Module &dm) {
  dm.exec(
      "INSERT INTO S_PRD (PRD_UID, PRD_CMP, PRD_ORG, PRD_CNSMED) SELECT 'Z' || N, '202601', 'ZOK', '70000000' || N "
      "FROM (SELECT ROW_NUMBER() OVER () AS N FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B ROWS 20000)");
  dm.commit();
}

const char *const kFimDoBackup = "closing file, committing, and finishing";
const char *const kFimDoRestore = "finishing, closing, and going home";

}  // namespace

// A stop aimed at each stage whose work can be dropped: the service's work is cut short
// (its closing line never comes), the database opens as it was, no scratch file, kept copy
// or new backup is left, and a backup file of that name stays as it was.
TEST(BackupRestore, AStopDuringEachDroppableStageLeavesTheDatabaseAsItWas) {
  BancoTeste b;
  insereLinha(b.dm, "A");
  encheProducao(b.dm);
  const QString backup = fazBackup(b.dm, b.pasta.arquivo("copia.GDK"));
  insereLinha(b.dm, "B");
  const QStringList todas = linhas(b.dm);
  b.pasta.escreve("anterior.GDK", "anterior");
  const RotaServico rota = RotaDoBanco(b.dm.databaseName());
  const QDate hoje(2026, 12, 15);
  const QString backupDeHoje = ArquivosDaManutencao(rota.caminho, hoje).backup;
  struct Caso {
    const char *etapa;
    const char *alvo;  // the line the stop is aimed at
    const char *fim;   // the line that ends the stage's service when it runs to its end
    std::function<void(ParadaNaLinha &)> roda;
    bool ficaBackupDeHoje;  // the maintenance's backup was whole before the stop
  } casos[] = {
      {"backup", "writing data for table", kFimDoBackup,
       [&](ParadaNaLinha &p) {
         ServicoBanco svc(rota);
         EXPECT_THROW(
             svc.Backup(rota.caminho, QFile::encodeName(b.pasta.arquivo("anterior.GDK")), p.saida(), p.parar()),
             Cancelado);
       },
       false},
      {"restore", "restoring data for table", kFimDoRestore,
       [&](ParadaNaLinha &p) {
         ServicoBanco svc(rota);
         EXPECT_THROW(RestauraBanco(b.dm, svc, backup, p.saida(), p.parar()), Cancelado);
       },
       false},
      {"maintenance, backup", "writing data for table", kFimDoBackup,
       [&](ParadaNaLinha &p) {
         EXPECT_EQ(ExecutaManutencao(b.dm, hoje, p.saida(), p.parar()), ResultadoManutencao::Interrompida);
       },
       false},
      {"maintenance, restore", "restoring data for table", kFimDoRestore,
       [&](ParadaNaLinha &p) {
         EXPECT_EQ(ExecutaManutencao(b.dm, hoje, p.saida(), p.parar()), ResultadoManutencao::Interrompida);
       },
       true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.etapa);
    QFile::remove(backupDeHoje);
    const auto arquivos = [&] {
      QStringList l = QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
      l.sort();
      return l;
    };
    const QStringList antes = arquivos();
    ParadaNaLinha p(c.alvo);
    c.roda(p);
    EXPECT_TRUE(p.pedida) << p.linhas.join("\n").toStdString();
    EXPECT_FALSE(p.linhas.join("\n").contains(QString::fromLatin1(c.fim))) << p.linhas.join("\n").toStdString();
    QStringList esperado = antes;
    if (c.ficaBackupDeHoje) {
      esperado << QFileInfo(backupDeHoje).fileName();
      esperado.sort();
    }
    EXPECT_EQ(arquivos(), esperado);
    EXPECT_TRUE(b.dm.connected());
    EXPECT_EQ(linhas(b.dm), todas);
  }
  QFile anterior(b.pasta.arquivo("anterior.GDK"));
  ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
  EXPECT_EQ(anterior.readAll(), QByteArray("anterior"));
  // The next maintenance runs from the start.
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_EQ(linhas(b.dm), todas);
}

// ---------------------------------------------------------------------------- server route

namespace {
QString pastaNoServidor() {
  const QString dir = QDir(PastaServidorTeste()).filePath(QUuid::createUuid().toString(QUuid::Id128));
  QDir().mkpath(dir);
  QFile::setPermissions(dir, kTodos);
  return dir;
}

// A program folder the server can write into and a database on the server route
// ("localhost:", or a host name for a server on another machine).
struct BancoNoServidor {
  explicit BancoNoServidor(const QString &servidor = QStringLiteral("localhost:")) : dir(pastaNoServidor()) {
    pasta.escreve("ZOKMAG.cfg", "[BANCO]\nUSUARIO=SYSDBA\nSENHA=" + SenhaServidorTeste() + "\n");
    QFile::setPermissions(pasta.path(), kTodos);
    pasta.copiaModelo(dir);
    dm.ApontaBanco(servidor + dir);
    if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
    dm.CriaBanco();
  }
  ~BancoNoServidor() { QDir(dir).removeRecursively(); }
  QString dir;
  PastaTeste pasta;
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
};
}  // namespace

TEST(BackupRestoreServidor, BackupAndRestoreThroughTheLocalServer) {
  ZOK_REQUIRE_SERVER();
  BancoNoServidor b;
  insereLinha(b.dm, "A");
  const RotaServico rota = RotaDoBanco(b.dm.databaseName());
  EXPECT_EQ(rota.gerenciador, QByteArray("localhost:service_mgr"));
  EXPECT_EQ(rota.caminho, QFile::encodeName(b.dir + "/ZOKMAG.GDB"));
  const QString arquivo = fazBackup(b.dm, b.dir + "/copia.GDK");
  insereLinha(b.dm, "B");
  {
    ServicoBanco svc(rota);
    RestauraBanco(b.dm, svc, arquivo, {});
  }
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));

  // A truncated backup: the restore fails and the database stays as it was.
  insereLinha(b.dm, "C");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray inteiro = f.readAll();
  QFile g(b.dir + "/cortado.GDK");
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write(inteiro.left(inteiro.size() / 2));
  g.close();
  g.setPermissions(kTodos & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
  ServicoBanco svc(rota);
  EXPECT_ANY_THROW(RestauraBanco(b.dm, svc, b.dir + "/cortado.GDK", {}));
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "C"}));
  EXPECT_FALSE(QFileInfo::exists(b.dir + "/ZOKMAG.GDB.tmp"));
}

TEST(ManutencaoServidor, UsesThePlainPathAndLeavesTheDatabaseOnFailure) {
  ZOK_REQUIRE_SERVER();
  BancoNoServidor b;
  insereLinha(b.dm, "A");
  const QDate hoje(2026, 12, 15);
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_TRUE(QFileInfo::exists(b.dir + "/ZOKMAG15122026.GDB"));
  EXPECT_TRUE(QFileInfo::exists(b.pasta.path() + "/BCKZOK15122026.bak"));
  EXPECT_EQ(b.dm.databaseName(), QFile::encodeName("localhost:" + b.dir + "/ZOKMAG.GDB"));
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
  // The server drops the attachments of the services it ran on its own time; until it has,
  // they count as other users and the next maintenance rightly stops before its backup.
  QElapsedTimer espera;
  espera.start();
  while (OutrasConexoes(b.dm) != 0) {
    ASSERT_LT(espera.elapsed(), kEsperaUltimoRecursoMs) << "the attachments of the first run's services never ended";
    QThread::msleep(50);
  }

  // The next day the server may not create files in the database folder: the restore
  // into the scratch database fails before anything was renamed, and the database
  // stays as it was, connected.
  insereLinha(b.dm, "B");
  QFile::setPermissions(b.dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                   QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje.addDays(1), {}), ResultadoManutencao::FalhaEtapa2Intacto);
  QFile::setPermissions(b.dir, kTodos);
  EXPECT_FALSE(QFileInfo::exists(b.dir + "/ZOKMAG16122026.GDB"));
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "B"}));
}

// A server on another machine (here the test server under its address): its services
// rename the old file aside and restore under the database's name; when that restore
// fails, the old file is put back and connected.
TEST(ManutencaoServidor, AServerElsewhereRebuildsAndPutsTheOldFileBackOnFailure) {
  ZOK_REQUIRE_SERVER();
  BancoNoServidor b(QStringLiteral("127.0.0.1:"));
  ASSERT_FALSE(RotaDoBanco(b.dm.databaseName()).local());
  insereLinha(b.dm, "A");
  const QString banco = b.dir + "/ZOKMAG.GDB";
  const QDate hoje(2026, 12, 15);

  // A restore from elsewhere: through a scratch database, then over the database.
  const QString backup = fazBackup(b.dm, b.pasta.path() + "/copia.GDK");
  insereLinha(b.dm, "B");
  {
    ServicoBanco svc(RotaDoBanco(b.dm.databaseName()));
    RestauraBanco(b.dm, svc, backup, {});
  }
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));
  EXPECT_EQ(tipoDe(banco + ".tmp"), 0u);

  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_EQ(tipoDe(b.dir + "/ZOKMAG15122026.GDB"), S_IFREG);
  EXPECT_EQ(linhas(b.dm), QStringList({"A"}));

  // The next day the server may not create files in the database folder: the old file
  // is renamed aside, the restore under its name fails, and it comes back.
  insereLinha(b.dm, "C");
  ASSERT_TRUE(QFile::setPermissions(b.dir, kTodos & ~(QFile::WriteGroup | QFile::WriteOther)));
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje.addDays(1), {}), ResultadoManutencao::FalhaEtapa2);
  QFile::setPermissions(b.dir, kTodos);
  EXPECT_EQ(tipoDe(b.dir + "/ZOKMAG16122026.GDB"), 0u);
  EXPECT_TRUE(b.dm.connected());
  EXPECT_EQ(linhas(b.dm), QStringList({"A", "C"}));
}

// Through the local server a stop drops the backup (the server's own attachment cut off)
// and the restore into the scratch database (its file handed over by the program) as it
// does on the embedded engine.
TEST(ManutencaoServidor, AStopInEitherStageLeavesTheDatabaseAsItWas) {
  ZOK_REQUIRE_SERVER();
  BancoNoServidor b;
  insereLinha(b.dm, "A");
  encheProducao(b.dm);
  const QStringList todas = linhas(b.dm);
  const QDate hoje(2026, 12, 15);
  for (const auto &[alvo, fim] :
       {std::pair{"writing data for table", kFimDoBackup}, std::pair{"restoring data for table", kFimDoRestore}}) {
    SCOPED_TRACE(alvo);
    ParadaNaLinha p(alvo);
    EXPECT_EQ(ExecutaManutencao(b.dm, hoje, p.saida(), p.parar()), ResultadoManutencao::Interrompida);
    EXPECT_TRUE(p.pedida);
    EXPECT_FALSE(p.linhas.join("\n").contains(QString::fromLatin1(fim))) << p.linhas.join("\n").toStdString();
    EXPECT_EQ(QDir(b.dir).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"ZOKMAG.GDB"});
    EXPECT_TRUE(b.dm.connected());
    EXPECT_EQ(linhas(b.dm), todas);
    // The server drops the attachments of the stopped services on its own time.
    QElapsedTimer espera;
    espera.start();
    while (OutrasConexoes(b.dm) != 0) {
      ASSERT_LT(espera.elapsed(), kEsperaUltimoRecursoMs) << "the attachments of the stopped services never ended";
      QThread::msleep(50);
    }
  }
  EXPECT_EQ(ExecutaManutencao(b.dm, hoje, {}), ResultadoManutencao::Concluida);
  EXPECT_EQ(linhas(b.dm), todas);
}
