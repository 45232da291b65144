#pragma once
// Production lines told apart by their user id alone: the backup, restore and
// maintenance tests write some and read them back to see which database they hold.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/db/data_module.h"

namespace linhas_uid {

// The production lines' user ids, in order (committed first).
inline QStringList linhas(TRUX_Data_Module &dm) {
  QStringList out;
  dm.RUX_IBQuery.setSql("SELECT PRD_UID FROM S_PRD ORDER BY PRD_UID");
  dm.RUX_IBQuery.open();
  while (!dm.RUX_IBQuery.eof()) {
    out << QString::fromLatin1(dm.RUX_IBQuery.text("PRD_UID"));
    dm.RUX_IBQuery.next();
  }
  dm.RUX_IBQuery.close();
  dm.commit();
  return out;
}

inline void insereLinha(TRUX_Data_Module &dm, const QByteArray &uid) {
  dm.exec("INSERT INTO S_PRD (PRD_UID, PRD_CMP, PRD_ORG) VALUES (:u, '202601', 'ZOK')", {{"u", uid}});
  dm.commit();
}

}  // namespace linhas_uid
