#pragma once
// The wait cursor for as long as the guard lives, restored on every exit path.

#include <QApplication>

class CursorDeEspera {
 public:
  CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorDeEspera() { QApplication::restoreOverrideCursor(); }
  CursorDeEspera(const CursorDeEspera &) = delete;
  CursorDeEspera &operator=(const CursorDeEspera &) = delete;
};
