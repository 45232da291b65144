#include "exchange/ui/f_consiste.h"

#include <QApplication>
#include <QCloseEvent>

#include "exchange/ui/andamento_barra.h"
#include "ui_f_consiste.h"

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
  AndamentoBarra andamento(*ui->ProgressBar1, pedidoParar_);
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
