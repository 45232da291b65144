#pragma once
// TFrm_Localizar, "Localizar": the look-up dialog that F1 opens from the entry fields.
// The caller creates it, sets the filter fields its mode needs, calls
// DefineModoPesquisa, shows it modally and reads CodigoRetorno (and, in modes 8, 10
// and 11, DescricaoRetorno). It lists the rows of the mode (core/localizar.h), narrows
// them while the operator types, and writes nothing.
//
// Keys: F2 anywhere, Enter on the grid or a double click on a row choose the current
// row and close; Esc closes without choosing. Enter in the choice box or the search
// text moves on to the next control.

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/lookup/localizar.h"
#include "core/db/query.h"
#include "core/db/rowset.h"

namespace Ui {
class TFrm_Localizar;
}
class QTableView;
class RowSetModel;
class TRUX_Data_Module;
class TecladoEntrada;
struct EstadoTrabalho;

class TFrm_Localizar : public QDialog {
  Q_OBJECT

 public:
  // `estado`: the main window's working state (CompetenciaAtual and VersaoKit are read).
  TFrm_Localizar(TRUX_Data_Module &dm, const EstadoTrabalho &estado, QWidget *parent = nullptr);
  ~TFrm_Localizar() override;

  // Set before DefineModoPesquisa (Windows-1252 texts).
  QByteArray ProcedimentoFiltro;  // modes 10 and 11 (its first 9 characters)
  QByteArray CompetenciaFiltro;   // modes 10 and 11
  QByteArray ServicoFiltro;       // mode 11
  QByteArray CnesFiltro;          // mode 9

  // Read after the dialog closes: the chosen row's code and description, trimmed;
  // empty when nothing was chosen.
  QByteArray CodigoRetorno;
  QByteArray DescricaoRetorno;

  // Mode 0..12 (localizar::ModoLocalizar); `subTipo` matters in mode 3 only: 1 the
  // procedures of a consolidated bulletin, 0 of an individualized one, other: all.
  // Sets caption, columns and choice items and lists the whole table.
  void DefineModoPesquisa(int modo, int subTipo = 2);

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *obj, QEvent *event) override;

 private:
  void Pesquisa();
  void EscolhaMudou();
  void Seleciona();

  std::unique_ptr<Ui::TFrm_Localizar> ui;
  TRUX_Data_Module &dm_;
  Query RUX_IBQuery;
  RowSet linhas_;
  RowSetModel *modelo_ = nullptr;
  TecladoEntrada *teclado_ = nullptr;
  localizar::FiltrosLocalizar filtros_;
  int modo_ = -1;
  bool definindo_ = false;
};

// Shows `linhas` in `grade` through `modelo` with the columns of a look-up mode and makes
// the first row current. A row set without columns (the query failed) is replaced by an
// empty one with those columns, so that the grid keeps its titles. The second column,
// the description, takes the width the others leave.
void MostraLinhas(QTableView *grade, RowSetModel *modelo, RowSet &linhas,
                  const std::vector<localizar::Coluna> &colunas);
