#pragma once
// TFrmImpProfissional, "Importar Profissional": reads a professional file chosen by the
// operator and adds the professionals and pairs the register lacks. While it runs both
// buttons are disabled and "Aguarde o processamento!" is shown, and the screen cannot be
// closed.

#include <memory>

#include "core/ui/common/dialogo_execucao.h"

namespace Ui {
class TFrmImpProfissional;
}
class TRUX_Data_Module;

class TFrmImpProfissional : public DialogoDeExecucao {
  Q_OBJECT

 public:
  explicit TFrmImpProfissional(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmImpProfissional() override;

  void OK_ButtonClick();

 private:
  std::unique_ptr<Ui::TFrmImpProfissional> ui;
  TRUX_Data_Module &dm_;
};
