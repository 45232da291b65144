#pragma once
// The next update key of the local patient register (CADCNS.ID_CADCNS).

class TRUX_Data_Module;

// The next ID_CADCNS for a new patient row, on RUX_IBQuery2: the next value of the
// generator GEN_ID_CADCNS, never below the highest stored ID_CADCNS plus one (1 for an
// empty register), so two workstations never get the same id. On a database that does
// not have the generator yet (only while the upgrade chain runs its earlier steps) it is
// the highest stored id plus one. Database errors reach the caller; nothing is committed.
int ProximoIdPaciente(TRUX_Data_Module &dm);
