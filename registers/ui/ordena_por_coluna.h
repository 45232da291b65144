#pragma once
// OrdenaPorColuna: a click on a column title of a list grid sorts its rows by that
// column. The first click on a column sorts it ascending, each further click on the
// same column reverses it, and a click back on a column sorted earlier sorts it again
// in the direction it last had. The sorted column's title is bold and maroon; titles
// of columns sorted earlier stay bold, in black.
//
// The grid's model is a ModeloOrdenavel over the list's row set: it keeps the
// direction of every column sorted so far (the list's sort indexes) and paints the
// titles. Reloading the rows without a sort calls semOrdem().

#include <QColor>
#include <QHash>
#include <QSet>

#include "core/db/rowset.h"

class QTableView;

class ModeloOrdenavel : public RowSetModel {
  Q_OBJECT
 public:
  using RowSetModel::RowSetModel;

  // The source column of the current sort, -1 for the query's own order.
  int colunaOrdem() const { return ordem_; }
  bool ascendente(int colunaFonte) const { return direcoes_.value(colunaFonte, true); }
  // Forgets every sort and plain titles again (the rows in the order they were read).
  void semOrdem();

  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

  static inline const QColor kCorOrdem = QColor(0x80, 0, 0);  // maroon

 private:
  friend void OrdenaPorColuna(RowSet &linhas, int coluna, QTableView *grade);
  int ordem_ = -1;
  QHash<int, bool> direcoes_;  // source column -> ascending
  QSet<int> jaOrdenadas_;
};

// Sorts `linhas` (the rows the grid's ModeloOrdenavel shows) by the view column
// `coluna` of `grade` and makes the first row current.
void OrdenaPorColuna(RowSet &linhas, int coluna, QTableView *grade);
