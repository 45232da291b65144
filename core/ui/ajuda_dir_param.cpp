/*
 * Builds the help dialog from its designer form; its only button closes it by accepting.
 */
#include "core/ui/ajuda_dir_param.h"

#include "ui_ajuda_dir_param.h"

TFAjuda_Dir_Param::TFAjuda_Dir_Param(QWidget *parent) : QDialog(parent), ui(new Ui::TFAjuda_Dir_Param) {
  ui->setupUi(this);
  connect(ui->btnSair, &QPushButton::clicked, this, &QDialog::accept);
}

TFAjuda_Dir_Param::~TFAjuda_Dir_Param() = default;
