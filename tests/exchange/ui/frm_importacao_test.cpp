// The import screens offscreen: picking a file in the file list, an import with
// duplicates that opens the duplicates screen, "Gravar" there, and the screen opened on
// its own with nothing pending.

#include "exchange/ui/frm_importacao.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "core/base/encerramento.h"
#include "core/db/chamada_longa.h"
#include "core/session/sessao.h"
#include "exchange/exporta.h"
#include "exchange/importa_producao.h"
#include "exchange/remessa.h"
#include "exchange/ui/frm_iportacao_duplicada.h"
#include "tests/support/comando_retido.h"
#include "tests/support/fixtures.h"
#include "tests/support/remessa_teste.h"
#include "tests/support/servico_teste.h"
#include "tests/support/telas.h"

namespace {

class TelaImportacaoTeste : public ::testing::Test {
 protected:
  BancoAtualizado b;
  EstadoTrabalho estado;

  void SetUp() override {
    b.dm.exec("DELETE FROM S_CTR");
    b.dm.exec(
        "INSERT INTO S_CTR (CTR_MVM, CTR_TAB, CTR_NOME, CTR_SIGL, CTR_CGC, CTR_NMSS, CTR_TIPO) VALUES "
        "('201512', '0121', 'SECRETARIA MUNICIPAL', 'SP', '123456789012', 'ORGAO EMISSOR', 'M')");
    b.dm.commit();
    estado = LeEstadoTrabalho(b.dm);
  }

  static QByteArray Consolidada(const char *seq) { return RegistroConsolidadoTeste(seq, "201512"); }

  // A remittance file in a folder of its own; its path.
  QString Arquivo(const std::vector<QByteArray> &registros) {
    QDir(b.pasta.path()).mkpath("remessas");
    QByteArray t = remessa::RegistroCabecalho(exporta::LeControle(b.dm).ctr, 1, 1, 1111, true, "02.90") + "\r\n";
    for (const QByteArray &r : registros) t += r + "\r\n";
    b.pasta.escreve("remessas/PAoutra-.DEZ", t);
    return b.pasta.arquivo("remessas/PAoutra-.DEZ");
  }

  // Clean staged lines of a consolidated sheet, committed, as an import stopped before its
  // copy leaves them.
  void EncenaLimpas() {
    for (const char *seq : {"01", "02"})
      b.insere("S_PRD_TEMP", {{"PRD_ORG", "ZOK"},
                              {"PRD_UID", "1234567"},
                              {"PRD_CMP", "201512"},
                              {"PRD_FLH", "001"},
                              {"PRD_SEQ", seq},
                              {"LINHA_TXT", 1},
                              {"LINHA_DUP", "N"},
                              {"LINHA_DUP_IN", "N"},
                              {"LINHA_DUP_EX", "N"}});
    b.dm.commit();
  }

  // Clicks the file's row in the file list once the list has loaded the folder.
  static void EscolheArquivo(TFrmImportacao &t, const QString &caminho) {
    auto *lista = filho<QListView>(&t, "FileListBox1");
    auto *modelo = static_cast<QFileSystemModel *>(lista->model());
    QModelIndex i;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (i = modelo->index(caminho)).isValid(); }, kEsperaUltimoRecursoMs))
        << "the file list did not show " << caminho.toStdString() << " within " << kEsperaUltimoRecursoMs / 1000
        << " s";
    lista->scrollTo(i);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(i).center());
  }
};

TEST_F(TelaImportacaoTeste, ImportaComDuplicadosEGravaNaTelaDeDuplicados) {
  const QString arquivo = Arquivo({Consolidada("01"), Consolidada("02"), Consolidada("01")});
  TFrmImportacao t(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&t));
  EXPECT_EQ(t.windowTitle(), QString::fromUtf8("Importação de Remessa TXT"));
  EXPECT_FALSE(filho<QProgressBar>(&t, "ProgressBar")->isVisible());
  EXPECT_FALSE(filho<QCheckBox>(&t, "CkbImportarProfissional")->isChecked());
  auto *ok = filho<QPushButton>(&t, "OK_Button");
  EXPECT_FALSE(ok->isEnabled());
  t.mostraPasta(QFileInfo(arquivo).path());
  EscolheArquivo(t, arquivo);
  EXPECT_EQ(filho<QLineEdit>(&t, "edtArquivo")->text(), arquivo);
  EXPECT_EQ(filho<QLineEdit>(&t, "Edit1")->text(), "PAoutra-.DEZ");
  ASSERT_TRUE(ok->isEnabled());

  int linhasZok = -1;
  bool gravarHabilitado = false;
  quandoAberto<TFrmIportacaoDuplicada>([&](TFrmIportacaoDuplicada *d) {
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Lista de Items Duplicados na Iportação"));
    auto *grade = filho<QTableView>(d, "DBGridZOK");
    linhasZok = grade->model()->rowCount();
    EXPECT_EQ(grade->model()->headerData(5, Qt::Horizontal).toString(), "Total ");
    EXPECT_EQ(grade->model()->index(0, 5).data().toString(), "1");
    auto *gravar = filho<QPushButton>(d, "BtnGravar");
    gravarHabilitado = gravar->isEnabled();
    gravar->click();
    EXPECT_FALSE(gravar->isEnabled());  // nothing left to save
    filho<QPushButton>(d, "btnSair")->click();
  });
  ok->click();
  EXPECT_EQ(linhasZok, 1);
  EXPECT_TRUE(gravarHabilitado);
  EXPECT_EQ(b.consultaFora("SELECT PRD_SEQ FROM S_PRD ORDER BY 1"), (QStringList{"01", "02"}));
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD_TEMP"), QStringList{"0"});
  EXPECT_TRUE(b.mensagens.textos().contains(QString::fromUtf8(importacao::kSucesso)));
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_TRUE(filho<QPushButton>(&t, "Saida_Button")->isEnabled());
  EXPECT_FALSE(filho<QProgressBar>(&t, "ProgressBar")->isVisible());
}

