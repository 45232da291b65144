#pragma once
// The two banded reports of flagged production lines, grouped by patient: the
// disallowance report (lines whose procedure another procedure of the same patient
// excludes, PRD_FLPA 'E') and the warning report (quantity above the procedure's
// maximum per patient and competence, PRD_FLQT or PRD_ADVQT '4', with a group and a
// produced-quantity sum per procedure). Both draw A4 portrait pages with 6 mm margins:
// the page header on every page, then the group headers, detail lines and group
// footers, breaking the page when a band does not fit.

#include <QByteArray>
#include <QDateTime>

#include "core/base/hora_de_eventos.h"
#include "core/db/rowset.h"

class QPagedPaintDevice;
class QPainter;

namespace bandas {

enum class Tipo { Excludente, QuantidadeMaxima };

// The SQL of each report's line query (QryRel) and of the control-row query (QyrEstab).
QByteArray SqlRel(Tipo t);
QByteArray SqlEstab();

// The header data: the three labels the main window fills, the control row's fields
// and the clock of the date (and time) shown. Windows-1252 bytes.
struct Cabecalho {
  QByteArray versao;                 // VersaoPrograma
  QByteArray competencia;            // the text of AnoMes_Label
  QByteArray versaoKit;              // the text of Sigla_Label
  QByteArray nome, uf, sigla, cnpj;  // CTR_NOME, CTR_UF, CTR_SIGL, CTR_CGC
  QDateTime agora;
};

// The control row's fields of the first row of `estab` (empty when there is none).
void LeControle(const RowSet &estab, Cabecalho &c);

// A4 portrait with 6 mm margins.
void PreparaPagina(QPagedPaintDevice &d);

// Draws every page of the report over `linhas` (the rows of SqlRel, in their order)
// on `dispositivo`, which must be A4 portrait; returns the number of pages. A stop asked
// through `parar` (VerificaParada at every row) raises Cancelado.
int Desenha(Tipo t, const RowSet &linhas, const Cabecalho &c, QPagedPaintDevice &dispositivo,
            const TestaParada &parar = {});

}  // namespace bandas
