#pragma once
// A drive box and a folder list working together, as the folder-choosing screens have
// them: a short list of roots stands in for the drives ("/", the home folder and
// mounted media), the folder list shows the tree under the chosen root. A folder shown
// is made current, its parents opened, and it is kept in sight while the list reads
// the folders around it in the background, until the operator moves in the list.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QTimer;
class QTreeView;

// The roots offered in place of drives.
QStringList UnidadesDisponiveis();

class SeletorPasta : public QObject {
 public:
  // Fills `drive` with the roots and gives `pastas` its model.
  SeletorPasta(QComboBox *drive, QTreeView *pastas, QObject *parent);

  // The folder chosen in the folder list.
  const QString &pasta() const { return pasta_; }
  // Shows `folder` in the lists (its root in the drive box).
  void mostraPasta(const QString &folder);
  // Called whenever the chosen folder changes.
  std::function<void()> aoMudar;

 private:
  void driveChange(int index);
  void pastaChange();
  void muda(const QString &p);
  void segue();
  void mostraAlvo();

  QComboBox *drive_;
  QTreeView *lista_;
  QFileSystemModel *modelo_;
  QTimer *seguimento_;
  QString pasta_;
  // The folder kept in sight while the list fills in; empty once the operator moved.
  QString alvo_;
};
