#pragma once
// TFrmConvCBO, "Conversão de CBO na Competencia Ago/Set/2011": runs the occupation-code
// conversion of the competences 201108 and 201109 once per opening, writes its report to
// the file the operator names and opens it in the desktop's viewer. Commits nothing: the
// changes wait for the shared transaction's next commit. A close request during the run
// stops it: its changes are undone, no report is left, and the screen closes.

#include <QString>
#include <memory>

#include "core/ui/common/dialogo_execucao.h"

namespace Ui {
class TFrmConvCBO;
}
class TRUX_Data_Module;

class TFrmConvCBO : public DialogoDeExecucao {
  Q_OBJECT

 public:
  explicit TFrmConvCBO(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmConvCBO() override;

  void btnGravarClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  std::unique_ptr<Ui::TFrmConvCBO> ui;
  TRUX_Data_Module &dm_;
  QString pastaInicial_;
};
