#pragma once
// The one-off conversion of the occupation codes (CBO) of the production lines of the
// competences 201108 and 201109 that the national procedure table of August 2011
// replaced. Converted lines get the new code and the flag "7" in PRD_FLCBO (converted,
// not checked yet) until the next consistency run. Nothing here commits: the updates wait
// in the shared transaction for its next commit.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/base/hora_de_eventos.h"
#include "core/base/valor.h"

class TRUX_Data_Module;

namespace conv_cbo {

// The conversion table: the new code of an old one; any other code comes back unchanged.
// The match is exact on the text.
QByteArray NOVO_CBO_AGO_11(const QByteArray &antigo);

// True when S_PRD holds an individualized line ("ZKI") of that establishment, competence,
// sheet and professional card whose PRD_CBO is `novo` (a NULL card matches lines without
// one).
bool JA_EXISTE_ZOKI(TRUX_Data_Module &dm, const QByteArray &estabelecimento, const QByteArray &folha,
                    const QByteArray &competencia, const QByteArray &novo, const fb::Value &cnsProfissional);

// True when S_PRD holds a line of the competence 201108 or 201109.
bool ExisteProducaoAgoSet2011(TRUX_Data_Module &dm);

// The conversion run: converts the consolidated lines one by one and the individualized
// sheets as a whole, and writes the report to `arquivo` (Windows-1252, CR LF) as it goes;
// `agora` is the moment its first line shows. The walks use RUX_IBQuery_Consiste, which
// is left open on the last one. A database or file error raises: the updates made before
// it are undone (the transaction's other pending work stays) and no report is left; a
// stop asked through `parar` (VerificaParada, every line of the walks) is undone alike
// and raises Cancelado.
void Converte_CBO_AGO_2011(TRUX_Data_Module &dm, const QString &arquivo,
                           const QDateTime &agora = QDateTime::currentDateTime(), const TestaParada &parar = {});

}  // namespace conv_cbo
