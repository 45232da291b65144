/*
 * Runs the consistency screen: "&Consistir" hands Consistencia::ExecutaTela a progress bar that
 * also reports the stop request, and keeps the result for ultimoResultado().
 */
#include "exchange/ui/f_consiste.h"

#include "exchange/ui/andamento_barra.h"
#include "ui_f_consiste.h"

TFConsiste::TFConsiste(TRUX_Data_Module &dm, const QByteArray &competenciaAtual, const QByteArray &versaoKit,
                       QWidget *parent)
    : DialogoDeExecucao(parent), ui(std::make_unique<Ui::TFConsiste>()),
      consistencia_(dm, competenciaAtual, versaoKit) {
  ui->setupUi(this);
  connect(ui->btnIncluir, &QPushButton::clicked, this, &TFConsiste::btnIncluirClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &TFConsiste::close);
}

TFConsiste::~TFConsiste() = default;

void TFConsiste::btnIncluirClick() {
  executa({ui->btnIncluir}, [this] {
    // The bar holds pedidoParar() by reference, so a later close is seen at the next line.
    AndamentoBarra andamento(*ui->ProgressBar1, pedidoParar());
    ultimoResultado_ = consistencia_.ExecutaTela(andamento);
  });
}
