// The main window: start-up, login, menu and rights, driven offscreen on real databases.

#include "app/gamenu.h"

#include <QDialog>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/base/hora_de_eventos.h"
#include "core/session/sessao.h"
#include "core/base/configuracao.h"
#include "core/base/texto.h"
#include "core/ui/dir_param.h"
#include "core/ui/usplash.h"
#include "entry/ui/cad_molq.h"
#include "tests/support/fixtures.h"
#include "core/ui/frm_configurar_donwload.h"
#include "core/update/download.h"
#include "tests/support/fixtures.h"
#include "tests/support/servidor_ftp.h"
#include "tests/support/telas.h"

namespace {

// Answers the next login screen with a user and password (Esc when `usuario` is null).
// The timer that waits for it is returned (it deletes itself once it answered).
QTimer *respondeLogin(const char *usuario, const char *senha = nullptr) {
  auto *timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, usuario, senha] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      auto *login = qobject_cast<TFrmSplash *>(w);
      if (!login || !login->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      auto *u = login->findChild<QLineEdit *>("USERNAME");
      auto *p = login->findChild<QLineEdit *>("PASSWORD");
      if (!usuario) return QTest::keyClick(u, Qt::Key_Escape);
      u->setText(QString::fromUtf8(usuario));
      p->setText(QString::fromUtf8(senha));
      p->setFocus();
      QTest::keyClick(p, Qt::Key_Return);
      return;
    }
  });
  timer->start();
  return timer;
}

// Shows the window and waits until its start-up has run.
void inicia(TF_GAMENU &w, const char *usuario = "MESTRE", const char *senha = "M") {
  QPointer<QTimer> login = respondeLogin(usuario, senha);
  w.show();
  QApplication::setActiveWindow(&w);
  const bool terminou = QTest::qWaitFor([&] { return w.Usuario() != "." || !w.isVisible(); }, 60000);
  delete login.data();  // a login that never came must not answer the next test's
  ASSERT_TRUE(terminou);
  QApplication::setActiveWindow(&w);
}

QString rotulo(const TF_GAMENU &w, const char *nome) { return w.findChild<QLabel *>(nome)->text(); }

bool aberto(TF_GAMENU &w, const char *nome) {
  QAction *a = w.itemMenu(nome);
  return a && a->isEnabled() && a->isVisible();
}

// The menu tree: each menu's items in order, "-" for a separator.
const std::pair<const char *, QStringList> kArvore[] = {
    {"MainMenu1", {"PRD", "Cadastros1", "REL", "EXP", "IMP", "OPE", "SobreoSistema1", "LEIAME1", "HLPCONTAB", "Sair"}},
    {"PRD", {"PRDCON", "PRDIND"}},
    {"Cadastros1", {"Profissional1", "Paciente1", "-", "ImportaodeProfissional2", "ImportaodePaciente2"}},
    {"REL", {"RELCON", "RELIND", "-", "Rel1"}},
    {"Rel1", {"ProcedimentoexcedeQtdMxima1", "ProcedimentoExcludente1"}},
    {"EXP", {"EXPRUX"}},
    {"IMP", {"IMPREM", "IMPDUP"}},
    {"OPE",
     {"OPERUX", "ImportarEquipe1", "OPECMP", "OPECON", "OPEGES", "-", "OPEPER", "OPEUSU", "OPESEN", "-",
      "ConfigurarDonwload1", "BaixarVersesdoZOK1", "-", "OPEBKP", "RestaurarBase1", "OPEBCO", "-", "OPCONV"}},
    {"HLPCONTAB",
     {"ATUALIZAODATABELADESCRITIVA1", "ATIVIDADEAMBULATORIAL1", "MUNICIPIOS2", "COMPLEXIDADE1", "TIPODEFINANCIAMENTO1",
      "CID1", "ETNIA1", "Carater1"}},
};

