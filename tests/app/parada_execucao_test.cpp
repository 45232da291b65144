// A stop request (SIGTERM, SIGINT, SIGHUP: they close the open windows as the window's own
// close does) ends a long run within the step it arrived in, not at the run's next
// point of its own, also while a table-wide deletion runs in the engine (within the
// piece it came in), and undoes what the run had not committed: the program runs in a
// child process, reports its progress and the long engine calls it enters on its output,
// and is signalled at a point it reports and holds until the signal has come: amid a
// table's records, or inside a statement that a trigger of the test holds in the engine
// until the window's close lets it go.

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <set>
#include <utility>

#include "app/sinais_encerramento.h"
#include "bench/kit_sintetico.h"
#include "core/base/pasta_programa.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "core/db/pedacos.h"
#include "core/ui/frm_restore_banco_dados.h"
#include "core/ui/imp_rux.h"
#include "core/session/sessao.h"
#include "exchange/ui/f_consiste.h"
#include "exchange/importa_producao.h"
#include "exchange/ui/frm_importacao.h"
#include "registers/importa_equipe.h"
#include "registers/ui/frm_importa_equipe.h"
#include "tests/support/comando_retido.h"
#include "tests/support/filho.h"
#include "tests/registers/importa_equipe_zip.h"
#include "tests/support/fixtures.h"
#include "tests/support/remessa_teste.h"

namespace {

void linha(const QByteArray &t) {
  std::printf("%s\n", t.constData());
  std::fflush(stdout);
}

// The signals are blocked in every thread and read from a signalfd: one sent stays
// pending until the window's loop reads it.
void AguardaSinal() {
  for (;;) {
    sigset_t pendentes;
    sigpending(&pendentes);
    for (const int sinal : {SIGINT, SIGTERM, SIGHUP})
      if (sigismember(&pendentes, sinal)) return;
    usleep(1000);
  }
}

// Prints the kit screen's table title when it changes ("tabela <title>"), once per
// table the first time its gauge passes 1000 records ("em <title>"), and the gauge's
// last value at every repaint ("lidos <n>"). At the "em" line of ZOK_SEGURA the run is
// held until the parent's signal is pending.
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
      linha("tabela " + titulo.toUtf8());
    }
    if (o == arquivo_) {
      linha("lidos " + QByteArray::number(arquivo_->value()));
      if (arquivo_->value() >= 1000 && avisadas_.insert(titulo).second) {
        linha("em " + titulo.toUtf8());
        if ("em " + titulo == ParametroFilho("ZOK_SEGURA")) AguardaSinal();
      }
    }
    return false;
  }

 private:
  QLabel *tabela_;
  QProgressBar *arquivo_;
  QString ultima_;
  std::set<QString> avisadas_;
};

// Lets the statement held as `nome` go on once a window gets its close (the stop request a
// signal makes), and prints "solto <nome>".
class SoltaAoFechar : public QObject {
 public:
  SoltaAoFechar(ObservaRetencao &observa, QByteArray nome) : observa_(observa), nome_(std::move(nome)) {}
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Close && o->isWidgetType() && !solto_) {
      solto_ = true;
      observa_.solta(nome_);
      linha("solto " + nome_);
    }
    return false;
  }

 private:
  ObservaRetencao &observa_;
  QByteArray nome_;
  bool solto_ = false;
};

// Prints "chamada <description>" as a long engine call begins and "cancelada
// <description>" or "concluida <description>" once it has ended.
void RelataChamadasLongas() {
  ObservadorDeChamadasLongas().inicio = [](const QByteArray &d) { linha("chamada " + d); };
  ObservadorDeChamadasLongas().fim = [](const QByteArray &d, bool cancelada) {
    linha((cancelada ? "cancelada " : "concluida ") + d);
  };
}

