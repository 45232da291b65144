/*
 * Builds a QDate from a register date's parts; each exception keeps its text as a QString plus the
 * UTF-8 copy that what() returns, built from the member declared first.
 */
#include "registers/nubrel_tipos.h"

#include <utility>

namespace nubrel {

QDate XSDateParaData(const TXSNubrelDate &data) { return QDate(data.Ano, data.Mes, data.Dia); }

EZJFalhaException::EZJFalhaException(QString mensagem, std::vector<ZJFalhaType> falhas)
    : mensagem_(std::move(mensagem)), utf8_(mensagem_.toStdString()), falhas_(std::move(falhas)) {}

ErroConsulta::ErroConsulta(QString texto) : texto_(std::move(texto)), utf8_(texto_.toStdString()) {}

}  // namespace nubrel
