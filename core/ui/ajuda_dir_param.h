#pragma once
// Help screen of the database-folder dialog: a fixed text and "Sair".

#include <QDialog>
#include <memory>

namespace Ui {
class TFAjuda_Dir_Param;
}

class TFAjuda_Dir_Param : public QDialog {
 public:
  explicit TFAjuda_Dir_Param(QWidget *parent = nullptr);
  ~TFAjuda_Dir_Param() override;

 private:
  std::unique_ptr<Ui::TFAjuda_Dir_Param> ui;
};
