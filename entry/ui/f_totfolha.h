#pragma once
// TFTotFolha, "Total da Folha": the operator confirms the total quantity of a sheet
// before it is saved. Enter confirms the typed total, Esc cancels; closing the window
// confirms the total shown.
#include <QDialog>
#include <memory>

namespace Ui {
class TFTotFolha;
}

class TFTotFolha : public QDialog {
  Q_OBJECT

 public:
  // `soma`: the total the prompt shows first.
  explicit TFTotFolha(qint64 soma, QWidget *parent = nullptr);
  ~TFTotFolha() override;

  // Read after the prompt closes.
  bool TotalCancelado = false;
  // 0 when cancelled or when the field does not hold a whole number.
  qint64 TotalDigitado = 0;

  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void Fecha(bool cancelado);

  std::unique_ptr<Ui::TFTotFolha> ui;
};
