#pragma once
// TFDados_Locais: the body responsible for the information and the destination
// secretariat, saved into the control row (core/controle.h). Loaded when first shown;
// "Gravar" saves, commits and closes; Enter moves to the next control; Esc closes.

#include <QDialog>
#include <memory>

namespace Ui {
class TFDados_Locais;
}
class TRUX_Data_Module;
class TecladoEntrada;

class TFDados_Locais : public QDialog {
  Q_OBJECT

 public:
  explicit TFDados_Locais(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TFDados_Locais() override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Gravar();

  std::unique_ptr<Ui::TFDados_Locais> ui;
  TRUX_Data_Module &dm_;
  TecladoEntrada *teclado_ = nullptr;
  bool carregado_ = false;
};
