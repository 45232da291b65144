// The database-folder dialog driven by its object names: choosing a folder, "OK",
// "Novo" and the way from a fresh program folder to a logged-in MESTRE.

#include "core/ui/dir_param.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "core/db/atualiza_banco.h"
#include "core/base/configuracao.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/ui/ajuda_dir_param.h"
#include "core/ui/usplash.h"
#include "tests/support/fixtures.h"
#include "tests/support/modos_arquivo.h"
#include "tests/support/telas.h"

namespace {

const QString kModelo = QStringLiteral(ZOK_PROGRAM_DIR "/ZOKMAG.NEW");

// A fresh program folder (with or without the template) and the dialog over it.
struct Dialogo {
  explicit Dialogo(bool comModelo = true) {
    if (comModelo) QFile::copy(kModelo, pasta.arquivo("ZOKMAG.NEW"));
    QDir(pasta.path()).mkpath("dados");
    dados = pasta.arquivo("dados");
  }
  ~Dialogo() { dm.DesconectaBanco(); }

  void abre() {
    tela = std::make_unique<TDir_param>(dm);
    tela->show();
  }
  template <class T>
  T *w(const char *nome) const {
    T *x = tela->findChild<T *>(nome);
    if (!x) ADD_FAILURE() << "missing " << nome;
    return x;
  }
  // Picks `folder` in the folder list, as a click there does.
  void escolhe(const QString &folder) {
    auto *arvore = w<QTreeView>("DirectoryListBox2");
    auto *modelo = qobject_cast<QFileSystemModel *>(arvore->model());
    arvore->setCurrentIndex(modelo->index(folder));
  }
  QStringList arquivos() const {
    QStringList l;
    auto *lista = w<QListWidget>("FileListBox2");
    for (int i = 0; i < lista->count(); ++i) l << lista->item(i)->text();
    return l;
  }
  bool novoHabilitado() const { return w<QPushButton>("Novo_BitBtn")->isEnabled(); }
  void clica(const char *nome) { QTest::mouseClick(w<QPushButton>(nome), Qt::LeftButton); }

  PastaTeste pasta;
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  QString dados;
  std::unique_ptr<TDir_param> tela;
};

}  // namespace

TEST(DirParam, ShowsTheFolderOfBancoAndOffersNovoOnlyWithoutADatabase) {
  Dialogo d;
  d.pasta.copiaModelo(d.dados);
  QFile::rename(d.dados + "/ZOKMAG.GDB", d.dados + "/zokmag.gdb");  // the mask ignores case
  d.pasta.escreve("ZOKMAG.ini", "[IB]\r\nBANCO=" + texto::deQString(d.dados) + "\r\n");
  d.abre();
  EXPECT_EQ(d.tela->windowTitle(), QString("Informe a Pasta do Arquivo ZOKMAQ.gdb"));
  EXPECT_EQ(d.tela->pasta(), d.dados);
  EXPECT_EQ(d.w<QComboBox>("DriveComboBox2")->currentText(), QString("/"));
  EXPECT_EQ(d.arquivos(), QStringList({"zokmag.gdb"}));
  EXPECT_FALSE(d.novoHabilitado());

  d.escolhe(d.pasta.path());
  EXPECT_EQ(d.tela->pasta(), d.pasta.path());
  EXPECT_TRUE(d.arquivos().isEmpty());  // ZOKMAG.NEW does not match
  EXPECT_TRUE(d.novoHabilitado());

  // Another root shows that root.
  auto *drive = d.w<QComboBox>("DriveComboBox2");
  const int home = drive->findText(QDir::homePath());
  ASSERT_GE(home, 0);
  drive->setCurrentIndex(home);
  EXPECT_EQ(d.tela->pasta(), QDir::homePath());
}

