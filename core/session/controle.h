#pragma once
// The control row S_CTR: its working competence, the body responsible for the
// information with the destination secretariat, and the manager profile. The table
// keeps one row: every update is written without a condition (it applies to every
// row) and a row is inserted only when the table is empty.
//
// The reads and saves below run on the data module's RUX_IBQuery. Each save checks
// its values first (a refusal writes nothing), writes inside a savepoint of the
// shared transaction (rolled back to it when a statement fails, so nothing of it
// stays pending) and commits. Database errors reach the caller with the database's
// text. Texts are Windows-1252 bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class TRUX_Data_Module;

namespace controle {

// A refused value: the message to show and the field that gets the focus back.
template <class Campo>
struct Recusa {
  Campo campo;
  QString mensagem;
};

// ---------------------------------------------------------------------------
// Competence change

// The twelve items of the month box, "Janeiro" to "Dezembro".
const QStringList &Meses();

// What the screen shows on opening: the year text and the month item (0..11), or
// -1 with the text "Janeiro" and the year "2005" when S_CTR has no row.
struct CompetenciaTela {
  QByteArray ano;
  int mes = -1;
};
CompetenciaTela LeCompetenciaTela(TRUX_Data_Module &dm);

enum class CampoCompetencia { Gravar, Ano };

// True when S_PRD holds any production line.
bool ExisteProducao(TRUX_Data_Module &dm);

// Checks and saves the competence year + month (month item 0..11). Refused: the
// production table holds lines (field Gravar, the button stays disabled), a year
// that is not 4 digits, or the competence already stored. Otherwise inserts the row
// (only CTR_MVM) into an empty S_CTR or updates CTR_MVM, and commits.
std::optional<Recusa<CampoCompetencia>> AlteraCompetencia(TRUX_Data_Module &dm, const QByteArray &ano, int mes);

// ---------------------------------------------------------------------------
// Responsible body and destination secretariat

// The 27 entries of the state box, "AC,ACRE" to "TO,TOCANTINS".
const QStringList &Estados();
// 1-based position of the entry of a state code in Estados(); 1 for an unknown code.
int procuraUF(const QByteArray &uf);

struct DadosLocais {
  QByteArray nome;        // at most 30
  QByteArray sigla;       // at most 6
  QByteArray cnpj;        // digits, at most 14
  QByteArray secretaria;  // at most 40
  bool municipal = true;  // false: state ("E")
  int uf = 0;             // 0-based index into Estados()
};
// The stored row, or the defaults (municipal, "AC,ACRE") when S_CTR is empty.
DadosLocais LeDadosLocais(TRUX_Data_Module &dm);

enum class CampoLocais { Nome, Sigla, Cnpj, Secretaria, Estado };

// Checks and saves: inserts a row holding a blank name into an empty S_CTR, then
// updates name, abbreviation and secretariat (accents removed), CNPJ, kind and state.
std::optional<Recusa<CampoLocais>> GravaDadosLocais(TRUX_Data_Module &dm, const DadosLocais &d);

// ---------------------------------------------------------------------------
// Manager profile

// The kinds of manager in the order of the radio group, their codes and the titles
// the label above the fields shows.
inline constexpr int kTiposGestor = 5;
inline constexpr int kGestorEstabelecimento = 4;
const char *CodigoTipoGestor(int tipo);            // "E", "M", "R", "D", "C"
int TipoGestorDoCodigo(const QByteArray &codigo);  // -1 for any other code
const QStringList &ItensTipoGestor();
const QStringList &TitulosTipoGestor();

struct DadosGestor {
  int tipo = -1;         // -1: none chosen
  QByteArray cnes;       // 7
  QByteArray nome;       // at most 30
  QByteArray municipio;  // 6
  bool online = false;   // the establishments register is read from its database file
  QByteArray caminho;    // that file, at most 40
};
// The stored row; nullopt when S_CTR is empty. Needs CTR_CNS_ONLINE and CTR_DIR_CNS.
std::optional<DadosGestor> LeDadosGestor(TRUX_Data_Module &dm);

enum class CampoGestor { Tipo, Cnes, Nome, Municipio, Caminho };

// The name of a municipality code, or nullopt when CADMUN has no such row.
std::optional<QByteArray> MunicipioValido(TRUX_Data_Module &dm, const QByteArray &codigo);

// The refusal of a PELDA.GDB path longer than its column (40); nullopt when it fits.
std::optional<QString> CaminhoLongo(const QByteArray &caminho);

// Checks in the screen's order and saves the six columns (the name with its accents
// removed on an update), then commits.
std::optional<Recusa<CampoGestor>> GravaDadosGestor(TRUX_Data_Module &dm, const DadosGestor &d);

}  // namespace controle
