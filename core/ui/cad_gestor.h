#pragma once
// TF_Cad_Gestor, "Cadastro do Gestor": the kind of manager, its establishment code,
// name and municipality, and how the establishments register is reached, saved into
// the control row (core/controle.h). Loaded on creation. Leaving the name removes its
// accents; leaving the municipality looks its name up and refuses an unknown code.
// "OK" checks, saves, commits and closes; a failed save shows the database's text and
// keeps the screen open. The edits upper-case typed letters, but for the path of the
// PELDA.GDB file, whose case a file name needs.

#include <QDialog>
#include <memory>

namespace Ui {
class TF_Cad_Gestor;
}
class QButtonGroup;
class QFileDialog;
class TRUX_Data_Module;
class TecladoEntrada;
class ControleSaida;

class TF_Cad_Gestor : public QDialog {
  Q_OBJECT

 public:
  explicit TF_Cad_Gestor(TRUX_Data_Module &dm, QWidget *parent = nullptr);
  ~TF_Cad_Gestor() override;

  // The file dialog of "..." (object name DlgArquivoPelda), while it is open; for tests.
  QFileDialog *dialogoArquivo() const { return dialogoArquivo_; }

 private:
  void TipoMudou(int tipo);
  bool VerificaMunicipio();
  void ProcuraMunicipio();
  void ProcuraArquivo();
  void Ok();

  std::unique_ptr<Ui::TF_Cad_Gestor> ui;
  TRUX_Data_Module &dm_;
  QButtonGroup *tipos_ = nullptr;
  TecladoEntrada *teclado_ = nullptr;
  ControleSaida *saida_ = nullptr;
  QFileDialog *dialogoArquivo_ = nullptr;
};
