#include "core/ui/common/grade_consulta.h"

#include <QHeaderView>
#include <QTableView>

void AjustaGradeConsulta(QTableView *grade, int colunaDescricao) {
  grade->setWordWrap(false);
  grade->setTextElideMode(Qt::ElideRight);

  QHeaderView *linhas = grade->verticalHeader();
  const int alturaLinha = grade->fontMetrics().height() + 6;
  linhas->setMinimumSectionSize(alturaLinha);
  linhas->setDefaultSectionSize(alturaLinha);
  linhas->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView *colunas = grade->horizontalHeader();
  colunas->setStretchLastSection(false);
  // Sizing to contents looks at the rows on screen plus this many others: enough for a
  // code column, cheap on a table of thousands of procedures.
  colunas->setResizeContentsPrecision(200);
  for (int c = 0; c < colunas->count(); ++c)
    colunas->setSectionResizeMode(c, c == colunaDescricao ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}