// Prints "janela modal <class>" as a modal window shows.
class AvisoDeJanelas : public QObject {
 protected:
  bool eventFilter(QObject *alvo, QEvent *evento) override {
    if (evento->type() == QEvent::Show && alvo->isWidgetType() && static_cast<QWidget *>(alvo)->isModal())
      linha(QByteArray("janela modal ") + alvo->metaObject()->className());
    return false;
  }
};

// A run's screen over the parent's database, under the program's own handling of its end
// signals: `executa` opens it modally over `janela` and starts its run once it shows; the
// messages are answered from the queue it may fill. The modal windows are told as they
// show; the messages it showed and "fim" are printed after it closed.
int TelaNoFilho(const std::function<void(TRUX_Data_Module &, QWidget &, MensagensGravadas &)> &executa) {
  BloqueiaSinaisDeEncerramento();
  RelataChamadasLongas();
  DefinePastaPrograma(ParametroFilho("ZOK_PASTA"));
  MensagensGravadas mensagens;
  AvisoDeJanelas aviso;
  QApplication::instance()->installEventFilter(&aviso);
  TRUX_Data_Module dm;
  dm.setDatabaseName(QFile::encodeName(ParametroFilho("ZOK_BANCO")));
  if (!dm.ConectaBanco()) return 3;
  {
    QWidget janela;
    janela.show();
    EncerraComSinais(&janela);
    // "retido <name>" once the statement held as ZOK_RETIDO has reached its hold, which the
    // first close of a window then releases.
    std::optional<ObservaRetencao> observa;
    std::optional<SoltaAoFechar> solta;
    QTimer retencao;
    const QByteArray retido = ParametroFilho("ZOK_RETIDO").toUtf8();
    if (!retido.isEmpty()) {
      observa.emplace(dm.databaseName());
      QObject::connect(&retencao, &QTimer::timeout, [&] {
        if (!observa->retido(retido)) return;
        retencao.stop();
        linha("retido " + retido);
        solta.emplace(*observa, retido);
        qApp->installEventFilter(&*solta);
      });
      retencao.start(20);
    }
    executa(dm, janela, mensagens);
  }
  for (const QString &t : mensagens.textos()) std::printf("mensagem %s\n", t.toUtf8().constData());
  std::printf("fim\n");
  std::fflush(stdout);
  return dm.DesconectaBanco() ? 0 : 4;
}

// The kit import screen: the kit's folder is chosen and "&Importar" clicked.
const RegistroFilho kImportaKit("importa-kit", [] {
  return TelaNoFilho([](TRUX_Data_Module &dm, QWidget &janela, MensagensGravadas &) {
    TFImp_RUX tela(dm, &janela);
    Relator relator(tela.findChild<QLabel *>("Tabela_Label"), tela.findChild<QProgressBar *>("Arquivo_Gauge"));
    QTimer::singleShot(0, &tela, [&tela] {
      auto *lista = tela.findChild<QTreeView *>("DirectoryListBox1");
      lista->setCurrentIndex(qobject_cast<QFileSystemModel *>(lista->model())->index(ParametroFilho("ZOK_KIT")));
      tela.findChild<QPushButton *>("Importa_BitBtn")->click();
    });
    tela.exec();
  });
});

// The consistency screen, its run started.
const RegistroFilho kConsistencia("consistencia", [] {
  return TelaNoFilho([](TRUX_Data_Module &dm, QWidget &janela, MensagensGravadas &) {
    TFConsiste tela(dm, kCompetenciaKitSintetico, "202401A", &janela);
    QTimer::singleShot(0, &tela, [&tela] { tela.findChild<QPushButton *>("btnIncluir")->click(); });
    tela.exec();
  });
});