const std::pair<const char *, const char *> kLegendas[] = {
    {"PRD", "ZOK"},
    {"PRDCON", "Produção Consolidada - Ctrl+C"},
    {"PRDIND", "Produção Individualizada - Ctrl+I"},
    {"Cadastros1", "Cadastros"},
    {"Profissional1", "Profissional"},
    {"Paciente1", "Paciente"},
    {"ImportaodeProfissional2", "Importação de Profissional"},
    {"ImportaodePaciente2", "Importação de Paciente"},
    {"REL", "Relatórios"},
    {"RELCON", "Produção Consolidada"},
    {"RELIND", "Produção Individual"},
    {"Rel1", "Glosa \\ Advertência "},
    {"ProcedimentoexcedeQtdMxima1", "Procedimento Excede Qtd. Máxima"},
    {"ProcedimentoExcludente1", "Procedimento Excludente"},
    {"EXP", "Exportação"},
    {"EXPRUX", "Exportação ZOK-ZKI para o RUX/YUQ"},
    {"IMP", "Importação"},
    {"IMPREM", "Importação de Remessa ZOK/ZKI"},
    {"IMPDUP", "Produção Duplicada ZOK/ZKI"},
    {"OPE", "Operação"},
    {"OPERUX", "Importar Tabelas Nacionais do Kit Zok"},
    {"ImportarEquipe1", "Importar Equipe"},
    {"OPECMP", "Alterar Competência"},
    {"OPECON", "Consistência"},
    {"OPEGES", "Gestor"},
    {"OPEPER", "Perfil do Usuário"},
    {"OPEUSU", "Usuário"},
    {"OPESEN", "Alterar Senha"},
    {"ConfigurarDonwload1", "Configurar Donwload"},
    {"BaixarVersesdoZOK1", "Baixar Versões do ZOK"},
    {"OPEBKP", "Backup/Restauração da Base"},
    {"RestaurarBase1", "Gerenciar Banco de Dados"},
    {"OPEBCO", "Banco de Dados"},
    {"OPCONV", "Conversão de CBO Ago/Set/2011"},
    {"SobreoSistema1", "Sobre"},
    {"LEIAME1", "Leia-me"},
    {"HLPCONTAB", "Consultas"},
    {"ATUALIZAODATABELADESCRITIVA1", "Procedimento"},
    {"ATIVIDADEAMBULATORIAL1", "CBO"},
    {"MUNICIPIOS2", "Município"},
    {"COMPLEXIDADE1", "Complexidade"},
    {"TIPODEFINANCIAMENTO1", "Tipo de Financiamento"},
    {"CID1", "CID"},
    {"ETNIA1", "Etnia"},
    {"Carater1", "Caráter Atend."},
    {"Sair", "&Sair"},
};

QStringList itensDe(const QWidget *menu) {
  QStringList nomes;
  for (const QAction *a : menu->actions()) nomes << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  return nomes;
}

}  // namespace

