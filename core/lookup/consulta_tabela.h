#pragma once
// The code words of the modal code-table look-up: for each, the window caption, the
// column titles and widths of the pick-list grid, and the SQL text it lists. The texts
// are constants of the program (no value from outside reaches them); the dialog that
// shows them lives in core/ui (ConsultaTabela).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct CodigoConsulta {
  const char *palavra;        // the code word, e.g. "CADMUN"
  QString titulo;             // window caption
  QStringList colunas;        // column titles
  std::vector<int> larguras;  // column widths in pixels, one per title
  QByteArray sql;             // the SELECT the grid lists
};

// The nine code words, in table order.
const std::vector<CodigoConsulta> &CodigosConsulta();

// The entry of a code word (compared exactly); nullptr for an unknown word.
const CodigoConsulta *ProcuraCodigoConsulta(const QByteArray &palavra);