// The production import screen: the parent's file chosen, the register box checked and
// "&Importar" clicked.
const RegistroFilho kImportaRemessa("importa-remessa", [] {
  return TelaNoFilho([](TRUX_Data_Module &dm, QWidget &janela, MensagensGravadas &) {
    TFrmImportacao tela(dm, LeEstadoTrabalho(dm), &janela);
    QTimer::singleShot(0, &tela, [&tela] {
      const QString arquivo = ParametroFilho("ZOK_ARQUIVO");
      tela.findChild<QLineEdit *>("edtArquivo")->setText(arquivo);
      tela.findChild<QLineEdit *>("Edit1")->setText(QFileInfo(arquivo).fileName());
      tela.findChild<QCheckBox *>("CkbImportarProfissional")->setChecked(true);
      tela.OK_ButtonClick();
    });
    tela.exec();
  });
});

// The team import screen: the archive ZOK_ZIP typed, "Gravar" clicked and its question
// answered "Sim". The extraction prints "extraidos <bytes>" before each block; after its
// first block (an entry of more than one) it prints "extraindo" and holds until the
// parent's signal is pending, and then until the extraction's next look at its events is
// due.
const RegistroFilho kImportaEquipe("importa-equipe", [] {
  return TelaNoFilho([](TRUX_Data_Module &dm, QWidget &janela, MensagensGravadas &mensagens) {
    mensagens.responde(Botao::Sim);
    TFrmImportaEquipe tela(dm, &janela);
    equipe::ObservadorDeExtracao() = [](qint64 extraidos) {
      linha("extraidos " + QByteArray::number(extraidos));
      if (extraidos != 64 * 1024) return;
      linha("extraindo");
      AguardaSinal();
      QThread::msleep(kIntervaloEventosMs + 20);
    };
    QTimer::singleShot(0, &tela, [&tela] {
      tela.findChild<QLineEdit *>("edtArq")->setText(ParametroFilho("ZOK_ZIP"));
      tela.findChild<QPushButton *>("btnGravar")->click();
    });
    tela.exec();
    equipe::ObservadorDeExtracao() = {};
  });
});

// The maintenance screen, "Executar" clicked. At the first service line of its memo that
// holds ZOK_SEGURA it prints "em <ZOK_SEGURA>" and holds until the parent's signal is pending.
const RegistroFilho kManutencao("manutencao-tela", [] {
  return TelaNoFilho([](TRUX_Data_Module &dm, QWidget &janela, MensagensGravadas &) {
    TFrmRestoreBancoDados tela(dm, &janela);
    auto *memo = tela.findChild<QPlainTextEdit *>("Memo1");
    const QString alvo = ParametroFilho("ZOK_SEGURA");
    bool visto = false;
    QObject::connect(memo, &QPlainTextEdit::textChanged, &tela, [&] {
      if (visto || !memo->toPlainText().contains(alvo)) return;
      visto = true;
      linha("em " + alvo.toUtf8());
      AguardaSinal();
    });
    QTimer::singleShot(0, &tela, [&tela] { tela.findChild<QPushButton *>("btnGravar")->click(); });
    tela.exec();
  });
});

// Last-resort limits: for the child to reach the point it is signalled at, and for it
// to end after the signal (the whole test stays well inside ctest's limit).
constexpr int kAteOPontoMs = 45000;
constexpr int kAteOFimMs = 40000;

// Each row of `tabela` as another workstation sees it, in order: what a stopped run must
// leave as it found it.
QStringList Retrato(BancoTeste &banco, const QByteArray &tabela) {
  QStringList linhas = banco.consultaFora("SELECT * FROM " + tabela);
  linhas.sort();
  return linhas;
}

