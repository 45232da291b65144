#include "core/ui/common/seletor_pasta.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

QStringList UnidadesDisponiveis() {
  QStringList out{QStringLiteral("/"), QDir::homePath()};
  for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
    const QString r = v.rootPath();
    if (v.isValid() && v.isReady() && (r.startsWith("/media/") || r.startsWith("/mnt/") || r.startsWith("/run/media/")))
      out << r;
  }
  out.removeDuplicates();
  return out;
}

SeletorPasta::SeletorPasta(QComboBox *drive, QTreeView *pastas, QObject *parent)
    : QObject(parent), drive_(drive), lista_(pastas), modelo_(new QFileSystemModel(this)),
      seguimento_(new QTimer(this)) {
  modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  modelo_->setReadOnly(true);
  lista_->setModel(modelo_);
  for (int c = 1; c < modelo_->columnCount(); ++c) lista_->hideColumn(c);
  drive_->addItems(UnidadesDisponiveis());
  connect(drive_, &QComboBox::currentIndexChanged, this, &SeletorPasta::driveChange);
  connect(lista_->selectionModel(), &QItemSelectionModel::currentChanged, this, &SeletorPasta::pastaChange);
  // The model reads folders in the background: rows come in and are sorted after the
  // folder was shown, and move it out of sight. Once per batch of changes it is
  // brought back into view.
  seguimento_->setSingleShot(true);
  seguimento_->setInterval(0);
  connect(seguimento_, &QTimer::timeout, this, &SeletorPasta::mostraAlvo);
  connect(modelo_, &QFileSystemModel::rowsInserted, this, &SeletorPasta::segue);
  connect(modelo_, &QFileSystemModel::layoutChanged, this, &SeletorPasta::segue);
  connect(modelo_, &QFileSystemModel::directoryLoaded, this, &SeletorPasta::segue);
  // The operator scrolling the list ends the following.
  connect(lista_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { alvo_.clear(); });
}

void SeletorPasta::mostraPasta(const QString &folder) {
  const QString p = QDir::cleanPath(folder);
  // The drive: the longest root that holds the folder.
  int melhor = 0;
  qsizetype tamanho = -1;
  for (int i = 0; i < drive_->count(); ++i) {
    const QString r = drive_->itemText(i);
    const bool contem = r == "/" || p == r || p.startsWith(r + "/");
    if (contem && r.size() > tamanho) {
      melhor = i;
      tamanho = r.size();
    }
  }
  {
    const QSignalBlocker bloqueio(drive_);
    drive_->setCurrentIndex(melhor);
  }
  const QString raiz = drive_->itemText(melhor);
  modelo_->setRootPath(raiz);
  lista_->setRootIndex(modelo_->index(raiz));
  const QModelIndex i = modelo_->index(p);
  alvo_.clear();
  if (i.isValid() && p != raiz) {
    lista_->setCurrentIndex(i);
    lista_->expand(i);
    alvo_ = p;
    mostraAlvo();
  }
  // The list's signal does not come when the index stays the same or is the root.
  muda(p);
}

void SeletorPasta::segue() {
  if (!alvo_.isEmpty()) seguimento_->start();
}

void SeletorPasta::mostraAlvo() {
  if (alvo_.isEmpty()) return;
  const QModelIndex i = lista_->currentIndex();
  if (!i.isValid() || modelo_->filePath(i) != alvo_) return;
  // Opens every folder above it too.
  lista_->scrollTo(i);
}

void SeletorPasta::driveChange(int index) {
  if (index >= 0) mostraPasta(drive_->itemText(index));
}

void SeletorPasta::pastaChange() {
  const QModelIndex i = lista_->currentIndex();
  if (!i.isValid()) return;
  const QString p = modelo_->filePath(i);
  // Another folder chosen in the list: it is the operator's, not followed.
  if (p != alvo_) alvo_.clear();
  muda(p);
}

void SeletorPasta::muda(const QString &p) {
  pasta_ = p;
  if (aoMudar) aoMudar();
}
