// The patient and professional files are created readable by the operator only, and a
// file they replace keeps its mode.

#include <gtest/gtest.h>

#include "registers/arquivo_paciente.h"
#include "registers/profissional.h"
#include "tests/support/fixtures.h"
#include "tests/support/modos_arquivo.h"

namespace {

TEST(ModosArquivo, PacientesEProfissionaisSoParaOOperador) {
  BancoAtualizado b;
  ConfereModos(b.pasta.arquivo("ExpPaciente.txt"), [&](const QString &c) { ExportaPacientes(b.dm, c); });
  ConfereModos(b.pasta.arquivo("ExpProfissional.txt"),
               [&](const QString &c) { profissional::ExportaProfissionais(b.dm, c); });
}

}  // namespace