// Signals the child once it prints `marca`, then waits for its end, and for `aCaminho` on
// the way when it is given; prints the times from the signal. The child's output after
// the signal.
QByteArray SinalizaEm(ProcessoFilho &filho, const QByteArray &marca, int sinal, const QByteArray &aCaminho = {}) {
  if (!filho.espera(marca.constData(), kAteOPontoMs)) {
    // How the child ended tells a refused start, a crash and a run that went past the point.
    const int fim = filho.terminou(kAteOFimMs);
    ADD_FAILURE() << "never reached: " << marca.constData() << " (the child's end: " << fim << ")\n"
                  << filho.saida().constData();
    return {};
  }
  filho.sinaliza(sinal);
  QElapsedTimer relogio;
  relogio.start();
  const qsizetype sinalizado = filho.saida().size();
  if (!aCaminho.isEmpty()) {
    EXPECT_TRUE(filho.espera(aCaminho.constData(), kAteOFimMs)) << "never came: " << aCaminho.constData() << "\n"
                                                                << filho.saida().constData();
    std::printf("[ medida ] %s: do sinal a \"%s\" %lld ms\n", marca.constData(), aCaminho.constData(),
                static_cast<long long>(relogio.elapsed()));
  }
  EXPECT_TRUE(filho.espera("fim", kAteOFimMs)) << "no end after the signal\n" << filho.saida().constData();
  EXPECT_EQ(filho.terminou(kAteOFimMs), 0);
  std::printf("[ medida ] %s: do sinal ao fim do programa %lld ms\n", marca.constData(),
              static_cast<long long>(relogio.elapsed()));
  return filho.saida().mid(sinalizado);
}

// A stop that came while the engine held the first piece of `descricao` (core/db/pedacos.h)
// was taken once that piece had ended by itself, let go by the window's close: the
// engine's cancel played no part, and no second piece began. `saida`: all the child
// printed; `depois`: what it printed after the signal.
void ParouAoFimDoPrimeiroPedaco(const QByteArray &saida, const QByteArray &depois, const QByteArray &descricao) {
  EXPECT_TRUE(depois.contains("solto " + descricao + "\n")) << depois.constData();
  EXPECT_TRUE(depois.contains("concluida " + descricao + "\n")) << depois.constData();
  EXPECT_FALSE(saida.contains("cancelada " + descricao + "\n")) << saida.constData();
  EXPECT_EQ(saida.count("chamada " + descricao + "\n"), 1) << saida.constData();
}

// The value of the last "lidos" line after `depois` in the child's output.
int UltimoLido(const QByteArray &saida, qsizetype depois) {
  const qsizetype i = saida.lastIndexOf("\nlidos ");
  if (i < depois) return -1;
  return saida.mid(i + 7, saida.indexOf('\n', i + 1) - i - 7).toInt();
}

}  // namespace

// The kit's tables by group: each group commits by itself.
const char *const kGrupoProcedimentos[] = {"S_PA"};
const char *const kOutrosGrupos[] = {"S_PACBO", "S_CDN",   "S_PACID",  "CADMUN", "S_CID",
                                     "S_PAPA",  "S_PASRV", "S_PAREGR", "S_CEP"};