TEST(Gamenu, MestreLogsInAndTheWholeMenuOfTudoShows) {
  const QDate antes = QDate::currentDate();  // before the program reads it
  BancoTeste b;                              // the program folder holds ZOKMAG.GDB, and no ZOKMAG.ini
  TF_GAMENU w(b.dm);
  EXPECT_EQ(w.windowTitle(), QString("Ruxenal"));
  EXPECT_EQ(rotulo(w, "LM_USERNAME"), QString("."));
  EXPECT_EQ(rotulo(w, "AnoMes_Label"), QString(".../...."));
  EXPECT_EQ(rotulo(w, "Versao_Label"), QString("Beta"));
  EXPECT_FALSE(aberto(w, "PRD"));
  EXPECT_TRUE(aberto(w, "Cadastros1"));

  inicia(w);
  ASSERT_EQ(w.Usuario(), QByteArray("MESTRE"));
  EXPECT_EQ(b.dm.databaseName(), QFile::encodeName(b.pasta.path() + "/ZOKMAG.GDB"));
  EXPECT_EQ(w.VersaoPrograma, QByteArray("02.90"));
  EXPECT_EQ(rotulo(w, "Versao_Label"), QString("02.90"));
  const QByteArray mes = w.CompetenciaAtual;
  EXPECT_TRUE(HojeDesde(antes, "yyyyMM").contains(QString::fromLatin1(mes))) << mes.constData();
  EXPECT_EQ(w.CompetenciaExtenso, CompetenciaExtenso(mes));
  EXPECT_EQ(w.MesAtual, mes.mid(4));
  EXPECT_EQ(w.AnoAtual, mes.left(4));
  EXPECT_EQ(rotulo(w, "AnoMes_Label"), QString::fromLatin1(CompetenciaExtenso(mes)));
  EXPECT_EQ(rotulo(w, "Estado_Sistema_Label"), QString("0121"));  // the chain ran
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("ZOK Eletrônico - YUQ - "));

  // Every item, with its name and caption, in its place; all open but the profile.
  for (const auto &[nome, legenda] : kLegendas) {
    QAction *a = w.itemMenu(nome);
    ASSERT_TRUE(a) << nome;
    EXPECT_EQ(a->text(), QString::fromUtf8(legenda)) << nome;
    EXPECT_EQ(aberto(w, nome), QByteArray(nome) != "OPEPER") << nome;
  }
  for (const auto &[menu, itens] : kArvore) {
    const QWidget *m =
        QByteArray(menu) == "MainMenu1" ? static_cast<QWidget *>(w.menuBar()) : w.findChild<QMenu *>(menu);
    ASSERT_TRUE(m) << menu;
    EXPECT_EQ(itensDe(m), itens) << menu;
    if (auto *qm = qobject_cast<const QMenu *>(m)) {
      EXPECT_EQ(qm->title(), w.itemMenu(menu)->text());
    }
  }

  // The status panel's hints and the status bar's fixed first text.
  const std::pair<const char *, const char *> dicas[] = {{"Sigla_Label", "Versão do KIT de tabelas DBF importada."},
                                                         {"Condic_Label", "Gestão"},
                                                         {"AnoMes_Label", "Competencia"},
                                                         {"Estado_Sistema_Label", "Estado do Sistema"},
                                                         {"Versao_Label", "Versão"},
                                                         {"LM_USERNAME", "Usuário"}};
  for (const auto &[nome, dica] : dicas)
    EXPECT_EQ(w.findChild<QLabel *>(nome)->toolTip(), QString::fromUtf8(dica)) << nome;
  EXPECT_EQ(rotulo(w, "RAINHA_LABEL"), QString("KORVEXA"));
  auto *atalhos = w.statusBar()->findChild<QLabel *>("PainelAtalhos");
  ASSERT_TRUE(atalhos);
  EXPECT_EQ(atalhos->text(), QString("Ctrl+C - ZOK-Consolidado / Ctrl+I - ZOK-Individualizada"));
  EXPECT_EQ(atalhos->width(), 330);

  w.itemMenu("Sair")->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(b.dm.connected());
}

TEST(Gamenu, CtrlCAndCtrlIFollowTheRights) {
  BancoTeste b;
  b.executaFora("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('ANA', 'A')");
  b.executaFora("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('ANA', 'PRD', 'CON', ' ')");
  b.executaFora("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('ANA', 'PRD', 'IND', ' ')");
  TF_GAMENU w(b.dm);
  QSignalSpy con(w.itemMenu("PRDCON"), &QAction::triggered);
  QSignalSpy ind(w.itemMenu("PRDIND"), &QAction::triggered);
  inicia(w, "ANA", "A");
  ASSERT_EQ(w.Usuario(), QByteArray("ANA"));
  // Both items are granted, but their menu PRD is not: the keys do nothing.
  EXPECT_TRUE(w.itemMenu("PRDCON")->isEnabled());
  EXPECT_FALSE(aberto(w, "PRD"));
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(con.count() + ind.count(), 0);

  b.executaFora("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('ANA', 'PRD', ' ', ' ')");
  b.dm.commit();
  w.AplicaDireitosMenu();
  ASSERT_TRUE(aberto(w, "PRDCON"));
  // PRDCON opens the consolidated sheet list: close it as soon as it shows.
  QString aberta;
  QTimer fecha;
  QObject::connect(&fecha, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget()) {
      aberta = m->objectName();
      m->close();
    }
  });
  fecha.start(20);
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  fecha.stop();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(con.count(), 1);
  EXPECT_EQ(aberta, QString("TFrmLstZOKC"));
  // PRDIND likewise opens the individualized sheet list.
  aberta.clear();
  fecha.start(20);
  QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
  fecha.stop();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(ind.count(), 1);
  EXPECT_EQ(aberta, QString("TFrmLstZKI"));
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // Ctrl alone only
  EXPECT_EQ(con.count(), 1);
}