// The folder list opens on the folder of BANCO and keeps it in sight while the list
// fills in: many folders sort before it.
TEST(DirParam, TheFolderListOpensOnAndShowsTheCurrentFolder) {
  Dialogo d;
  for (int i = 0; i < 60; ++i) QDir(d.pasta.path()).mkdir(QString("a%1").arg(i, 2, 10, QChar('0')));
  d.pasta.escreve("ZOKMAG.ini", "[IB]\r\nBANCO=" + texto::deQString(d.dados) + "\r\n");
  d.abre();
  auto *arvore = d.w<QTreeView>("DirectoryListBox2");
  auto *modelo = qobject_cast<QFileSystemModel *>(arvore->model());
  ASSERT_TRUE(modelo);
  // The list fills in the background; wait until the folder's siblings are in, then
  // until the current folder is in sight (the list follows it once per batch of rows).
  constexpr int kUltimoRecursoMs = 120000;
  ASSERT_TRUE(QTest::qWaitFor([&] { return modelo->rowCount(modelo->index(d.pasta.path())) >= 61; }, kUltimoRecursoMs))
      << "the folder list did not read the 61 folders of " << d.pasta.path().toStdString() << " within "
      << kUltimoRecursoMs / 1000 << " s";
  const bool avista = QTest::qWaitFor(
      [&] {
        const QModelIndex i = arvore->currentIndex();
        return i.isValid() && modelo->filePath(i) == d.dados &&
               arvore->viewport()->rect().contains(arvore->visualRect(i));
      },
      kUltimoRecursoMs);
  EXPECT_TRUE(avista) << "the current folder did not come into sight within " << kUltimoRecursoMs / 1000 << " s";
  const QModelIndex atual = arvore->currentIndex();
  ASSERT_TRUE(atual.isValid());
  EXPECT_EQ(modelo->filePath(atual), d.dados);
  for (QModelIndex i = atual.parent(); i.isValid() && i != arvore->rootIndex(); i = i.parent())
    EXPECT_TRUE(arvore->isExpanded(i)) << modelo->filePath(i).toStdString();
  EXPECT_TRUE(arvore->viewport()->rect().contains(arvore->visualRect(atual))) << "the current folder is out of sight";
}

TEST(DirParam, DefaultFolderIsTheProgramFolder) {
  Dialogo d;
  d.abre();
  EXPECT_EQ(d.tela->pasta(), d.pasta.path());
}