TEST(ParadaDuranteExecucao, KitImportStopsWithinTheTableTheSignalCameIn) {
  // Small tables except the procedures x occupations, whose step is the one signalled.
  QTemporaryDir kit;
  ASSERT_TRUE(kit.isValid());
  GeraKitSintetico(kit.path(), 0.01, {{"S_PACBO", 1.0}});
  constexpr int kRegistrosPacbo = 500000;  // of the file
  const QByteArray kDelete = "Delete from S_PACBO";
  struct Caso {
    int sinal;
    const char *marca;  // the child's line the signal is aimed at, where it holds
  };
  const Caso casos[] = {
      // Amid the table's records: a step that names no point of its own for messages.
      {SIGINT, "em Procedimento x CBO"},
      // Inside the emptying of the table, which goes in pieces: held in the engine at
      // its first row until the signal's close lets it go.
      {SIGTERM, "retido Delete from S_PACBO"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.marca);
    BancoAtualizado banco;
    banco.executaFora("UPDATE S_CTR SET CTR_MVM = '" + QByteArray(kCompetenciaKitSintetico) + "'");
    banco.executaFora("INSERT INTO S_PA (PA_CMP, PA_ID) VALUES ('199901', 'ANTIGO')");
    banco.executaFora("INSERT INTO S_PACBO (PACBO_PA, PACBO_CBO) VALUES ('ANTIGO', 'X')");
    // More than a piece's rows: the stop must come before the second piece.
    banco.insereLinhasFora("S_PACBO", "PACBO_PA, PACBO_CBO", "LPAD(I, 9, '0'), 'X'", kLinhasPorPedaco + 1000);
    const bool retida = QByteArray(c.marca).startsWith("retido ");
    if (retida) RetemComando(banco, kDelete, "S_PACBO", "DELETE");
    std::map<QByteArray, QStringList> antes;
    for (const char *t : kOutrosGrupos) antes[t] = Retrato(banco, t);
    ASSERT_TRUE(banco.dm.DesconectaBanco());  // the embedded engine holds the file for one process

    ProcessoFilho filho("importa-kit", {{"ZOK_PASTA", banco.pasta.path()},
                                        {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())},
                                        {"ZOK_KIT", kit.path()},
                                        {"ZOK_SEGURA", retida ? "" : c.marca},
                                        {"ZOK_RETIDO", retida ? kDelete : ""}});
    const QByteArray depois = SinalizaEm(filho, c.marca, c.sinal, retida ? "concluida " + kDelete : "");
    if (HasFailure()) return;

    // Nothing of the next step, no message, and no other long call than the table's
    // inserts and the undo.
    EXPECT_FALSE(depois.contains("tabela Descrição - CDN")) << depois.constData();
    EXPECT_FALSE(depois.contains("mensagem")) << depois.constData();
    for (const QByteArray &l : depois.split('\n')) {
      EXPECT_TRUE(!l.startsWith("chamada ") || l == "chamada ROLLBACK" || l.startsWith("chamada INSERT INTO S_PACBO "))
          << depois.constData();
    }
    if (retida) {
      ParouAoFimDoPrimeiroPedaco(filho.saida(), depois, kDelete);
    } else {
      const int lidos = UltimoLido(filho.saida(), filho.saida().size() - depois.size());
      EXPECT_LT(lidos, kRegistrosPacbo) << "the table was read to its end";
    }

    // The procedures' group was committed; the group the stop came in was undone, and
    // the groups after it never began.
    ASSERT_TRUE(banco.dm.ConectaBanco());
    if (retida) {
      EXPECT_FALSE(RetencaoEsgotada(banco, kDelete)) << "the close never let the statement go";
    }
    EXPECT_EQ(banco.consulta("SELECT COUNT(*) FROM S_PA WHERE PA_ID = 'ANTIGO'").asInteger(), 0);
    EXPECT_GT(banco.consulta("SELECT COUNT(*) FROM S_PA").asInteger(), 100);
    for (const char *t : kOutrosGrupos) EXPECT_EQ(Retrato(banco, t), antes[t]) << t;
  }
}

// Before its walk the consistency run only sends table-wide statements and reads: the
// first of them, the deletion of the old lines, is the one signalled, inside its first
// piece.
TEST(ParadaDuranteExecucao, ConsistencyStopsWithinAStatementBeforeItsWalk) {
  BancoAtualizado banco;
  const QByteArray exclui = "DELETE FROM S_PRD WHERE PRD_CMP < :vCMP_POSSIVEL";
  // Old lines for more than one piece, and one of the working competence.
  banco.insereLinhasFora("S_PRD", "PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_ORG, PRD_PA",
                         "'1234567', '201001', LPAD(I / 99, 3, '0'), LPAD(MOD(I, 99), 2, '0'), 'ZOK', '0301010072'",
                         kLinhasPorPedaco + 1000);
  banco.executaFora(
      "INSERT INTO S_PRD (PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_ORG, PRD_PA) VALUES ('1234567', '202401', '001', "
      "'01', 'ZOK', '0301010072')");
  RetemComando(banco, exclui, "S_PRD", "DELETE");
  const QStringList antes = Retrato(banco, "S_PRD");
  ASSERT_TRUE(banco.dm.DesconectaBanco());

  ProcessoFilho filho("consistencia", {{"ZOK_PASTA", banco.pasta.path()},
                                       {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())},
                                       {"ZOK_RETIDO", exclui}});
  const QByteArray depois = SinalizaEm(filho, "retido " + exclui, SIGTERM, "concluida " + exclui);
  if (HasFailure()) return;
  ParouAoFimDoPrimeiroPedaco(filho.saida(), depois, exclui);
  for (const QByteArray &l : depois.split('\n'))
    EXPECT_TRUE(!l.startsWith("chamada ") || l == "chamada ROLLBACK") << depois.constData();
  EXPECT_FALSE(depois.contains("mensagem")) << depois.constData();

  // Every line as it was: the deletion and all the run did before it were undone.
  ASSERT_TRUE(banco.dm.ConectaBanco());
  EXPECT_FALSE(RetencaoEsgotada(banco, exclui)) << "the close never let the statement go";
  EXPECT_EQ(Retrato(banco, "S_PRD"), antes);
}

