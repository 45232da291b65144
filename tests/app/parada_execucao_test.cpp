// A stop request (SIGTERM, SIGINT: they close the open windows as the window's own
// close does) ends a long run within the step it arrived in, not at the run's next
// point of its own: the program runs in a child process over the full-size synthetic
// data, reports its progress on its output, and is signalled in the middle of a step.

#include <signal.h>

#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>

#include "app/sinais_encerramento.h"
#include "bench/kit_sintetico.h"
#include "core/base/pasta_programa.h"
#include "core/db/data_module.h"
#include "core/ui/imp_rux.h"
#include "tests/support/filho.h"
#include "tests/support/fixtures.h"

namespace {

// Prints the kit screen's table title when it changes ("tabela <title>"), once per
// table the first time its gauge passes 1000 records ("em <title>"), and the gauge's
// last value at every repaint ("lidos <n>").
class Relator : public QObject {
 public:
  Relator(QLabel *tabela, QProgressBar *arquivo) : tabela_(tabela), arquivo_(arquivo) {
    tabela_->installEventFilter(this);
    arquivo_->installEventFilter(this);
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Paint) return false;
    const QString titulo = tabela_->text();
    if (o == tabela_ && titulo != ultima_) {
      ultima_ = titulo;
      linha("tabela " + titulo);
    }
    if (o == arquivo_) {
      linha("lidos " + QString::number(arquivo_->value()));
      if (arquivo_->value() >= 1000 && avisadas_.insert(titulo).second) linha("em " + titulo);
    }
    return false;
  }

 private:
  static void linha(const QString &t) {
    std::printf("%s\n", t.toUtf8().constData());
    std::fflush(stdout);
  }
  QLabel *tabela_;
  QProgressBar *arquivo_;
  QString ultima_;
  std::set<QString> avisadas_;
};

// The kit import screen over the parent's database, under the program's own handling of
// its end signals; the kit's folder is chosen and "&Importar" clicked once it shows.
const RegistroFilho kImportaKit("importa-kit", [] {
  BloqueiaSinaisDeEncerramento();
  DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
  MensagensGravadas mensagens;
  TRUX_Data_Module dm;
  dm.setDatabaseName(QFile::encodeName(ParametroFilho("ZOK_BANCO")));
  if (!dm.ConectaBanco()) return 3;
  {
    QWidget janela;
    janela.show();
    EncerraComSinais(&janela);
    TFImp_RUX tela(dm, &janela);
    Relator relator(tela.findChild<QLabel *>("Tabela_Label"), tela.findChild<QProgressBar *>("Arquivo_Gauge"));
    QTimer::singleShot(0, &tela, [&tela] {
      auto *lista = tela.findChild<QTreeView *>("DirectoryListBox1");
      lista->setCurrentIndex(qobject_cast<QFileSystemModel *>(lista->model())->index(ParametroFilho("ZOK_KIT")));
      tela.findChild<QPushButton *>("Importa_BitBtn")->click();
    });
    tela.exec();
  }
  for (const QString &t : mensagens.textos()) std::printf("mensagem %s\n", t.toUtf8().constData());
  std::printf("fim\n");
  std::fflush(stdout);
  return dm.DesconectaBanco() ? 0 : 4;
});

// The value of the last "lidos" line after `depois` in the child's output.
int UltimoLido(const QByteArray &saida, qsizetype depois) {
  const qsizetype i = saida.lastIndexOf("\nlidos ");
  if (i < depois) return -1;
  return saida.mid(i + 7, saida.indexOf('\n', i + 1) - i - 7).toInt();
}

}  // namespace

TEST(ParadaDuranteExecucao, KitImportStopsWithinTheTableTheSignalCameIn) {
  QTemporaryDir kit;
  ASSERT_TRUE(kit.isValid());
  GeraKitSintetico(kit.path());
  struct Caso {
    int sinal;
    const char *tabela;
    const char *seguinte;  // the title of the step after it
    int registros;         // of the table's file
  };
  // Two steps that name no point of their own for pending messages.
  const Caso casos[] = {{SIGTERM, "Procedimento x CBO", "Descrição - CDN", 500000},
                        {SIGINT, "Procedimento x CID.", "Cadastro de Municipios", 200000}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.tabela);
    BancoAtualizado banco;
    banco.executaFora("UPDATE S_CTR SET CTR_MVM = '" + QByteArray(kCompetenciaKitSintetico) + "'");
    banco.executaFora("INSERT INTO S_PA (PA_CMP, PA_ID) VALUES ('199901', 'ANTIGO')");
    banco.executaFora("INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO) VALUES ('ANTIGO', 'X')");
    ASSERT_TRUE(banco.dm.DesconectaBanco());  // the embedded engine holds the file for one process

    ProcessoFilho filho("importa-kit", {{"ZOK_PASTA", banco.pasta.path()},
                                        {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())},
                                        {"ZOK_KIT", kit.path()}});
    const QByteArray marca = "em " + QByteArray(c.tabela);
    ASSERT_TRUE(filho.espera(marca.constData(), 240000)) << filho.saida().constData();
    filho.sinaliza(c.sinal);
    const qsizetype sinalizado = filho.saida().size();
    ASSERT_TRUE(filho.espera("fim", 240000)) << filho.saida().constData();
    EXPECT_EQ(filho.terminou(), 0);

    const QByteArray depois = filho.saida().mid(sinalizado);
    EXPECT_FALSE(depois.contains("tabela " + QByteArray(c.seguinte))) << depois.constData();
    EXPECT_FALSE(depois.contains("mensagem")) << depois.constData();
    const int lidos = UltimoLido(filho.saida(), sinalizado);
    EXPECT_LT(lidos, c.registros) << "the table was read to its end";

    // The procedures' group was committed; the group the stop came in was rolled back.
    ASSERT_TRUE(banco.dm.ConectaBanco());
    EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PA WHERE PA_ID = 'ANTIGO'").asInteger(), 0);
    EXPECT_GT(banco.consulta("SELECT COUNT(*) FROM S_PA").asInteger(), 1000);
    EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PACBO").asInteger(), 1);
    EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PACBO WHERE PACBO_PA = 'ANTIGO'").asInteger(), 1);
  }
}