TEST(DirParam, OkWritesBancoAndKeepsTheDialogOpenOnADirectConnection) {
  Dialogo d;
  d.pasta.copiaModelo(d.dados);
  d.abre();
  d.escolhe(d.dados);
  d.clica("OK_BitBtn");
  EXPECT_EQ(configuracao::LeIni("BANCO"), texto::deQString(d.dados));
  EXPECT_EQ(d.mensagens.textos(), QStringList({QString::fromUtf8("Conexão correta!")}));
  EXPECT_TRUE(d.dm.connected());
  EXPECT_TRUE(d.tela->isVisible());

  // A folder without a database: the error, the dialog stays, BANCO was still written.
  d.mensagens.limpa();
  d.escolhe(d.pasta.path());
  d.clica("OK_BitBtn");
  ASSERT_EQ(d.mensagens.pedidos().size(), 1u);
  EXPECT_EQ(d.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
  EXPECT_TRUE(d.mensagens.textos()[0].startsWith("ERRO ao conectar com o arquivo"));
  EXPECT_EQ(configuracao::LeIni("BANCO"), texto::deQString(d.pasta.path()));
  EXPECT_TRUE(d.tela->isVisible());
}

TEST(DirParam, CancelAndHelp) {
  Dialogo d;
  d.abre();
  d.clica("Cancela_BitBtn");
  EXPECT_EQ(d.mensagens.textos(), QStringList({QString::fromUtf8("O Sistema será encerrado!")}));
  EXPECT_TRUE(d.tela->isVisible());

  QString titulo;
  quandoAberto([&d]() -> QDialog * { return d.tela->findChild<TFAjuda_Dir_Param *>(); },
               [&titulo](QDialog *ajuda) {
                 titulo = ajuda->windowTitle();
                 EXPECT_TRUE(ajuda->findChild<QLabel *>("Texto_Label")->text().contains("ZOKMAG.GDB"));
                 QTest::mouseClick(ajuda->findChild<QPushButton *>("btnSair"), Qt::LeftButton);
               },
               QStringLiteral("help window"));
  d.clica("Ajuda_BitBtn");
  EXPECT_EQ(titulo, QString::fromUtf8("Ajuda - Informação sobre a localização do banco ZOK (Firebird)"));

  d.clica("btnSair");
  EXPECT_FALSE(d.tela->isVisible());
}

TEST(DirParam, NovoRefusalsLeaveNoDatabaseBehind) {
  {
    Dialogo d(false);
    d.abre();
    d.escolhe(d.dados);
    d.clica("Novo_BitBtn");
    EXPECT_EQ(d.mensagens.textos(),
              QStringList({"Arquivo " + d.pasta.path() + QString::fromUtf8("/ZOKMAG.NEW não encontrado!")}));
    EXPECT_TRUE(d.arquivos().isEmpty());
    EXPECT_TRUE(d.novoHabilitado());
  }
  {
    // A folder nobody can write to.
    Dialogo d;
    d.abre();
    d.escolhe("/proc");
    ASSERT_EQ(d.tela->pasta(), QString("/proc"));
    d.clica("Novo_BitBtn");
    EXPECT_EQ(d.mensagens.textos(),
              QStringList({"Erro ao copiar o Arquivo " + d.pasta.path() + "/ZOKMAG.NEW para /proc/ZOKMAG.GDB"}));
  }
  {
    // A template that is no database: neither route opens it, and the copy goes again.
    Dialogo d(false);
    d.pasta.escreve("ZOKMAG.NEW", QByteArray(8192, 'x'));
    d.abre();
    d.escolhe(d.dados);
    d.clica("Novo_BitBtn");
    EXPECT_EQ(d.mensagens.textos(), QStringList({"Erro ao conectar ao banco :" + d.dados + "/ZOKMAG.GDB"}));
    EXPECT_FALSE(QFile::exists(d.dados + "/ZOKMAG.GDB"));
    EXPECT_TRUE(d.novoHabilitado());
  }
  {
    // CriaBanco fails on a template that already holds the tables: its error, no file left.
    Dialogo d(false);
    {
      BancoTeste pronto;
      pronto.dm.DesconectaBanco();
      QFile::copy(pronto.pasta.arquivo("ZOKMAG.GDB"), d.pasta.arquivo("ZOKMAG.NEW"));
    }
    DefinePastaPrograma(d.pasta.path());  // the inner fixture had its own program folder
    d.abre();
    d.escolhe(d.dados);
    d.clica("Novo_BitBtn");
    ASSERT_EQ(d.mensagens.pedidos().size(), 1u);
    EXPECT_EQ(d.mensagens.pedidos()[0].tipo, TipoMensagem::Erro);
    EXPECT_FALSE(d.mensagens.textos()[0].startsWith("Erro ao conectar"));
    EXPECT_FALSE(QFile::exists(d.dados + "/ZOKMAG.GDB"));
    EXPECT_FALSE(d.dm.connected());
  }
}

TEST(DirParam, FromAFreshProgramFolderToALoggedInMestre) {
  Dialogo d;
  // A template the group may read and write: the new database is the operator's only.
  ASSERT_TRUE(QFile::setPermissions(d.pasta.arquivo("ZOKMAG.NEW"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ReadGroup |
                                                                       QFileDevice::WriteGroup));
  d.abre();
  d.escolhe(d.dados);
  ASSERT_TRUE(d.novoHabilitado());
  d.clica("Novo_BitBtn");
  for (const PedidoMensagem &p : d.mensagens.pedidos()) EXPECT_NE(p.tipo, TipoMensagem::Erro) << p.texto.toStdString();
  EXPECT_EQ(d.arquivos(), QStringList({"ZOKMAG.GDB"}));
  EXPECT_EQ(ModoDe(d.dados + "/ZOKMAG.GDB"), 0600);
  EXPECT_FALSE(d.novoHabilitado());
  EXPECT_TRUE(configuracao::LeIni("BANCO").isEmpty());  // "Novo" does not write BANCO
  d.mensagens.limpa();
  d.clica("OK_BitBtn");
  EXPECT_EQ(d.mensagens.textos(), QStringList({QString::fromUtf8("Conexão correta!")}));
  d.clica("btnSair");
  d.tela.reset();

  // What the start-up does after the dialog: connect, upgrade, log in.
  ASSERT_TRUE(d.dm.ConectaBanco());
  MarcadorEmMemoria marcador(MarcadorDoBanco(d.dm));
  EXPECT_EQ(marcador.texto(), QByteArray("0103"));
  ASSERT_TRUE(AtualizaVersaoBanco(d.dm, marcador));
  EXPECT_EQ(marcador.texto(), QByteArray(kVersaoAtualBanco));
  EXPECT_EQ(MarcadorDoBanco(d.dm), QByteArray("0121"));

  TFrmSplash login(d.dm);
  login.show();
  auto *usuario = login.findChild<QLineEdit *>("USERNAME");
  auto *senha = login.findChild<QLineEdit *>("PASSWORD");
  QTest::keyClicks(usuario, "mestre");
  senha->setFocus();
  QTest::keyClicks(senha, "m");
  QTest::keyClick(senha, Qt::Key_Return);
  EXPECT_EQ(login.result(), QDialog::Accepted);
  EXPECT_EQ(login.UsuarioLogado, QByteArray("MESTRE"));
}
