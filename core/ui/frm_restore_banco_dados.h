#pragma once
// The maintenance screen: rebuilds the database by a backup and an immediate restore,
// keeping the old file beside it under today's name, at most once a day. A close during
// the backup or the restore into the scratch database (the operator's, or the program's
// end) stops the run there and closes the screen, the database as it was; once the
// database has been replaced the run ends its work first.

#include <memory>

#include "core/ui/common/dialogo_execucao.h"
#include "core/ui/common/execucao_servico.h"

class TRUX_Data_Module;

namespace Ui {
class TFrmRestoreBancoDados;
}

class TFrmRestoreBancoDados : public DialogoDeExecucao {
 public:
  explicit TFrmRestoreBancoDados(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmRestoreBancoDados() override;

 private:
  void btnGravarClick();

  TRUX_Data_Module &dm_;
  std::unique_ptr<Ui::TFrmRestoreBancoDados> ui;
};
