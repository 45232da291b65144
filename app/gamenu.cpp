#include "app/gamenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <stdexcept>

#include "app/sinais_encerramento.h"
#include "core/db/atualiza_banco.h"
#include "core/base/configuracao.h"
#include "core/base/encerramento.h"
#include "core/db/data_module.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/session/sessao.h"
#include "core/base/texto.h"
#include "core/ui/dir_param.h"
#include "core/ui/usplash.h"
#include "core/ui/verifica_nova_versao.h"
#include "ui_gamenu.h"

namespace {

// The schema version marker as the upgrade chain reads and writes it: the text of
// Estado_Sistema_Label, repainted at once so that the operator sees the chain advance.
class MarcadorLabel : public MarcadorVersao {
 public:
  explicit MarcadorLabel(QLabel *label) : label_(label) {}
  QByteArray texto() const override { return texto::deQString(label_->text()); }
  void define(const QByteArray &marcador) override {
    label_->setText(texto::paraQString(marcador));
    label_->repaint();
  }

 private:
  QLabel *label_;
};

QString q(const QByteArray &bytes) { return texto::paraQString(bytes); }

}  // namespace

TF_GAMENU::TF_GAMENU(TRUX_Data_Module &dm, QWidget *parent)
    : QMainWindow(parent), VersaoPrograma(kVersaoPrograma), ui(std::make_unique<Ui::TF_GAMENU>()), dm_(dm) {
  MarcaEncerramento(false);  // the program's run begins with its window
  ui->setupUi(this);
  // A submenu is an item of the menu by its own name as well.
  for (QMenu *m : findChildren<QMenu *>()) m->menuAction()->setObjectName(m->objectName());
  for (const ItemMenu &item : ItensMenu())
    if (!itemMenu(item.nome)) throw std::logic_error(std::string("menu item missing: ") + item.nome);
  DefineEstadoMenu(EstadoProjeto());

  painelAtalhos_ = new QLabel(QStringLiteral("Ctrl+C - ZOK-Consolidado / Ctrl+I - ZOK-Individualizada"), this);
  painelAtalhos_->setObjectName(QStringLiteral("PainelAtalhos"));
  painelAtalhos_->setFixedWidth(330);
  painelConexao_ = new QLabel(this);
  painelConexao_->setObjectName(QStringLiteral("PainelConexao"));
  painelVersao_ = new QLabel(this);
  painelVersao_->setObjectName(QStringLiteral("PainelVersao"));
  statusBar()->addWidget(painelAtalhos_);
  statusBar()->addWidget(painelConexao_);
  statusBar()->addWidget(painelVersao_, 1);
  atualizacao_ = std::make_unique<VerificacaoVersao>(
      dm_, VerificacaoVersao::Janela{this, painelConexao_, painelVersao_, ui->BaixarVersesdoZOK1,
                                     [this] { return VersaoPrograma; },
                                     [this] { return texto::deQString(ui->Sigla_Label->text()); }});
  // Install was started: the window closes normally, so the closing commit runs.
  atualizacao_->EncerraPrograma = [this] { close(); };

  AbreDirParam = [this] {
    TDir_param dialogo(dm_, this);
    dialogo.exec();
  };

  connect(ui->Sair, &QAction::triggered, this, &QWidget::close);
  connect(ui->OPEBCO, &QAction::triggered, this, [this] { ExecutaComando([this] { OPEBCOClick(); }); });
  auto *ctrlC = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
  auto *ctrlI = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
  connect(ctrlC, &QShortcut::activated, this, [this] { AtalhoProducao("PRDCON"); });
  connect(ctrlI, &QShortcut::activated, this, [this] { AtalhoProducao("PRDIND"); });
  LigaAcoesMenu();
}

TF_GAMENU::~TF_GAMENU() = default;

QByteArray TF_GAMENU::Usuario() const { return texto::deQString(ui->LM_USERNAME->text()); }

QAction *TF_GAMENU::itemMenu(const QByteArray &nome) const { return findChild<QAction *>(QString::fromLatin1(nome)); }

void TF_GAMENU::DefineEstadoMenu(const std::vector<EstadoItem> &estado) {
  const auto itens = ItensMenu();
  for (std::size_t i = 0; i < itens.size() && i < estado.size(); ++i) {
    QAction *a = itemMenu(itens[i].nome);
    a->setEnabled(estado[i].habilitado);
    a->setVisible(estado[i].visivel);
  }
}

void TF_GAMENU::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // The start-up runs once, after the window is on screen; the activations that its
  // own dialogs cause never run it again.
  if (iniciado_) return;
  iniciado_ = true;
  QTimer::singleShot(0, this, [this] { ExecutaComando([this] { Inicia(); }); });
}

void TF_GAMENU::closeEvent(QCloseEvent *event) {
  MarcaEncerramento();
  // A second close request (another signal) while the connection closes waits for it.
  if (fechando_) {
    event->ignore();
    return;
  }
  // The connection is the running command's until it has returned: its screens close
  // first, and its end closes the window.
  if (comandosEmCurso_ > 0 || QApplication::activeModalWidget()) {
    event->ignore();
    fecharAoTerminar_ = true;
    if (!fechandoTelas_) {
      fechandoTelas_ = true;
      FechaTelasEmOrdem([janela = QPointer<TF_GAMENU>(this)] {
        if (!janela) return;
        janela->fechandoTelas_ = false;
        if (janela->comandosEmCurso_ == 0) janela->close();
      });
    }
    return;
  }
  fechando_ = true;
  // The closing commit writes what was left pending: a failure must not vanish. The
  // window keeps painting while the engine writes its cache back, and says so (after a
  // large run that takes seconds); no command starts meanwhile (the end is marked).
  statusBar()->showMessage(QStringLiteral("Gravando o banco de dados…"));
  QApplication::setOverrideCursor(Qt::BusyCursor);
  repaint();
  const bool fechou = dm_.DesconectaBanco([] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return false;
  });
  QApplication::restoreOverrideCursor();
  statusBar()->clearMessage();
  fechando_ = false;
  if (!fechou) MostraErro(dm_.ultimoErro());
  QMainWindow::closeEvent(event);
}

