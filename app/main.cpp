#include "app/gamenu.h"
#include "app/sinais_encerramento.h"
#include "core/base/traducao_qt.h"
#include "core/db/data_module.h"
#include "core/ui/common/mensagens_ui.h"

int main(int argc, char **argv) {
  BloqueiaSinaisDeEncerramento();
  AplicacaoZok app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZOK Eletrônico"));
  InstalaTraducaoQt(app);
  InstalaMensagensUi();
  TRUX_Data_Module RUX_Data_Module;
  TF_GAMENU F_GAMENU(RUX_Data_Module);
  EncerraComSinais(&F_GAMENU);
  F_GAMENU.showMaximized();
  return AplicacaoZok::exec();
}
