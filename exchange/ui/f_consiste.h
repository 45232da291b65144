#pragma once
// The consistency screen: starts the run with "&Consistir" and shows its progress.
// While the run goes on its button is disabled; closing the screen (Sair, Esc, the
// window's close) asks the run to stop at the next line, which rolls back what it has
// not committed, and the screen closes when the run has stopped.

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "exchange/consiste.h"

class TRUX_Data_Module;
class QCloseEvent;

namespace Ui {
class TFConsiste;
}

class TFConsiste : public QDialog {
  Q_OBJECT
 public:
  // `competenciaAtual` and `versaoKit` come from the main window's working state.
  TFConsiste(TRUX_Data_Module &dm, const QByteArray &competenciaAtual, const QByteArray &versaoKit,
             QWidget *parent = nullptr);
  ~TFConsiste() override;

  // The run itself, for the export, which drives it without showing this screen.
  Consistencia &consistencia() { return consistencia_; }
  bool emExecucao() const { return emExecucao_; }
  // The result of the last run started from this screen.
  Consistencia::Resultado ultimoResultado() const { return ultimoResultado_; }

  void btnIncluirClick();

 public Q_SLOTS:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent *e) override;

 private:
  std::unique_ptr<Ui::TFConsiste> ui;
  Consistencia consistencia_;
  bool emExecucao_ = false;
  bool pedidoParar_ = false;
  Consistencia::Resultado ultimoResultado_ = Consistencia::Resultado::Concluida;
};
