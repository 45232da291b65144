#include <cstdio>
#include <cstring>

#include <QEvent>
#include <QWidget>

#include "app/gamenu.h"
#include "app/sinais_encerramento.h"
#include "core/base/traducao_qt.h"
#include "core/db/data_module.h"
#include "core/ui/common/mensagens_ui.h"

namespace {

#ifdef ZOK_TESTE_AVISA_JANELAS
// The tests' build of the program writes a line on its standard error each time a modal
// window opens ("janela modal <class>"): a test of the whole program acts on a window
// once it is open instead of guessing when it will be.
class AvisoDeJanelas : public QObject {
 protected:
  bool eventFilter(QObject *alvo, QEvent *evento) override {
    if (evento->type() == QEvent::Show && alvo->isWidgetType() && static_cast<QWidget *>(alvo)->isModal()) {
      std::fprintf(stderr, "janela modal %s\n", alvo->metaObject()->className());
      std::fflush(stderr);
    }
    return false;
  }
};
#endif

// True when Qt has somewhere to show the windows: a display of X11 or Wayland, or a
// platform named (QT_QPA_PLATFORM or "-platform"). Without one Qt would abort with
// its own English text.
bool TemSessaoGrafica(int argc, char **argv) {
  for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!qEnvironmentVariableIsEmpty(v)) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (!TemSessaoGrafica(argc, argv)) {
    std::fputs(
        "O ZOK Eletrônico precisa de uma sessão gráfica: inicie-o na área de trabalho do sistema "
        "(nenhuma tela encontrada em DISPLAY ou WAYLAND_DISPLAY).\n",
        stderr);
    return 1;
  }
  BloqueiaSinaisDeEncerramento();
  AplicacaoZok app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZOK Eletrônico"));
  InstalaTraducaoQt(app);
  InstalaMensagensUi();
#ifdef ZOK_TESTE_AVISA_JANELAS
  AvisoDeJanelas aviso;
  QApplication::instance()->installEventFilter(&aviso);
#endif
  TRUX_Data_Module RUX_Data_Module;
  TF_GAMENU F_GAMENU(RUX_Data_Module);
  EncerraComSinais(&F_GAMENU);
  F_GAMENU.showMaximized();
  return AplicacaoZok::exec();
}
