#pragma once
// TFrmLstConsulta, "Consulta": the read-only browse of one reference table, opened
// maximized from the main window's "Consultas" menu. DefineConsulta(mode) sets the
// caption, the columns and the source (core/localizar.h, modes 0..10) and lists the
// whole table; the search is by description until the operator picks another choice,
// and every change of the search text lists the table again. Esc or "Sair" closes.
// It reads through the data module's QryConsultaAux and writes nothing.

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/db/rowset.h"

namespace Ui {
class TFrmLstConsulta;
}
class RowSetModel;
class TRUX_Data_Module;
struct EstadoTrabalho;

class TFrmLstConsulta : public QDialog {
  Q_OBJECT

 public:
  // `estado`: the main window's working state (the procedure mode lists CompetenciaAtual).
  TFrmLstConsulta(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrmLstConsulta() override;

  void DefineConsulta(int modo);

 private:
  void Pesquisa();
  void FiltroMudou();

  std::unique_ptr<Ui::TFrmLstConsulta> ui;
  TRUX_Data_Module &dm_;
  QByteArray competenciaAtual_;
  RowSet linhas_;
  RowSetModel *modelo_ = nullptr;
  int modo_ = -1;
  bool definindo_ = false;
};
