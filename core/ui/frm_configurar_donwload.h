#pragma once
// TFrmConfigurarDonwload, "Configurar rotina de donwload ": turns the automatic update
// check (DONWLOAD of ZOKMAG.ini) on or off. When first shown the box is checked for
// "1", unchecked for "0" and left unchecked otherwise; "Gravar" writes "1" or "0",
// confirms and closes. The main window runs the update check after it closes.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmConfigurarDonwload;
}

class TFrmConfigurarDonwload : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmConfigurarDonwload(QWidget *parent = nullptr);
  ~TFrmConfigurarDonwload() override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void btnGravarClick();

  std::unique_ptr<Ui::TFrmConfigurarDonwload> ui;
  bool ativado_ = false;
};