// The production import, its register box checked, signalled while its professionals are
// inserted or while it copies its staged lines (each statement held inside the engine; a
// SIGHUP, the closed terminal, for the copy) and while the duplicates screen it opened for
// a repeated consolidated line is open: the import ends there and starts nothing new (no
// further statement, no patient, no copy), what it loaded waits staged, and the program
// ends. "Gravar" then brings each individualized line in once.
TEST(ParadaDuranteExecucao, ProductionImportStopsAtItsRegistersItsCopyAndAtTheDuplicatesScreen) {
  const QByteArray cmp = "201512";
  std::vector<QByteArray> individualizadas;
  for (int i = 1; i <= 30; ++i) individualizadas.push_back(RegistroIndividualizadoTeste(i, cmp));
  std::vector<QByteArray> comRepetida = {RegistroConsolidadoTeste("01", cmp), RegistroConsolidadoTeste("02", cmp),
                                         RegistroConsolidadoTeste("01", cmp)};
  comRepetida.insert(comRepetida.end(), individualizadas.begin(), individualizadas.end());
  const struct {
    int sinal;
    QByteArray retido;  // the statement held, on `tabela` where `condicao`; empty: none
    QByteArray tabela, condicao;
    const char *janela;  // without a held statement: the window signalled at
    std::vector<QByteArray> registros;
    bool cadastros;    // the professionals and patients stored (their commit came first)
    QStringList temp;  // S_PRD_TEMP afterwards, by origin
  } casos[] = {
      {SIGTERM, "INSERT INTO CADMED", "CADMED", {}, nullptr, individualizadas, false, {"ZKI|30"}},
      {SIGHUP, "copia das linhas ZKI", "S_PRD", "NEW.PRD_ORG = 'ZKI'", nullptr, individualizadas, true, {"ZKI|30"}},
      {SIGTERM, {}, {}, {}, "TFrmIportacaoDuplicada", comRepetida, false, {"ZKI|30", "ZOK|3"}},
  };
  for (const auto &c : casos) {
    const QByteArray marca = c.retido.isEmpty() ? QByteArray("janela modal ") + c.janela : "retido " + c.retido;
    SCOPED_TRACE(marca.constData());
    BancoAtualizado banco;
    banco.executaFora("UPDATE S_CTR SET CTR_MVM = '" + cmp + "'");
    if (!c.retido.isEmpty()) RetemComando(banco, c.retido, c.tabela, "INSERT", c.condicao);
    const QString arquivo = EscreveRemessaTeste(banco.pasta.path(), cmp, c.registros);
    ASSERT_TRUE(banco.dm.DesconectaBanco());

    ProcessoFilho filho("importa-remessa", {{"ZOK_PASTA", banco.pasta.path()},
                                            {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())},
                                            {"ZOK_ARQUIVO", arquivo},
                                            {"ZOK_RETIDO", QString::fromUtf8(c.retido)}});
    const QByteArray depois = SinalizaEm(filho, marca, c.sinal, c.retido.isEmpty() ? "" : "cancelada " + c.retido);
    if (HasFailure()) return;
    for (const QByteArray &l : depois.split('\n')) {
      EXPECT_TRUE(!l.startsWith("chamada ") || l.startsWith("chamada ROLLBACK")) << depois.constData();
      EXPECT_TRUE(!l.startsWith("mensagem ") || l.contains("deseja realmente fazer")) << depois.constData();
    }
    if (!c.retido.isEmpty()) {
      EXPECT_FALSE(depois.contains("concluida " + c.retido + "\n")) << depois.constData();
    }

    ASSERT_TRUE(banco.dm.ConectaBanco());
    if (!c.retido.isEmpty()) {
      EXPECT_FALSE(RetencaoEsgotada(banco, c.retido)) << "the engine's cancel never came";
    }
    EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM S_PRD"), QStringList{"0"});
    if (!c.cadastros) {
      EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM CADMED"), QStringList{"0"});
      EXPECT_EQ(banco.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"0"});
    }
    EXPECT_EQ(banco.consultaFora("SELECT PRD_ORG, COUNT(*) FROM S_PRD_TEMP GROUP BY 1 ORDER BY 1"), c.temp);
    SoltaRetencoes(banco);
    importacao::GravaLinhasLimpas(banco.dm);
    EXPECT_EQ(banco.consultaFora("SELECT COUNT(*), COUNT(DISTINCT PRD_SEQ) FROM S_PRD WHERE PRD_ORG = 'ZKI'"),
              QStringList{"30|30"});
  }
}