TEST(Gamenu, MOLCADClickOpensTheAuthorizationScreen) {
  BancoTeste b;
  TF_GAMENU w(b.dm);
  bool aberta = false;
  quandoAberto<TFCad_MOLQ>([&](TFCad_MOLQ *d) {
    aberta = true;
    d->reject();
  });
  w.MOLCADClick();
  EXPECT_TRUE(aberta);
}

TEST(Gamenu, CancelledLoginEndsTheProgram) {
  BancoTeste b;
  TF_GAMENU w(b.dm);
  inicia(w, nullptr);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(b.dm.connected());
  EXPECT_EQ(w.Usuario(), QByteArray("."));
}

TEST(Gamenu, NoDatabaseOpensTheFolderDialogOrEndsTheProgram) {
  BancoTeste b;
  const QString pastaBoa = b.pasta.path();
  b.pasta.escreve("ZOKMAG.ini", "[IB]\r\nBANCO=" + QFile::encodeName(pastaBoa) + "/nada\r\n");
  {
    TF_GAMENU w(b.dm);
    int dialogos = 0;
    w.AbreDirParam = [&] {
      ++dialogos;
      b.dm.ApontaBanco(pastaBoa);
    };
    inicia(w);
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(w.Usuario(), QByteArray("MESTRE"));
    w.close();
  }
  // The real dialog, cancelled, leaves no working database: the program ends before
  // the login.
  TF_GAMENU w(b.dm);
  bool mostrado = false;
  QTimer fecha;
  QObject::connect(&fecha, &QTimer::timeout, [&] {
    for (QWidget *t : QApplication::topLevelWidgets())
      if (auto *d = dynamic_cast<TDir_param *>(t); d && d->isVisible()) {
        mostrado = true;
        d->reject();
      }
  });
  fecha.start(5);
  inicia(w);
  EXPECT_TRUE(mostrado);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Usuario(), QByteArray("."));
}

TEST(Gamenu, DatabaseLeftAsideByAnInterruptedRunStopsTheStartUp) {
  // What a maintenance run cut short after it renamed the database aside leaves.
  BancoTeste b;
  const QString pasta = b.pasta.path();
  // The settings file holds Windows-1252 bytes.
  b.pasta.escreve("ZOKMAG.ini", "[IB]\r\nBANCO=" + texto::deQString(pasta) + "\r\n");
  ASSERT_TRUE(b.dm.DesconectaBanco());
  ASSERT_TRUE(QFile::rename(pasta + "/ZOKMAG.GDB", pasta + "/ZOKMAG15122026.GDB"));
  TF_GAMENU w(b.dm);
  int dialogos = 0;
  w.AbreDirParam = [&] { ++dialogos; };
  inicia(w);
  EXPECT_EQ(dialogos, 0) << "no other database is offered";
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Usuario(), QByteArray("."));
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_TRUE(b.mensagens.textos().constFirst().contains(pasta + "/ZOKMAG15122026.GDB"))
      << b.mensagens.textos().constFirst().toStdString();
}

