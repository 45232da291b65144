/*
 * Shows the about box, with the version label set from kVersaoPrograma read as Latin-1, and Sair
 * closing it by accept.
 */
#include "core/ui/f_ce_about.h"

#include "core/session/sessao.h"
#include "ui_f_ce_about.h"

TF_CeAbout::TF_CeAbout(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_CeAbout>()) {
  ui->setupUi(this);
  ui->LblVersao->setText(QString::fromLatin1(kVersaoPrograma));
  connect(ui->BtnSair, &QPushButton::clicked, this, &QDialog::accept);
}

TF_CeAbout::~TF_CeAbout() = default;
