#pragma once
// TFrmInstall, the only window of the updater: two lines of text, fixed size, no close
// box. Once it is first shown it runs the update (installer/atualizador.h) and then
// ends the application.

#include <QWidget>
#include <memory>

#include "installer/atualizador.h"

namespace Ui {
class TFrmInstall;
}

class TFrmInstall : public QWidget {
 public:
  explicit TFrmInstall(QWidget *parent = nullptr);
  ~TFrmInstall() override;

  Atualizador atualizador;
  void FormActivate();

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  std::unique_ptr<Ui::TFrmInstall> ui;
  bool iniciado_ = false;
};
