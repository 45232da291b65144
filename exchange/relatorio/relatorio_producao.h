#pragma once
// The production reports: every line of S_PRD of one bulletin variant (whatever its
// competence), grouped by establishment and competence (consolidated) or by
// establishment, competence, professional and CBO (individualized), with the status
// of each line in words and, with "Incluir Previa", the value of each line and a total
// per establishment. The text goes through a Relatorio to its one output. Reads only.

#include <QByteArray>
#include <QList>
#include <QLocale>

#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"

class Relatorio;
class TRUX_Data_Module;

namespace relprod {

enum class Variante { Consolidado, Individualizado };

struct OpcoesRelatorio {
  Variante variante = Variante::Consolidado;
  QByteArray cnes = "TODOS";  // an establishment code, or "TODOS"
  bool apenasErros = false;   // "Apenas Procedimentos com Erro"
  bool previa = false;        // "Incluir Previa"
};

// 'ZOK' or 'ZKI'.
QByteArray Origem(Variante v);

// The establishments that hold lines of the variant, in the order the query gives
// them, read through RUX_IBQuery (closed afterwards).
QList<QByteArray> Estabelecimentos(TRUX_Data_Module &dm, Variante v);

// The report's title, margin and footer lines; the caller sets the output, the file,
// Versao and Competencia.
void ConfiguraRelatorio(Relatorio &r, const OpcoesRelatorio &o);

// The SQL text of the line query and its parameters' meaning: :Paremetro0 the origin,
// :Paremetro1 the establishment (only when it is not "TODOS").
QByteArray SqlLinhas(const OpcoesRelatorio &o);

// Runs the report: Inicia, the lines, Finaliza. The query (RUX_IBQuery) is closed
// whatever happens; an error is raised, and so is a stop asked through `parar`
// (VerificaParada at every line), as Cancelado; either way the report's destructor
// leaves no file of its own (the earlier file of the name stays).
void GeraRelatorio(TRUX_Data_Module &dm, const OpcoesRelatorio &o, Relatorio &r, const TestaParada &parar = {});

// Money of ten-thousandths rounded to cents (half away from zero) in the format
// "#,###,##0.00" with the locale's separators, as Windows-1252 bytes.
QByteArray FormataValor(Moeda v, const QLocale &local = QLocale());

// round(quantity x unit value x 10000), ties to even.
Moeda ValorLinha(double quantidade, double valorUnitario);

}  // namespace relprod