TEST_F(TelaImportacaoTeste, MascaraDaListaEDuplicadosSemPendencias) {
  Arquivo({Consolidada("01")});
  b.pasta.escreve("remessas/outro.txt", "x");
  TFrmImportacao t(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&t));
  t.mostraPasta(b.pasta.arquivo("remessas"));
  auto *edt = filho<QLineEdit>(&t, "edtArquivo");
  edt->selectAll();
  QTest::keyClicks(edt, "*.txt");
  auto *modelo = static_cast<QFileSystemModel *>(filho<QListView>(&t, "FileListBox1")->model());
  EXPECT_EQ(modelo->nameFilters(), QStringList{"*.txt"});

  TFrmIportacaoDuplicada d(b.dm);
  EXPECT_FALSE(filho<QPushButton>(&d, "BtnGravar")->isEnabled());
}

// Lines an import left staged without any duplicate (stopped before its copy) are reached
// by "Gravar". Closed while "Gravar" copies them (the copy held in the engine until the
// stop's cancel ends it), the screen stops it, undoes it and closes; a later "Gravar"
// copies each line once.
TEST_F(TelaImportacaoTeste, GravarAlcancaLinhasSemDuplicadosEParaAoFechar) {
  EncenaLimpas();
  RetemComando(b, "copia das linhas", "S_PRD", "INSERT");
  {
    TFrmIportacaoDuplicada d(b.dm);
    auto *gravar = filho<QPushButton>(&d, "BtnGravar");
    ASSERT_TRUE(gravar->isEnabled());
    ObservaRetencao observa(b.dm.databaseName());
    QTimer vigia;
    bool fechou = false;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      if (fechou || !observa.retido("copia das linhas")) return;
      fechou = true;
      d.close();
    });
    vigia.start(20);
    QTimer::singleShot(0, gravar, &QPushButton::click);
    d.exec();
    EXPECT_TRUE(fechou) << "the copy never reached its hold";
  }
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join("; ").toStdString();
  EXPECT_FALSE(RetencaoEsgotada(b, "copia das linhas")) << "the engine's cancel never came";
  ASSERT_TRUE(b.dm.DesconectaBanco());
  ASSERT_TRUE(b.dm.ConectaBanco());
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"0"});
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD_TEMP"), QStringList{"2"});

  SoltaRetencoes(b);
  TFrmIportacaoDuplicada d(b.dm);
  auto *gravar = filho<QPushButton>(&d, "BtnGravar");
  ASSERT_TRUE(gravar->isEnabled());
  gravar->click();
  EXPECT_FALSE(gravar->isEnabled());
  EXPECT_EQ(b.consultaFora("SELECT PRD_SEQ FROM S_PRD ORDER BY 1"), (QStringList{"01", "02"}));
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD_TEMP"), QStringList{"0"});
  EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8(importacao::kSucesso)});
}

}  // namespace

namespace {

// Every read of the duplicates screen is a long call with a stop test (the only calls the
// observer is told of), and "Gravar", which empties the staging table, reads nothing
// after it and leaves itself disabled. The program's end during the opening reads stops
// them, and the screen closes as soon as it shows.
TEST_F(TelaImportacaoTeste, AsLeiturasDaTelaDeDuplicadosSaoChamadasLongas) {
  struct Limpa {
    ~Limpa() {
      ObservadorDeChamadasLongas() = {};
      MarcaEncerramento(false);
    }
  } limpa;
  std::vector<QByteArray> chamadas;
  QByteArray encerraEm;
  ObservadorDeChamadasLongas().inicio = [&](const QByteArray &d) {
    chamadas.push_back(d);
    if (d == encerraEm) MarcaEncerramento();
  };
  const std::vector<QByteArray> leituras = {"SELECT FIRST 1 FROM S_PRD_TEMP", "duplicados ZOK", "duplicados ZKI",
                                            "SELECT FIRST 1 FROM S_PRD_TEMP"};
  EncenaLimpas();
  {
    TFrmIportacaoDuplicada d(b.dm);
    EXPECT_EQ(chamadas, leituras);
    auto *gravar = filho<QPushButton>(&d, "BtnGravar");
    ASSERT_TRUE(gravar->isEnabled());
    ASSERT_TRUE(MostraAtiva(&d));
    chamadas.clear();
    gravar->click();
    EXPECT_EQ(b.mensagens.textos(), QStringList{QString::fromUtf8(importacao::kSucesso)});
    for (const QByteArray &c : chamadas)
      EXPECT_TRUE(std::find(leituras.begin(), leituras.end(), c) == leituras.end()) << c.constData();
    EXPECT_FALSE(gravar->isEnabled());
    EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"2"});
  }

  EncenaLimpas();
  chamadas.clear();
  encerraEm = "duplicados ZOK";
  TFrmIportacaoDuplicada d(b.dm);
  EXPECT_EQ(chamadas, (std::vector<QByteArray>{"SELECT FIRST 1 FROM S_PRD_TEMP", "duplicados ZOK"}));
  EXPECT_FALSE(filho<QPushButton>(&d, "BtnGravar")->isEnabled());
  EXPECT_EQ(filho<QTableView>(&d, "DBGridZOK")->model()->rowCount(), 0);
  d.show();
  QApplication::processEvents();
  EXPECT_FALSE(d.isVisible());
}

}  // namespace
