#pragma once
// Backup and restore of the database through Firebird's services, and the
// maintenance run (a backup and an immediate restore, keeping the old file under a
// dated name). The services run where the connection runs: a plain path uses the
// embedded engine's own service manager, "localhost:" the local server's,
// "host:" that host's; they always get the path without the server prefix.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <iosfwd>

class QFile;

#include "core/base/hora_de_eventos.h"
#include "core/db/fb.h"

class TRUX_Data_Module;

// The service route of a database name.
struct RotaServico {
  QByteArray gerenciador;  // "service_mgr", "localhost:service_mgr", "host:service_mgr"
  QByteArray prefixo;      // "" or the server part with its ":", as written in the name
  QByteArray caminho;      // the path without the prefix
  // The name under which a file on this route is attached.
  QByteArray nome(const QByteArray &path) const { return prefixo + path; }
  // The service writes files on this machine's disk: the embedded engine or "localhost:".
  bool local() const { return prefixo.isEmpty() || prefixo.toUpper() == "LOCALHOST:"; }
};
RotaServico RotaDoBanco(const QByteArray &databaseName);

// Receives each output line of a running service, in order. The screens append it to
// their memo and process pending window events there.
using SaidaServico = std::function<void(const QString &linha)>;

// One connection to the service manager of a route, with the administrator account
// of ZOKMAG.cfg. A run succeeds only when the service ends without an error status;
// a restore also only when the restored database came out complete (a truncated
// backup file ends the service without error but leaves the database shut down).
//
// A run given a stop test `parar` asks it while the service works (between its output
// lines, at least every second); once it answers true the service's work is dropped and
// Cancelado is raised after the service has ended: a backup's attachment to the database
// is cut off (the engine then ends the backup and removes its file), and a restore on
// this machine, whose backup file the program itself hands to the service, is given the
// end of that file. A restore on a server elsewhere reads its file there and runs to its
// end. Whatever the service finished meanwhile is dropped all the same.
class ServicoBanco {
 public:
  // Attaches to the service manager; raises fb::Error.
  explicit ServicoBanco(RotaServico rota);
  const RotaServico &rota() const { return rota_; }

  // Backup of `banco` (a plain path of the route) into `arquivo`, with verbose
  // output, limbo transactions ignored and the non-transportable format.
  void Backup(const QByteArray &banco, const QByteArray &arquivo, const SaidaServico &saida,
              const TestaParada &parar = {});
  // Restore of `arquivo` into `banco`, with verbose output, all space used, 3000 page
  // buffers and page size 4096. Substitui replaces a database there; Novo creates a new
  // file and fails when the name is taken. On this machine the program reads `arquivo`
  // and hands it to the service (a file the operator can read is enough).
  enum class Destino { Substitui, Novo };
  void Restore(const QByteArray &arquivo, const QByteArray &banco, const SaidaServico &saida,
               Destino destino = Destino::Substitui, const TestaParada &parar = {});
  // Detaches from the service manager.
  void Desativa();
  bool ativo() const { return svc_.isOpen(); }

 private:
  // Starts the request and reads its output to the end; `entrada`, when open, is fed to
  // the service's standard input; `interrompe` is called once when `parar` answers true.
  // True when a stop was asked.
  bool executa(const QByteArray &spb, const SaidaServico &saida, const TestaParada &parar, QFile *entrada,
               const std::function<void()> &interrompe);
  // Waits (a few seconds at most) until the service no longer runs.
  void esperaFim();
  void conferePronto(const QByteArray &banco);
  RotaServico rota_;
  fb::Service svc_;
};

// True when the production table S_PRD holds no line (through RUX_IBQuery, closed
// afterwards): the backup screen then offers no backup. Database errors are raised.
bool ProducaoVazia(TRUX_Data_Module &dm);

// Attachments of users to the database of `dm` other than its own (the engine's own
// attachments not counted). 0 when `dm` is not connected.
int OutrasConexoes(TRUX_Data_Module &dm);

