#pragma once
// TFrmLstPaciente, "Lista de Paciente": the local patient register, searched by card
// (the cards that begin with the text) or by name (the names that contain it) while the
// operator types. Insert or "Incluir" opens a new patient, a double click the current
// one, Delete removes it (every row with its card and name), "Exportar" writes the
// patient file. A click on a column title sorts the list. Esc or "Sair" closes; while the
// file is being written that is a stop: no file is written (an earlier one stays) and
// the screen closes.
#include <QByteArray>
#include <functional>
#include <memory>

#include "core/db/rowset.h"
#include "core/session/sessao.h"
#include "core/ui/common/dialogo_execucao.h"

namespace Ui {
class TFrmLstPaciente;
}
class QFileDialog;
class ModeloOrdenavel;
class TFrmCadPaciente;
class TRUX_Data_Module;

class TFrmLstPaciente : public DialogoDeExecucao {
  Q_OBJECT

 public:
  TFrmLstPaciente(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmLstPaciente() override;

  void LimpaFiltro();
  void FiltraPacientes(const QByteArray &texto);
  void ExcluiPaciente();
  void btnIncluirClick();
  void GrdPacienteDblClick();
  void BitBtn1Click();

  const RowSet &pacientes() const { return CdsPaciente; }
  // The save dialog while it is open (tests answer it), else nullptr.
  QFileDialog *SavePaciente() const { return savePaciente_; }

 protected:
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void CmbFiltroChange(int item);
  void Recarrega();
  void MostraCadastro(TFrmCadPaciente &tela);

  std::unique_ptr<Ui::TFrmLstPaciente> ui;
  TRUX_Data_Module &dm_;
  EstadoTrabalho estado_;
  RowSet CdsPaciente;
  ModeloOrdenavel *DsPaciente = nullptr;
  bool porCns_ = false;
  QFileDialog *savePaciente_ = nullptr;
};
