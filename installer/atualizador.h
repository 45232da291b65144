#pragma once
// The work of the updater Install, without its window: wait for the main program to
// end, read the hand-over file, check the setup it names, keep the main program aside
// while the setup runs, run it to its end, and start the main program again.
//
// Nothing outside the program folder is written or deleted: the setup must be a regular
// file directly in that folder whose SHA-256 matches the digest kept beside it
// (setup + ".sha256"). A setup that fails the check is deleted with its digest and never
// run; the main program stays.
//
// A kill at any moment leaves a runnable main program in the folder: before the setup
// runs, ZOKMAG is copied whole to ZOKMAG.old (a temporary file flushed to the disk and
// renamed) and stays in place for the setup to replace. After the setup a missing
// ZOKMAG is put back from the copy; otherwise the copy is deleted. The copy is never
// deleted while there is no ZOKMAG. A run that finds ZOKMAG.old knows the last one did
// not end (its setup may have left ZOKMAG cut, writing it in place): it first puts the
// copy back over whatever ZOKMAG holds, and never replaces the copy with a copy of that.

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
  // Starts the main program again, detached; false when it cannot be started.
  std::function<bool(const QString &programa)> IniciaPrograma;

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

  // The points of the run a kill test stops at (nothing is done there by default).
  enum class Etapa { AntesDaCopia, Copiando, DepoisDoSetup };
  std::function<void(Etapa)> AoChegar;

  QString Exec;

 private:
  void espera(int ms);
  bool setupConfere() const;
  void excluiSetupRecusado() const;
  bool guardaPrograma();

  bool fim_ = false;
  bool setupRodando_ = false;  // the wait for the setup stopped before its end
};
