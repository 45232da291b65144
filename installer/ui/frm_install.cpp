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
#ifdef ZOK_TESTE_ESPERA_MS
  // The tests' build of the program, run with no main program to wait for: each fixed
  // wait for its end lasts this long (milliseconds).
  atualizador.esperas = {ZOK_TESTE_ESPERA_MS, ZOK_TESTE_ESPERA_MS, ZOK_TESTE_ESPERA_MS};
#endif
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
