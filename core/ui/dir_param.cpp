#include "core/ui/dir_param.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>

#include "core/configuracao.h"
#include "core/mensagem.h"
#include "core/pasta_banco.h"
#include "core/pasta_programa.h"
#include "core/texto.h"
#include "core/ui/ajuda_dir_param.h"
#include "ui_dir_param.h"

namespace {
// The nearest existing folder at or above `folder`.
QString pastaExistente(const QString &folder) {
  QString p = QDir::cleanPath(folder);
  while (!p.isEmpty() && !QFileInfo(p).isDir()) {
    const QString acima = QFileInfo(p).path();
    if (acima == p) return {};
    p = acima;
  }
  return p;
}
}  // namespace

QStringList UnidadesDisponiveis() {
  QStringList out{QStringLiteral("/"), QDir::homePath()};
  for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
    const QString r = v.rootPath();
    if (v.isValid() && v.isReady() &&
        (r.startsWith("/media/") || r.startsWith("/mnt/") || r.startsWith("/run/media/")))
      out << r;
  }
  out.removeDuplicates();
  return out;
}

TDir_param::TDir_param(TRUX_Data_Module &dm, QWidget *parent)
    : QDialog(parent), dm_(dm), ui(new Ui::TDir_param) {
  ui->setupUi(this);
  pastas_ = new QFileSystemModel(this);
  pastas_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  pastas_->setReadOnly(true);
  ui->DirectoryListBox2->setModel(pastas_);
  for (int c = 1; c < pastas_->columnCount(); ++c) ui->DirectoryListBox2->hideColumn(c);
  ui->DriveComboBox2->addItems(UnidadesDisponiveis());

  connect(ui->DriveComboBox2, &QComboBox::currentIndexChanged, this, &TDir_param::DriveComboBox2Change);
  connect(ui->DirectoryListBox2->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TDir_param::DirectoryListBox2Change);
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
  const QString banco =
      texto::paraQString(configuracao::LeIni("BANCO", texto::deQString(PastaPrograma())));
  QString p = pastaExistente(banco);
  if (p.isEmpty()) p = PastaPrograma();
  mostraPasta(p);
}

void TDir_param::mostraPasta(const QString &folder) {
  const QString p = QDir::cleanPath(folder);
  // The drive: the longest root that holds the folder.
  int melhor = 0;
  qsizetype tamanho = -1;
  for (int i = 0; i < ui->DriveComboBox2->count(); ++i) {
    const QString r = ui->DriveComboBox2->itemText(i);
    const bool contem = r == "/" || p == r || p.startsWith(r + "/");
    if (contem && r.size() > tamanho) {
      melhor = i;
      tamanho = r.size();
    }
  }
  {
    const QSignalBlocker bloqueio(ui->DriveComboBox2);
    ui->DriveComboBox2->setCurrentIndex(melhor);
  }
  const QString raiz = ui->DriveComboBox2->itemText(melhor);
  pastas_->setRootPath(raiz);
  ui->DirectoryListBox2->setRootIndex(pastas_->index(raiz));
  const QModelIndex i = pastas_->index(p);
  if (i.isValid() && p != raiz) {
    ui->DirectoryListBox2->setCurrentIndex(i);
    ui->DirectoryListBox2->expand(i);
    ui->DirectoryListBox2->scrollTo(i);
  }
  // The signal does not come when the index stays the same or is the root.
  pasta_ = p;
  atualizaArquivos();
}

void TDir_param::DriveComboBox2Change(int index) {
  if (index >= 0) mostraPasta(ui->DriveComboBox2->itemText(index));
}

void TDir_param::DirectoryListBox2Change() {
  const QModelIndex i = ui->DirectoryListBox2->currentIndex();
  if (!i.isValid()) return;
  pasta_ = pastas_->filePath(i);
  atualizaArquivos();
}

void TDir_param::atualizaArquivos() {
  ui->FileListBox2->clear();
  // Name filters of QDir match without regard to case.
  ui->FileListBox2->addItems(QDir(pasta_).entryList({QStringLiteral("zokmag.gdb")}, QDir::Files, QDir::Name));
  ui->Novo_BitBtn->setEnabled(ui->FileListBox2->count() == 0);
}

void TDir_param::OK_BitBtnClick() {
  Protegido([&] {
    if (ConectaPasta(dm_, pasta_) == ConexaoPasta::Servidor) accept();
  });
}

void TDir_param::Novo_BitBtnClick() {
  ui->Novo_BitBtn->setEnabled(false);
  Protegido([&] { CriaBancoNovo(dm_, pasta_); });
  atualizaArquivos();
}

void TDir_param::Cancela_BitBtnClick() { MostraInformacao(QString::fromUtf8("O Sistema será encerrado!")); }

void TDir_param::Ajuda_BitBtnClick() {
  TFAjuda_Dir_Param ajuda(this);
  ajuda.exec();
}
