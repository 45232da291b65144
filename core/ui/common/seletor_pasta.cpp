#include "core/ui/common/seletor_pasta.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QSignalBlocker>
#include <QStorageInfo>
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
    : QObject(parent), drive_(drive), lista_(pastas), modelo_(new QFileSystemModel(this)) {
  modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  modelo_->setReadOnly(true);
  lista_->setModel(modelo_);
  for (int c = 1; c < modelo_->columnCount(); ++c) lista_->hideColumn(c);
  drive_->addItems(UnidadesDisponiveis());
  connect(drive_, &QComboBox::currentIndexChanged, this, &SeletorPasta::driveChange);
  connect(lista_->selectionModel(), &QItemSelectionModel::currentChanged, this, &SeletorPasta::pastaChange);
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
  if (i.isValid() && p != raiz) {
    lista_->setCurrentIndex(i);
    lista_->expand(i);
    lista_->scrollTo(i);
  }
  // The list's signal does not come when the index stays the same or is the root.
  muda(p);
}

void SeletorPasta::driveChange(int index) {
  if (index >= 0) mostraPasta(drive_->itemText(index));
}

void SeletorPasta::pastaChange() {
  const QModelIndex i = lista_->currentIndex();
  if (i.isValid()) muda(modelo_->filePath(i));
}

void SeletorPasta::muda(const QString &p) {
  pasta_ = p;
  if (aoMudar) aoMudar();
}
