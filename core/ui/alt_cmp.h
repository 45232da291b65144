#pragma once
// TFALT_CMP, "Altera Competência": changes the working competence of the control row
// (core/controle.h). The screen loads the stored competence when first shown, stays
// open after a save, and the main window reloads its working state after it closes.
// "Gravar" is enabled only while a month of the list is selected; it is disabled after
// the refusal for existing production and from the start of a save, and enabled
// again when the operator picks a month.

#include <QDialog>
#include <memory>

namespace Ui {
class TFALT_CMP;
}
class TRUX_Data_Module;

class TFALT_CMP : public QDialog {
  Q_OBJECT

 public:
  explicit TFALT_CMP(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFALT_CMP() override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Gravar();

  std::unique_ptr<Ui::TFALT_CMP> ui;
  TRUX_Data_Module &dm_;
  bool carregado_ = false;
};
