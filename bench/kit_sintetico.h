#pragma once
// A full-size synthetic reference-table kit: the row counts of a real month (about 1.7
// million rows: procedure x occupation 500,000, postal codes 900,000, procedure x CID
// 200,000, the other tables about 100,000), procedure codes with their check digits,
// unique keys where the tables have them, and a working competence of 202401. At every
// scale the kit is whole: each code a table refers to (the procedure and competence of
// every pairing, occupations, CIDs, services and classifications, municipalities,
// instruments, the codes the lines take: races, nationalities, ethnicities, street
// types) is in the table that holds it.

#include <QByteArray>
#include <QString>
#include <map>
#include <QtGlobal>

inline constexpr const char *kCompetenciaKitSintetico = "202401";
// Its version (the description of code table 55).
inline constexpr const char *kVersaoKitSintetico = "202401A";

// Writes the ten kit files into `pasta`; `escala` multiplies every row count (1.0 =
// full size), save those of the files named in `escalaDoArquivo` ("S_PACBO"), which take
// their own. The procedures' rows are rounded up to whole procedures (one row in each of
// the kit's eleven competences), and the code tables hold at least what the other files
// refer to. Returns the number of records written.
qint64 GeraKitSintetico(const QString &pasta, double escala = 1.0,
                        const std::map<QByteArray, double> &escalaDoArquivo = {});