// A SIGTERM during the team archive's extraction ends the run before the emptying: the
// old teams stay, as the parent reads them once the child's connection has closed (with
// its commit), no more of the archive is extracted and no box follows the question.
TEST(ParadaDuranteExecucao, TeamImportStoppedDuringTheExtractionKeepsTheOldTeams) {
  BancoAtualizado banco;
  const QByteArray insere =
      "INSERT INTO S_EQESF (ESF_CMP, ESF_IBGE, ESF_CNES, ESF_NOME, ESF_SEQ) VALUES ('201401', '355030', '1234560', "
      "'ANTIGA', ";
  for (const char *seq : {"'1')", "'2')", "'3')"}) banco.executaFora(insere + seq);
  const QStringList antes = Retrato(banco, "S_EQESF");
  ASSERT_EQ(antes.size(), 3);
  const QString zip = banco.pasta.arquivo("EQUIPESESFBRASIL201402.zip");
  ASSERT_TRUE(GravaZip(zip, {{"EQUIPESESFBRASIL.txt", ArquivoDeEquipes(3000)}}));  // several blocks
  ASSERT_TRUE(banco.dm.DesconectaBanco());

  ProcessoFilho filho(
      "importa-equipe",
      {{"ZOK_PASTA", banco.pasta.path()}, {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())}, {"ZOK_ZIP", zip}});
  const QByteArray depois = SinalizaEm(filho, "extraindo", SIGTERM);
  if (HasFailure()) return;
  EXPECT_FALSE(depois.contains("extraidos ")) << depois.constData();
  QByteArrayList mensagens;
  for (const QByteArray &l : depois.split('\n'))
    if (l.startsWith("mensagem ")) mensagens.append(l);
  EXPECT_EQ(mensagens, QByteArrayList{"mensagem PROCESSO DEMORADO, DESEJA IMPORTAR?"}) << depois.constData();
  EXPECT_FALSE(QFile::exists(banco.pasta.arquivo("EQUIPESESFBRASIL.txt")));

  ASSERT_TRUE(banco.dm.ConectaBanco());
  EXPECT_EQ(Retrato(banco, "S_EQESF"), antes);
}