void TF_GAMENU::ExecutaComando(const std::function<void()> &comando) {
  if (EncerramentoPedido()) return;
  struct EmCurso {
    TF_GAMENU &w;
    explicit EmCurso(TF_GAMENU &janela) : w(janela) { ++w.comandosEmCurso_; }
    ~EmCurso() {
      if (--w.comandosEmCurso_ == 0 && w.fecharAoTerminar_) QTimer::singleShot(0, &w, &QWidget::close);
    }
  } emCurso(*this);
  Protegido(comando);
}

bool TF_GAMENU::TentaConectar(const QString &pasta) {
  try {
    dm_.ApontaBanco(pasta);
    return dm_.ConectaBanco();
  } catch (const std::exception &) {
    return false;  // any error of this attempt is a failed attempt; the next one follows
  }
}

void TF_GAMENU::Inicia() {
  ui->Versao_Label->setText(QString::fromLatin1(kVersaoPrograma));
  const QString banco = q(configuracao::LeIni("BANCO", texto::deQString(PastaPrograma() + "/")));
  bool conectado = false;
  if (!banco.isEmpty()) {
    conectado = TentaConectar(banco);
    if (!conectado && !dm_.bancoIncompleto()) conectado = TentaConectar(QStringLiteral("localhost:") + banco);
  }
  // A database shut down or left aside by a restore or maintenance cut short is never
  // replaced by another one: the operator is told which copy to restore.
  if (!conectado && dm_.bancoIncompleto()) {
    MostraErro(dm_.ultimoErro());
    close();
    return;
  }
  if (!conectado) {
    if (AbreDirParam) AbreDirParam();
    if (EncerramentoPedido()) return;
    if (!dm_.ConectaBanco()) {
      if (dm_.bancoIncompleto()) MostraErro(dm_.ultimoErro());
      close();
      return;
    }
  }
  if (!Entra()) return;
  VerificaNovaVersao();
}

// Start-up steps 6 to 9, also run again when "Banco de Dados" changed the database.
// False when the program ends.
bool TF_GAMENU::Entra() {
  Muda_Label_CMP();
  {
    TFrmSplash login(dm_, this);
    if (login.exec() != QDialog::Accepted) {
      close();
      return false;
    }
    ui->LM_USERNAME->setText(q(login.UsuarioLogado));
  }
  // Rights of another database or user never carry over, even when the chain fails.
  DefineEstadoMenu(EstadoProjeto());
  if (!AtualizaBanco()) return false;
  AplicaDireitosMenu();
  return true;
}

void TF_GAMENU::Muda_Label_CMP() {
  const EstadoTrabalho e = LeEstadoTrabalho(dm_);
  CompetenciaAtual = e.CompetenciaAtual;
  CompetenciaExtenso = e.CompetenciaExtenso;
  MesAtual = e.MesAtual;
  AnoAtual = e.AnoAtual;
  VersaoKit = e.VersaoKit;
  ui->AnoMes_Label->setText(q(e.CompetenciaExtenso));
  ui->Condic_Label->setText(q(e.tipo));
  ui->Estado_Sistema_Label->setText(q(e.marcador));
  ui->Sigla_Label->setText(q(e.VersaoKit));
  setWindowTitle(QStringLiteral("ZOK Eletrônico - YUQ - ") + q(e.nome));
}

bool TF_GAMENU::AtualizaBanco() {
  MarcadorLabel marcador(ui->Estado_Sistema_Label);
  if (AtualizaVersaoBanco(dm_, marcador)) return true;
  MostraInformacao(QStringLiteral("Problemas para Atualizar Banco de Dados\rO programa será finalizado"));
  close();
  return false;
}

void TF_GAMENU::AplicaDireitosMenu() {
  std::vector<EstadoItem> estado = EstadoProjeto();
  const QByteArray usuario = Usuario();
  AplicaDireitos(estado, LeAcessos(dm_, usuario), usuario);
  DefineEstadoMenu(estado);
}

void TF_GAMENU::VerificaNovaVersao() { atualizacao_->VerificaNovaVersao(); }

void TF_GAMENU::AtalhoProducao(const char *item) {
  // The keys follow the rights: the item and its menu must be open to the user.
  QAction *a = itemMenu(item);
  QAction *menu = ui->PRD->menuAction();
  if (a->isEnabled() && a->isVisible() && menu->isEnabled() && menu->isVisible()) a->trigger();
}

void TF_GAMENU::OPEBCOClick() {
  const QByteArray antes = dm_.databaseName();
  if (AbreDirParam) AbreDirParam();
  if (EncerramentoPedido()) return;
  if (!dm_.ConectaBanco()) {
    if (dm_.bancoIncompleto()) MostraErro(dm_.ultimoErro());
    close();
    return;
  }
  // Another database: its working state, its login, its schema and its rights.
  if (dm_.databaseName() != antes)
    Entra();
  else
    Muda_Label_CMP();
}
