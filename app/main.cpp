#include "app/gamenu.h"
#include "core/db/data_module.h"
#include "core/ui/common/mensagens_ui.h"

int main(int argc, char **argv) {
  AplicacaoZok app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZOK Eletrônico"));
  InstalaMensagensUi();
  TRUX_Data_Module RUX_Data_Module;
  TF_GAMENU F_GAMENU(RUX_Data_Module);
  F_GAMENU.showMaximized();
  return AplicacaoZok::exec();
}
