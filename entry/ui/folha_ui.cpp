/*
 * Shows the two sheet-lock messages, one after the other, as custom boxes.
 */
#include "entry/ui/folha_ui.h"

#include "core/base/mensagem.h"
#include "entry/folha_comum.h"

void MostraBloqueioFolha() {
  for (const QString &t : {folha::MensagemBloqueio1(), folha::MensagemBloqueio2()})
    Mensagem(TipoMensagem::Personalizada, t);
}
