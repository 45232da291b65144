#pragma once
// The work of the updater Install, without its window: wait for the main program to
// end, read the hand-over file, check the setup it names, keep the main program aside
// while the setup runs, run it to its end, and start the main program again.
//
// Nothing outside the program folder is written or deleted: the setup must be a regular
// file directly in that folder whose SHA-256 matches the digest kept beside it
// (setup + ".sha256"). A setup that fails the check is deleted with its digest and never
// run; the main program stays. The main program's file ZOKMAG is renamed to ZOKMAG.old
// before the setup runs; afterwards the old file is put back when the setup left no
// ZOKMAG, and deleted otherwise.

#include <QString>
#include <QStringList>
#include <functional>

class Atualizador {
 public:
  // The fixed waits for the main program to end (milliseconds).
  struct Esperas {
    int inicial = 9000;
    int segunda = 10000;
    int terceira = 5000;
  };
  Esperas esperas;
  // The window's part: processing pending messages, minimising and restoring it.
  std::function<void()> ProcessaMensagens;
  std::function<void()> Minimiza;
  std::function<void()> Restaura;

  Atualizador();

  // Runs the whole update once. False when there was no hand-over file (nothing changed).
  bool Executa();
  // Reads Exec from the hand-over file; false when there is none or it cannot be read.
  bool LeNovaVersaoIni();
  // Starts `arquivo` (no shell, working folder = program folder) and waits for its end in
  // slices of 100 ms, processing messages; stops waiting once PedeFim was called. False
  // when it could not be started.
  bool ExecutaEEspera(const QString &arquivo, const QStringList &parametros);
  // The application was asked to end: waits end early.
  void PedeFim() { fim_ = true; }

  QString Exec;

 private:
  void espera(int ms);
  bool setupConfere() const;
  void excluiSetupRecusado() const;

  bool fim_ = false;
};
