#pragma once
// TFRM_LEIAME: the read-me viewer. On creation it reads ZOK_LEIAME.txt of the program
// folder (found without regard to case) into a read-only memo; a missing or
// unreadable file is reported and the memo stays empty, and the viewer still opens.

#include <QDialog>
#include <memory>

namespace Ui {
class TFRM_LEIAME;
}

class TFRM_LEIAME : public QDialog {
  Q_OBJECT

 public:
  explicit TFRM_LEIAME(QWidget *parent = nullptr);
  ~TFRM_LEIAME() override;

 private:
  std::unique_ptr<Ui::TFRM_LEIAME> ui;
};