// A SIGTERM while the emptying of the team table is held in the engine inside its first
// piece (more old teams than a piece) is taken once that piece ends: the emptying is
// undone, no team of the file is stored, no box follows the question, and the program
// ends.
TEST(ParadaDuranteExecucao, TeamImportStoppedDuringTheEmptyingStoresNoTeamOfTheFile) {
  BancoAtualizado banco;
  const QByteArray esvazia = equipe::kEsvaziaEquipes;
  banco.insereLinhasFora("S_EQESF", "ESF_CMP, ESF_IBGE, ESF_CNES, ESF_NOME, ESF_SEQ",
                         "'201401', '355030', '1234560', 'ANTIGA', LPAD(I, 8, '0')", kLinhasPorPedaco + 1000);
  RetemComando(banco, esvazia, "S_EQESF", "DELETE");
  const QStringList antes = Retrato(banco, "S_EQESF");
  const QString zip = banco.pasta.arquivo("EQUIPESESFBRASIL201402.zip");
  ASSERT_TRUE(GravaZip(zip, {{"EQUIPESESFBRASIL.txt", ArquivoDeEquipes(10)}}));  // one block: no hold in it
  ASSERT_TRUE(banco.dm.DesconectaBanco());

  ProcessoFilho filho("importa-equipe", {{"ZOK_PASTA", banco.pasta.path()},
                                         {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())},
                                         {"ZOK_ZIP", zip},
                                         {"ZOK_RETIDO", esvazia}});
  const QByteArray depois = SinalizaEm(filho, "retido " + esvazia, SIGTERM, "concluida " + esvazia);
  if (HasFailure()) return;
  ParouAoFimDoPrimeiroPedaco(filho.saida(), depois, esvazia);
  for (const QByteArray &l : depois.split('\n')) {
    EXPECT_TRUE(!l.startsWith("chamada ") || l == "chamada ROLLBACK") << depois.constData();
    EXPECT_TRUE(!l.startsWith("mensagem ") || l == "mensagem PROCESSO DEMORADO, DESEJA IMPORTAR?")
        << depois.constData();
  }

  ASSERT_TRUE(banco.dm.ConectaBanco());
  EXPECT_FALSE(RetencaoEsgotada(banco, esvazia)) << "the close never let the statement go";
  EXPECT_EQ(Retrato(banco, "S_EQESF"), antes);
}

// A SIGTERM during the maintenance's backup, and during its restore into the scratch
// database, ends the run there with no box and the program ends: the database opens as it
// was, and beside it is neither a scratch database nor a kept copy of today.
TEST(ParadaDuranteExecucao, MaintenanceStoppedInItsBackupOrItsRestoreLeavesTheDatabase) {
  for (const char *alvo : {"writing data for table", "restoring data for table"}) {
    SCOPED_TRACE(alvo);
    BancoAtualizado banco;
    // Lines enough that the restore still reads the backup when the first table's data comes.
    banco.insereLinhasFora("S_PRD", "PRD_UID, PRD_CMP, PRD_ORG, PRD_CNSMED", "'Z' || I, '202601', 'ZOK', '7000' || I",
                           20000);
    const QStringList antes = Retrato(banco, "S_PRD");
    ASSERT_TRUE(banco.dm.DesconectaBanco());

    ProcessoFilho filho("manutencao-tela", {{"ZOK_PASTA", banco.pasta.path()},
                                            {"ZOK_BANCO", QFile::decodeName(banco.dm.databaseName())},
                                            {"ZOK_SEGURA", alvo}});
    const QByteArray depois = SinalizaEm(filho, QByteArray("em ") + alvo, SIGTERM);
    if (HasFailure()) return;
    EXPECT_FALSE(depois.contains("mensagem")) << depois.constData();

    ASSERT_TRUE(banco.dm.ConectaBanco()) << banco.dm.ultimoErro().toStdString();
    EXPECT_EQ(Retrato(banco, "S_PRD"), antes);
    EXPECT_EQ(QDir(banco.pasta.path()).entryList({"*.tmp", "ZOKMAG[0-9]*"}, QDir::Files | QDir::Hidden | QDir::Dirs),
              QStringList{});
  }
}
