/*
 * Sets the user's default CUPS destination by rewriting the whole destination list, and turns the
 * thread's last CUPS status after a print job into an exception.
 */
#include "core/base/impressora_padrao.h"

#include <cups/cups.h>

#include <stdexcept>

bool DefineImpressoraPadrao(const QString &nomeFila) {
  if (nomeFila.trimmed().isEmpty()) return false;
  // The first "/" splits the queue from the instance: "laser/duplex" gives "laser" and "duplex";
  // with no "/" cupsGetDest gets a null instance.
  const qsizetype barra = nomeFila.indexOf(QLatin1Char('/'));
  const QByteArray fila = (barra < 0 ? nomeFila : nomeFila.left(barra)).toUtf8();
  const QByteArray instancia = barra < 0 ? QByteArray() : nomeFila.mid(barra + 1).toUtf8();

  cups_dest_t *destinos = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
  cups_dest_t *escolhido =
      cupsGetDest(fila.constData(), instancia.isEmpty() ? nullptr : instancia.constData(), n, destinos);
  if (!escolhido) {
    cupsFreeDests(n, destinos);
    return false;
  }
  // Only one destination may be the default, so every flag is cleared before the chosen one is set
  // and the list is written back.
  for (int i = 0; i < n; ++i) destinos[i].is_default = 0;
  escolhido->is_default = 1;
  const int rc = cupsSetDests2(CUPS_HTTP_DEFAULT, n, destinos);
  cupsFreeDests(n, destinos);
  if (rc != 0)
    throw std::runtime_error((QString::fromUtf8("Não foi possível definir a impressora padrão ") + nomeFila +
                              QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()))
                                 .toStdString());
  return true;
}

void ConfereEnvioImpressao(const QString &nomeFila) {
  // Statuses below the redirection range are successes and return quietly; any redirection or
  // error status throws.
  if (cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE) return;
  throw std::runtime_error((QString::fromUtf8("Não foi possível imprimir em ") + nomeFila + QStringLiteral(": ") +
                            QString::fromUtf8(cupsLastErrorString()))
                               .toStdString());
}
