#pragma once
// A backup or restore run on the window's thread: the screen keeps drawing because
// pending events are processed with every output line, while the screen's buttons
// stay disabled and a close request is refused (the screen checks emAndamento()).

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

#include "core/db/backup_restore.h"

class QCloseEvent;
class QPlainTextEdit;

// A screen that runs services: it refuses to close while a run is under way.
class DialogoComServico : public QDialog {
 protected:
  using QDialog::QDialog;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  bool emAndamento_ = false;
};

class ExecucaoServico {
 public:
  // Disables `botoes` and marks the run in `emAndamento` until destroyed; then each
  // button gets back the state it had.
  ExecucaoServico(bool &emAndamento, std::initializer_list<QWidget *> botoes);
  ~ExecucaoServico();
  ExecucaoServico(const ExecucaoServico &) = delete;
  ExecucaoServico &operator=(const ExecucaoServico &) = delete;

 private:
  bool &emAndamento_;
  std::vector<std::pair<QPointer<QWidget>, bool>> botoes_;
};

// Appends each output line to `memo` and processes pending events.
SaidaServico SaidaNoMemo(QPlainTextEdit *memo);
