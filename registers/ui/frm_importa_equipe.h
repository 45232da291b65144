#pragma once
// TFrmImportaEquipe, "Importar Equipe": the national health-team archive, chosen or typed,
// is extracted beside itself, the team table emptied and filled again from the extracted
// file, one committed row per team, with the progress in the gauge. Closing the screen
// during the run stops it: during the extraction or the count (before the emptying) the
// table stays as it was; during the emptying, nothing of the file is stored (the
// emptying undone, or the table empty where its commit came first); after it, at the
// next line, the rows committed until then stay.

#include <QDialog>
#include <memory>

#include "core/ui/common/dialogo_execucao.h"

namespace Ui {
class TFrmImportaEquipe;
}
class TRUX_Data_Module;

class TFrmImportaEquipe : public DialogoDeExecucao {
  Q_OBJECT

 public:
  explicit TFrmImportaEquipe(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmImportaEquipe() override;

  void btnPesqArqClick();
  void btnGravarClick();

 private:
  std::unique_ptr<Ui::TFrmImportaEquipe> ui;
  TRUX_Data_Module &dm_;
};
