#pragma once
// TFrmImpProfissional, "Importar Profissional": reads a professional file chosen by the
// operator and adds the professionals and pairs the register lacks. After a failed
// import its buttons stay disabled and its notice shown until the screen is closed.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmImpProfissional;
}
class TRUX_Data_Module;

class TFrmImpProfissional : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmImpProfissional(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFrmImpProfissional() override;

  void OK_ButtonClick();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  std::unique_ptr<Ui::TFrmImpProfissional> ui;
  TRUX_Data_Module &dm_;
  bool importando_ = false;
};
