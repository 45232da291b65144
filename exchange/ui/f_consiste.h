#pragma once
// The consistency screen: starts the run with "&Consistir" and shows its progress.
// While the run goes on its button is disabled; closing the screen (Sair, Esc, the
// window's close) asks the run to stop at the next line, which rolls back what it has
// not committed, and the screen closes when the run has stopped.

#include <QByteArray>
#include <memory>

#include "exchange/consiste.h"
#include "core/ui/common/dialogo_execucao.h"

class TRUX_Data_Module;

namespace Ui {
class TFConsiste;
}

class TFConsiste : public DialogoDeExecucao {
  Q_OBJECT
 public:
  // `competenciaAtual` and `versaoKit` come from the main window's working state.
  TFConsiste(TRUX_Data_Module &dm, const QByteArray &competenciaAtual, const QByteArray &versaoKit,
             QWidget *parent = nullptr);
  ~TFConsiste() override;

  // The run itself, for the export, which drives it without showing this screen.
  Consistencia &consistencia() { return consistencia_; }
  // The result of the last run started from this screen.
  Consistencia::Resultado ultimoResultado() const { return ultimoResultado_; }

  void btnIncluirClick();

 private:
  std::unique_ptr<Ui::TFConsiste> ui;
  Consistencia consistencia_;
  Consistencia::Resultado ultimoResultado_ = Consistencia::Resultado::Concluida;
};
