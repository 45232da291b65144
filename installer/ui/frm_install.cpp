#include "installer/ui/frm_install.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "ui_frm_install.h"

TFrmInstall::TFrmInstall(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TFrmInstall>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(size());
  atualizador.Minimiza = [this] { showMinimized(); };
  atualizador.Restaura = [this] {
    showNormal();
    raise();
  };
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { atualizador.PedeFim(); });
  // Tests that run the real program with no main program to wait for set the fixed
  // waits for its end (milliseconds, each) here; unset, they stay.
  bool definida = false;
  const int espera = qEnvironmentVariableIntValue("ZOK_INSTALL_ESPERA_MS", &definida);
  if (definida && espera >= 0) atualizador.esperas = {espera, espera, espera};
}

TFrmInstall::~TFrmInstall() = default;

void TFrmInstall::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Restoring the window shows it again: the update runs once.
  if (iniciado_) return;
  iniciado_ = true;
  QTimer::singleShot(0, this, &TFrmInstall::FormActivate);
}

void TFrmInstall::closeEvent(QCloseEvent *event) {
  atualizador.PedeFim();
  QWidget::closeEvent(event);
}

void TFrmInstall::FormActivate() {
  atualizador.Executa();
  QCoreApplication::quit();
}
