/*
 * Lets the operator choose the database folder: SeletorPasta drives the root and folder lists and
 * calls atualizaArquivos on each change, which lists any zokmag.gdb file there and enables Novo
 * only when none is found. On the first show the lists start at the BANCO entry of the
 * configuration, defaulting to the program folder, raised to the nearest folder that exists. OK
 * accepts only when ConectaPasta reports a Servidor connection; Novo creates a database in the
 * chosen folder and refreshes the file list.
 */
#include "core/ui/dir_param.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>
#include <algorithm>

#include "core/base/configuracao.h"
#include "core/base/mensagem.h"
#include "core/db/pasta_banco.h"
#include "core/base/pasta_programa.h"
#include "core/base/texto.h"
#include "core/ui/ajuda_dir_param.h"
#include "core/ui/common/seletor_pasta.h"
#include "ui_dir_param.h"

namespace {
// The nearest existing folder at or above `folder`.
QString pastaExistente(const QString &folder) {
  // Climbs one parent at a time until a directory is found: for "C:/dados/velho/sub" where only
  // "C:/dados" exists, the result is "C:/dados". When the parent equals the path itself, as at a
  // missing root, the result is empty.
  QString p = QDir::cleanPath(folder);
  while (!p.isEmpty() && !QFileInfo(p).isDir()) {
    const QString acima = QFileInfo(p).path();
    if (acima == p) return {};
    p = acima;
  }
  return p;
}
}  // namespace

TDir_param::TDir_param(TRUX_Data_Module &dm, QWidget *parent) : QDialog(parent), dm_(dm), ui(new Ui::TDir_param) {
  ui->setupUi(this);
  seletor_ = new SeletorPasta(ui->DriveComboBox2, ui->DirectoryListBox2, this);
  seletor_->aoMudar = [this] { atualizaArquivos(); };
  connect(ui->OK_BitBtn, &QPushButton::clicked, this, &TDir_param::OK_BitBtnClick);
  connect(ui->Novo_BitBtn, &QPushButton::clicked, this, &TDir_param::Novo_BitBtnClick);
  connect(ui->Cancela_BitBtn, &QPushButton::clicked, this, &TDir_param::Cancela_BitBtnClick);
  connect(ui->Ajuda_BitBtn, &QPushButton::clicked, this, &TDir_param::Ajuda_BitBtnClick);
  connect(ui->btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

TDir_param::~TDir_param() = default;

void TDir_param::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (ativado_) return;
  ativado_ = true;
  const QString banco = texto::paraQString(configuracao::LeIni("BANCO", texto::deQString(PastaPrograma())));
  QString p = pastaExistente(banco);
  // No existing folder above the saved one: the program folder is shown instead.
  if (p.isEmpty()) p = PastaPrograma();
  mostraPasta(p);
}

const QString &TDir_param::pasta() const { return seletor_->pasta(); }

void TDir_param::mostraPasta(const QString &folder) { seletor_->mostraPasta(folder); }

void TDir_param::atualizaArquivos() {
  ui->FileListBox2->clear();
  // Name filters of QDir match without regard to case.
  ui->FileListBox2->addItems(QDir(pasta()).entryList({QStringLiteral("zokmag.gdb")}, QDir::Files, QDir::Name));
  // Novo is offered only for a folder without the database file.
  ui->Novo_BitBtn->setEnabled(ui->FileListBox2->count() == 0);
}

void TDir_param::OK_BitBtnClick() {
  Protegido([&] {
    if (ConectaPasta(dm_, pasta()) == ConexaoPasta::Servidor) accept();
  });
}

void TDir_param::Novo_BitBtnClick() {
  // Disabled before the attempt so a second click cannot start another creation; atualizaArquivos
  // then sets it again from what the folder holds, enabling it again when no file was created.
  ui->Novo_BitBtn->setEnabled(false);
  Protegido([&] { CriaBancoNovo(dm_, pasta()); });
  atualizaArquivos();
}

void TDir_param::Cancela_BitBtnClick() { MostraInformacao(QString::fromUtf8("O Sistema será encerrado!")); }

void TDir_param::Ajuda_BitBtnClick() {
  TFAjuda_Dir_Param ajuda(this);
  ajuda.exec();
}
