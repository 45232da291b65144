/*
 * Shows the sheet's summed quantity as the starting total and lets the operator type only digits
 * over it. On closing, it records whether the prompt was cancelled and which whole number was
 * typed.
 */
#include "entry/ui/f_totfolha.h"

#include <QKeyEvent>

#include "core/base/texto.h"
#include "core/ui/common/teclado_entrada.h"
#include "entry/zok_consolidado.h"
#include "ui_f_totfolha.h"

TFTotFolha::TFTotFolha(qint64 soma, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFTotFolha>()) {
  ui->setupUi(this);
  FiltraEntrada(ui->QTDTOT_Edit, FiltroEntrada::Conjunto::Digitos);
  ui->QTDTOT_Edit->setText(QString::number(soma));
  // The suggested sum starts selected, so the first digit typed replaces it.
  ui->QTDTOT_Edit->selectAll();
}

TFTotFolha::~TFTotFolha() = default;

void TFTotFolha::Fecha(bool cancelado) {
  TotalCancelado = cancelado;
  // A cancel forces 0 whatever the field holds; only a confirmed close parses the text.
  TotalDigitado = cancelado ? 0 : zokc::NumeroInteiro(texto::deQString(ui->QTDTOT_Edit->text()));
  done(cancelado ? QDialog::Rejected : QDialog::Accepted);
}

// The window's close button confirms the total shown; only Esc cancels.
void TFTotFolha::reject() { Fecha(false); }

void TFTotFolha::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Fecha(false); return;
    case Qt::Key_Escape: Fecha(true); return;
    default: QDialog::keyPressEvent(event);
  }
}