TEST(Gamenu, AnotherDatabaseFromTheMenuRunsLoginChainAndRightsAgain) {
  BancoTeste b;
  // A second database, where ANA may only change her password.
  QTemporaryDir outra;
  b.pasta.copiaModelo(outra.path());
  {
    TRUX_Data_Module dm2;
    dm2.ApontaBanco(outra.path());
    ASSERT_TRUE(dm2.ConectaBanco());
    dm2.CriaBanco();
    dm2.exec("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES ('ANA', 'A')");
    dm2.exec("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('ANA', 'OPE', 'SEN', ' ')");
    dm2.exec("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES ('ANA', 'OPE', ' ', ' ')");
    dm2.exec("UPDATE S_CTR SET CTR_MVM = '201105'");
    ASSERT_TRUE(dm2.DesconectaBanco());
  }
  TF_GAMENU w(b.dm);
  inicia(w);
  ASSERT_TRUE(aberto(w, "OPEBCO"));
  ASSERT_TRUE(aberto(w, "PRDCON"));

  // The same database again only reloads the status values: no login.
  w.AbreDirParam = [] {};
  b.dm.exec("UPDATE S_CTR SET CTR_MVM = '201106'");
  std::unique_ptr<QTimer> semLogin(respondeLogin(nullptr));
  w.itemMenu("OPEBCO")->trigger();
  EXPECT_EQ(w.CompetenciaAtual, QByteArray("201106"));
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(semLogin->isActive());  // never answered a login
  semLogin.reset();

  w.AbreDirParam = [&] { b.dm.ApontaBanco(outra.path()); };
  respondeLogin("ANA", "A");
  w.itemMenu("OPEBCO")->trigger();
  EXPECT_EQ(w.Usuario(), QByteArray("ANA")) << b.mensagens.textos().join("|").toStdString();
  EXPECT_EQ(w.CompetenciaAtual, QByteArray("201105"));
  EXPECT_EQ(rotulo(w, "Estado_Sistema_Label"), QString("0121"));
  EXPECT_TRUE(aberto(w, "OPESEN"));
  EXPECT_FALSE(aberto(w, "PRDCON"));  // MESTRE's rights did not carry over
  EXPECT_FALSE(aberto(w, "OPEBCO"));
  w.close();
}

