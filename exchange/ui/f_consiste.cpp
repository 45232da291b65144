#include "exchange/ui/f_consiste.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <algorithm>

#include "ui_f_consiste.h"

// The screen's progress bar and the operator's stop request.
class TFConsiste::Andamento : public AndamentoConsistencia {
 public:
  Andamento(QProgressBar &barra, const bool &parar) : barra_(barra), parar_(parar) {}
  void defineMaximo(int maximo) override {
    // A maximum of 0 would turn the bar into a busy indicator: it stays an empty bar.
    barra_.setRange(0, std::max(1, maximo));
    barra_.setValue(0);
  }
  void definePosicao(int posicao) override { barra_.setValue(std::clamp(posicao, 0, barra_.maximum())); }
  bool processaEventos() override {
    QApplication::processEvents();
    return parar_;
  }

 private:
  QProgressBar &barra_;
  const bool &parar_;
};

TFConsiste::TFConsiste(TRUX_Data_Module &dm, const QByteArray &competenciaAtual, const QByteArray &versaoKit,
                       QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFConsiste>()), consistencia_(dm, competenciaAtual, versaoKit) {
  ui->setupUi(this);
  connect(ui->btnIncluir, &QPushButton::clicked, this, &TFConsiste::btnIncluirClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFConsiste::close);
}

TFConsiste::~TFConsiste() = default;

void TFConsiste::btnIncluirClick() {
  if (emExecucao_) return;
  emExecucao_ = true;
  pedidoParar_ = false;
  ui->btnIncluir->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Andamento andamento(*ui->ProgressBar1, pedidoParar_);
  ultimoResultado_ = consistencia_.ExecutaTela(andamento);
  QApplication::restoreOverrideCursor();
  ui->btnIncluir->setEnabled(true);
  emExecucao_ = false;
  if (pedidoParar_) {
    pedidoParar_ = false;
    QDialog::reject();
  }
}

void TFConsiste::reject() {
  if (emExecucao_) {
    pedidoParar_ = true;
    return;
  }
  QDialog::reject();
}

void TFConsiste::closeEvent(QCloseEvent *e) {
  if (emExecucao_) {
    pedidoParar_ = true;
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}
