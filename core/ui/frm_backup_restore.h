#pragma once
// The backup/restore screen: writes a backup file chosen by the operator, or restores
// one over the open database (through a scratch copy first, so a bad file leaves the
// database as it was). Created for one use and deleted by the caller, which reads Tag
// afterwards: 1 after a successful backup, 0 after a cancelled one. Callers that only
// want a backup disable btnRestaure() before exec(). A close during a backup, or during a
// restore before the database is replaced, stops it and closes the screen: no file is
// written and the database is as it was.

#include <QString>
#include <memory>

#include "core/db/backup_restore.h"
#include "core/ui/common/dialogo_execucao.h"
#include "core/ui/common/execucao_servico.h"

class QPushButton;
class TRUX_Data_Module;

namespace Ui {
class TFRM_BACKUP_RESTORE;
}

class TFRM_BACKUP_RESTORE : public DialogoDeExecucao {
 public:
  explicit TFRM_BACKUP_RESTORE(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFRM_BACKUP_RESTORE() override;

  int Tag = 0;
  QPushButton *btnRestaure() const;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void btnBackupClick();
  void btnRestaureClick();
  // The save or open dialog in the BACKUP folder; the chosen file, or empty when cancelled.
  QString escolheArquivo(bool salvar);

  TRUX_Data_Module &dm_;
  std::unique_ptr<Ui::TFRM_BACKUP_RESTORE> ui;
  std::unique_ptr<ServicoBanco> backup_;  // IBBackupService1, prepared on show
  QString pastaBackup_;                   // BACKUP as read on show
  bool ativado_ = false;
};