TEST(Gamenu, AFailedClosingCommitIsShown) {
  BancoTeste b;
  TF_GAMENU w(b.dm);
  inicia(w);
  b.dm.exec("UPDATE S_CTR SET CTR_NOME = 'PENDENTE'");
  // Another connection cuts this one off: the closing commit fails.
  b.executaFora("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
  b.mensagens.limpa();
  w.close();
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  // The system's sentence, then the engine's text.
  const QString t = b.mensagens.textos()[0];
  EXPECT_TRUE(
      t.startsWith(QString::fromUtf8("Não foi possível gravar o trabalho pendente ao fechar o banco de dados:\r")) &&
      t.size() > 75)
      << t.toStdString();
}

// The embedded engine of this machine falls back to the local server by itself
// (Providers "Loopback"), which would hide the second attempt. The test runs in a
// child process whose client configuration has no fallback, so that a database the
// server holds open really fails on its plain path.
TEST(Gamenu, BancoThatOpensOnlyThroughTheServerConnectsOnTheSecondAttempt) {
  ZOK_REQUIRE_SERVER();
  if (qEnvironmentVariableIsEmpty("ZOK_TESTE_SEM_LOOPBACK")) {
    // The client's configuration of this process (the test server's port), or the installed one.
    const QString instalado = qEnvironmentVariableIsEmpty("FIREBIRD")
                                  ? QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0")
                                  : qEnvironmentVariable("FIREBIRD");
    QTemporaryDir raiz(QDir::tempPath() + "/zok-fbroot-XXXXXX");
    for (const QFileInfo &f : QDir(instalado).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
      if (f.fileName() != "firebird.conf") QFile::link(f.canonicalFilePath(), raiz.filePath(f.fileName()));
    QFile conf(instalado + "/firebird.conf");
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    QFile novo(raiz.filePath("firebird.conf"));
    ASSERT_TRUE(novo.open(QIODevice::WriteOnly));
    novo.write(conf.readAll() + "\nProviders = Remote, Engine12\n");
    novo.close();
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", raiz.path());
    env.insert("ZOK_TESTE_SEM_LOOPBACK", "1");
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(filho.waitForFinished(180000));
    const QByteArray saida = filho.readAll();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
    return;
  }
  PastaTeste pasta;
  pasta.escreve("ZOKMAG.cfg", "[BANCO]\nUSUARIO=SYSDBA\nSENHA=" + SenhaServidorTeste() + "\n");
  const QString dir = QDir(PastaServidorTeste()).filePath(QUuid::createUuid().toString(QUuid::Id128));
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                 QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup |
                                 QFile::ExeGroup);
  pasta.copiaModelo(dir);
  pasta.escreve("ZOKMAG.ini", "[IB]\r\nBANCO=" + QFile::encodeName(dir) + "\r\n");
  MensagensGravadas mensagens;
  {
    // The server holds the file open, so the embedded engine cannot open it.
    TRUX_Data_Module servidor;
    servidor.ApontaBanco("localhost:" + dir);
    ASSERT_TRUE(servidor.ConectaBanco()) << servidor.ultimoErro().toStdString();
    servidor.CriaBanco();
    TRUX_Data_Module dm;
    dm.ApontaBanco(dir);
    ASSERT_FALSE(dm.ConectaBanco());
    TF_GAMENU w(dm);
    int dialogos = 0;
    w.AbreDirParam = [&] { ++dialogos; };
    inicia(w);
    EXPECT_EQ(dialogos, 0);
    EXPECT_EQ(w.Usuario(), QByteArray("MESTRE"));
    EXPECT_EQ(dm.databaseName(), QFile::encodeName("localhost:" + dir + "/ZOKMAG.GDB"));
    w.close();
    EXPECT_TRUE(servidor.DesconectaBanco());
  }
  QDir(dir).removeRecursively();
}

namespace {

// The report items open their screens: the production reports with the status panel's
// competence, the banded reports' empty-query question, and a database error of a
// banded report in the default error box.
TEST(Gamenu, ItensDeRelatorio) {
  BancoTeste b;
  TF_GAMENU w(b.dm);
  inicia(w);
  ASSERT_TRUE(aberto(w, "RELCON"));
  b.mensagens.limpa();

  QString titulo;
  auto fecha = [&titulo] {
    quandoAberto(
        modalAberto,
        [&titulo](QDialog *d) {
          titulo = d->windowTitle();
          d->reject();
        },
        QStringLiteral("report screen"));
  };
  fecha();
  w.itemMenu("RELCON")->trigger();
  EXPECT_EQ(titulo, QStringLiteral("Relatorio de ZOK Consolidado"));
  fecha();
  w.itemMenu("RELIND")->trigger();
  EXPECT_EQ(titulo, QStringLiteral("Relatorio de ZOK Individual"));
  EXPECT_EQ(b.mensagens.textos(),
            (QStringList{QString::fromUtf8("Não existe folhas de ZOK-C, realize uma inclusão antes de imprimir"),
                         QString::fromUtf8("Não existe folhas de ZOK-I, realize uma inclusão antes de imprimir")}));

  // A database that the upgrade chain brought to the current version holds PRD_ADVQT.
  b.mensagens.limpa();
  w.itemMenu("ProcedimentoExcludente1")->trigger();
  w.itemMenu("ProcedimentoexcedeQtdMxima1")->trigger();
  EXPECT_EQ(
      b.mensagens.textos(),
      (QStringList{QString::fromUtf8("Atenção, não foi encontrado erro de Procedimento Excludente"),
                   QString::fromUtf8("Atenção, não foi encontrado erro de Procedimento que Exceda qtd. maxima/comp")}));

  // Without the table the report reads, the error reaches the error box.
  b.mensagens.limpa();
  b.dm.commit();
  b.dm.LiberaComandos();
  b.dm.exec("ALTER TABLE S_PRD DROP PRD_FLPA");
  b.dm.commit();
  w.itemMenu("ProcedimentoExcludente1")->trigger();
  ASSERT_EQ(b.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(b.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_TRUE(b.mensagens.textos()[0].contains(QStringLiteral("PRD_FLPA")));
}

// A close of the main window (as SIGTERM and SIGINT ask it) while a banded report reads
// its lines stops the report before its preview, and the window closes afterwards.
TEST(Gamenu, ClosingTheWindowDuringABandedReportStopsItAndThenCloses) {
  BancoTeste b;
  TF_GAMENU w(b.dm);
  inicia(w);
  for (const char *seq : {"01", "02", "03"})
    b.dm.exec(
        "INSERT INTO S_PRD (PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSPAC, PRD_FLPA) VALUES "
        "('ZKI', '1111111', '201503', '001', :SEQ, '898000000000001', 'E')",
        {{"SEQ", seq}});
  b.dm.commit();
  b.mensagens.limpa();
  int modais = 0;  // a preview that opened anyway is closed and counted
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget()) {
      ++modais;
      m->close();
    }
  });
  vigia.start(20);
  // The report looks at its stop request once its first interval has passed; the close
  // is then the first event it lets through.
  QThread::msleep(kIntervaloEventosMs + 20);
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  w.itemMenu("ProcedimentoExcludente1")->trigger();
  EXPECT_TRUE(w.isVisible()) << "the window closed under the running report";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 60000));
  vigia.stop();
  EXPECT_EQ(modais, 0);
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
}

}  // namespace
TEST(Gamenu, StartUpAndTheDownloadMenusRunTheUpdateCheck) {
  BancoTeste b;
  ServidorFtpTeste servidor;
  servidor.configura();
  servidor.poeSetup("ZOK0291.exe", "novo");
  b.pasta.escreve("ZOKMAG.ini", "[IB]\r\nDONWLOAD=1\r\n");
  DefineEstadoRede([] { return EstadoRede::Lan; });
  {
    TF_GAMENU w(b.dm);
    int dialogos = 0;
    w.AbreDirParam = [&] { ++dialogos; };
    inicia(w);
    EXPECT_EQ(dialogos, 0);
    auto *conexao = w.statusBar()->findChild<QLabel *>("PainelConexao");
    auto *versoes = w.statusBar()->findChild<QLabel *>("PainelVersao");
    EXPECT_EQ(conexao->text(), QString::fromUtf8("Conexção LAN"));
    EXPECT_EQ(versoes->text(), QString::fromUtf8("Arq. disponível para baixar, ZOK0291.exe. Versão Atual do BDRUX: ."));
    EXPECT_TRUE(aberto(w, "BaixarVersesdoZOK1"));
    // The check's question (answered No) comes last, after the upgrade chain's messages.
    ASSERT_FALSE(b.mensagens.textos().isEmpty());
    EXPECT_EQ(b.mensagens.textos().back(),
              QString::fromUtf8("Atenção! Há novo versão disponível para seu computador.\rDeseja atualizar?"));

    // "Configurar Donwload": the screen, then the check again (now turned off).
    b.mensagens.limpa();
    quandoAberto<TFrmConfigurarDonwload>([](TFrmConfigurarDonwload *f) {
      filho<QCheckBox>(f, "CkbDonwload")->setChecked(false);
      QTest::mouseClick(filho<QPushButton>(f, "btnGravar"), Qt::LeftButton);
    });
    w.itemMenu("ConfigurarDonwload1")->trigger();
    EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8("Atenção! Configuração salva com sucesso")});
    EXPECT_EQ(configuracao::LeIni("DONWLOAD"), QByteArray("0"));
    w.close();
  }
  DefineEstadoRede({});
}