// Restores `arquivo` over the database of `dm`. The backup is first restored into a
// scratch database beside it (the name + ".tmp") and checked; on this machine (plain
// path, "localhost:") the scratch then takes the database's name by rename, on a
// server elsewhere it is dropped and the backup restored over the database. A failure
// leaves the database as it was. The connection is closed for the run and opened again in every
// case; the error of a failed run is raised afterwards. On this machine a stop (`parar`)
// during the restore into the scratch database drops it as a failure does and raises
// Cancelado; once the scratch database is checked, and on a server elsewhere, the run goes
// on to its end.
void RestauraBanco(TRUX_Data_Module &dm, ServicoBanco &servico, const QString &arquivo, const SaidaServico &saida,
                   const TestaParada &parar = {});

// True when the database at `caminho` on `rota` opens and is not shut down (a
// restore cut short leaves it shut down, or not a database at all).
bool BancoIntegro(const RotaServico &rota, const QByteArray &caminho);

// True when the database file of a route on this machine is missing while a scratch
// database or a kept copy of a maintenance run lies beside it: a run was cut short.
bool BancoDeixadoDeLado(const QByteArray &databaseName);
// Why a database that is there is refused at connect.
enum class DefeitoBanco {
  Interrompido,  // left aside or half written by a restore or maintenance cut short
  Desligado,     // shut down by an administrator (gfix -shut)
  Danificado,    // damaged pages, or not a database at all
};
// The message for a refused database: which of the three, then the newest kept copy
// beside it and the newest maintenance backup to restore, when there are any. `detalhe`
// (the engine's own text) follows on a line of its own.
QString DescreveBancoIncompleto(const QByteArray &databaseName, DefeitoBanco defeito, const QString &detalhe = {});

// The files of one day's maintenance for the database at the plain path `caminho`:
// the backup in the program folder and the kept copy of the old database beside it.
struct ArquivosManutencao {
  QString backup;  // program folder + "/BCKZOK" + D + ".bak"
  QString copia;   // `caminho` without its last four characters + D + ".GDB"
};
// D is the day as DDMMYYYY.
ArquivosManutencao ArquivosDaManutencao(const QByteArray &caminho, const QDate &dia);

enum class ResultadoManutencao {
  Concluida,           // rebuilt; the old file kept under today's name
  JaRealizada,         // today's kept copy exists: nothing done
  FalhaEtapa1,         // the backup failed or other users were connected: nothing changed
  FalhaEtapa2,         // the restore failed after the database was renamed or replaced (or was
                       // missing): the old file is put back and connected where it can be
  FalhaEtapa2Intacto,  // the restore failed before the database was renamed or replaced: it
                       // is as it was, connected
  Interrompida,        // stopped before the database was renamed or replaced: it is as it
                       // was, connected, with no scratch database and no kept copy of today
};

// The end of a maintenance run and, for a failure, the step that failed with the engine's
// or the system's error ("" otherwise). Compares with the bare result, and prints both in
// a test's output.
struct ResultadoDaManutencao {
  ResultadoManutencao resultado = ResultadoManutencao::Concluida;
  QString motivo;
  bool operator==(ResultadoManutencao r) const { return resultado == r; }
};
void PrintTo(const ResultadoDaManutencao &r, std::ostream *os);

// The maintenance run of `dia`: backup into today's backup file, the backup restored
// into a scratch database, the old file kept as today's copy and the scratch renamed
// to the database's name, the connection opened again (on a server elsewhere: the old
// file renamed to the kept copy and the backup restored under the database's name).
// When the restore fails, the old file stays or is put back and connected. With
// today's kept copy in place the run is refused, unless the database is missing or
// damaged and the kept copy whole: the kept copy is then the source of the run.
// A stop (`parar`) during the backup, or during the restore into the scratch database on
// this machine, ends the run as Interrompida (today's backup, when whole, stays); after the
// database was renamed or replaced, and on a server elsewhere past the backup, the run goes
// on to its end.
ResultadoDaManutencao ExecutaManutencao(TRUX_Data_Module &dm, const QDate &dia, const SaidaServico &saida,
                                        const TestaParada &parar = {});
