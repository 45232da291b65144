#pragma once
// The next update key of the local patient register (CADCNS.ID_CADCNS).

#include <optional>

class TRUX_Data_Module;

// The next ID_CADCNS for a new patient row, on RUX_IBQuery2: the next value of the
// generator GEN_ID_CADCNS, never below the highest stored ID_CADCNS plus one (1 for an
// empty register), so two workstations never get the same id. On a database that does
// not have the generator yet (only while the upgrade chain runs its earlier steps) it is
// the highest stored id plus one. Database errors reach the caller; nothing is committed.
int ProximoIdPaciente(TRUX_Data_Module &dm);

// Ids for a run of inserts: the first from ProximoIdPaciente, which brings the generator
// past every stored id; the next ones straight from the generator, whose values no other
// workstation gets. Without the generator, ProximoIdPaciente each time.
class NumeradorPaciente {
 public:
  explicit NumeradorPaciente(TRUX_Data_Module &dm) : dm_(dm) {}
  int proximo();

 private:
  TRUX_Data_Module &dm_;
  std::optional<bool> gerador_;
};
