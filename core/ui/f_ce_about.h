#pragma once
// TF_CeAbout, "Sobre o Sistema": the about box with the program version.

#include <QDialog>
#include <memory>

namespace Ui {
class TF_CeAbout;
}

class TF_CeAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TF_CeAbout(QWidget *parent = nullptr);
  ~TF_CeAbout() override;

 private:
  std::unique_ptr<Ui::TF_CeAbout> ui;
};
