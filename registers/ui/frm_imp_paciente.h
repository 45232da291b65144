#pragma once
// TFrmImpPaciente, "Importar Paciente": reads a patient file chosen in an open dialog
// and adds the patients that the register lacks, each committed as it goes in. While
// it runs both buttons are disabled and "Aguarde o processamento!" is shown; a close
// request then stops the import before its next line (the patients already added stay)
// and closes the screen.
#include <memory>

#include "core/ui/common/dialogo_execucao.h"

namespace Ui {
class TFrmImpPaciente;
}
class QFileDialog;
class TRUX_Data_Module;

class TFrmImpPaciente : public DialogoDeExecucao {
  Q_OBJECT

 public:
  explicit TFrmImpPaciente(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmImpPaciente() override;

  void OK_ButtonClick();
  bool importando() const { return emExecucao(); }
  // The open dialog while it is open (tests answer it), else nullptr.
  QFileDialog *OpenDialog1() const { return openDialog_; }

 private:
  std::unique_ptr<Ui::TFrmImpPaciente> ui;
  TRUX_Data_Module &dm_;
  QFileDialog *openDialog_ = nullptr;
};
