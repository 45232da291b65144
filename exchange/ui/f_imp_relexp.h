#pragma once
// The control-report viewer: shows a report file in a read-only fixed-pitch memo and
// prints it. Printing makes the printer chosen in the dialog the user's default.

#include <QDialog>
#include <QString>
#include <memory>

class QPrinter;
class QPrintDialog;
class QShowEvent;

namespace Ui {
class TFImp_Relexp;
}

class TFImp_Relexp : public QDialog {
  Q_OBJECT
 public:
  // `caminho`: the report file, read each time the screen is shown.
  explicit TFImp_Relexp(const QString &caminho, QWidget *parent = nullptr);
  ~TFImp_Relexp() override;

  // Empties the memo and loads the report; its path becomes the caption. A file that
  // cannot be read shows the default error box.
  void FormActivate();
  // "&Imprimir": the print dialog `impressora`, then ImprimeEm with its printer
  // (nothing on Cancel). Errors show the default error box.
  void BitBtn2Click();
  // What follows the dialog's OK: makes the chosen CUPS queue the default, then prints
  // every memo line as one printed line with the memo's font. Raises on failure.
  void ImprimeEm(QPrinter &impressora);

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  std::unique_ptr<Ui::TFImp_Relexp> ui;
  QString caminho_;
  std::unique_ptr<QPrinter> impressora_;
  QPrintDialog *dialogo_ = nullptr;
};
