/*
 * Implements the title-click sort. OrdenaPorColuna records the direction, the current sort column
 * and the sorted columns in the ModeloOrdenavel, sorts the RowSet itself and resets the model.
 * headerData reads that state to colour and embolden the titles, and semOrdem clears all of it.
 */
#include "registers/ui/ordena_por_coluna.h"

#include <QFont>
#include <QTableView>

void ModeloOrdenavel::semOrdem() {
  ordem_ = -1;
  direcoes_.clear();
  jaOrdenadas_.clear();
  // Asks for a repaint of every title, so the maroon and bold marks disappear.
  if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant ModeloOrdenavel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && (role == Qt::FontRole || role == Qt::ForegroundRole)) {
    const int fonte = sourceColumn(section);
    // Every title gets an explicit colour: maroon for the current sort, black for all others.
    if (role == Qt::ForegroundRole) return fonte == ordem_ ? QVariant(kCorOrdem) : QVariant(QColor(Qt::black));
    if (jaOrdenadas_.contains(fonte)) {
      QFont f;
      f.setBold(true);
      return f;
    }
    return {};
  }
  return RowSetModel::headerData(section, o, role);
}

void OrdenaPorColuna(RowSet &linhas, int coluna, QTableView *grade) {
  auto *modelo = qobject_cast<ModeloOrdenavel *>(grade->model());
  if (!modelo || coluna < 0 || coluna >= modelo->columnCount()) return;
  const int fonte = modelo->sourceColumn(coluna);
  if (fonte < 0 || fonte >= linhas.columnCount()) return;
  // A column sorted before keeps its direction, unless it is the current sort, which
  // the click reverses; a new column starts ascending.
  bool ascendente = true;
  if (modelo->direcoes_.contains(fonte))
    ascendente = fonte == modelo->ordem_ ? !modelo->direcoes_.value(fonte) : modelo->direcoes_.value(fonte);
  modelo->direcoes_.insert(fonte, ascendente);
  modelo->ordem_ = fonte;
  modelo->jaOrdenadas_.insert(fonte);
  linhas.sortBy(fonte, ascendente);
  modelo->reset();
  if (linhas.rowCount() > 0) grade->setCurrentIndex(modelo->index(0, 0));
}
