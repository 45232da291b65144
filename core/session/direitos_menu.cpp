/*
 * Keeps the main window's menu as a constant table with each item's design state, and applies a
 * user's ACESSO rows to a copy of that state. EstadoProjeto builds the copy and LeAcessos reads
 * the rows. AplicaDireitos enables and shows the items a row names, and Alcancavel checks an item
 * together with its chain of parents. Each state vector is indexed by table position, so it must
 * come from EstadoProjeto or keep that order. Parents are looked up by name through indice.
 */
#include "core/session/direitos_menu.h"

#include <array>

#include "core/db/data_module.h"
#include "core/base/texto.h"

namespace {

constexpr bool H = true;   // enabled
constexpr bool D = false;  // disabled
constexpr bool V = true;   // visible
constexpr bool O = false;  // hidden

// REL and OPE are hidden by design. Their children stay out of reach even when enabled, until a
// right shows the parent.
constexpr std::array kItens = std::to_array<ItemMenu>({
    {"PRD", nullptr, D, V, 0},
    {"PRDCON", "PRD", D, V, 0},
    {"PRDIND", "PRD", D, V, 0},
    {"Cadastros1", nullptr, H, V, 0},
    {"Profissional1", "Cadastros1", H, V, 0},
    {"Paciente1", "Cadastros1", H, V, 0},
    {"ImportaodeProfissional2", "Cadastros1", H, V, 0},
    {"ImportaodePaciente2", "Cadastros1", H, V, 0},
    {"REL", nullptr, D, O, 0},
    {"RELCON", "REL", D, V, 0},
    {"RELIND", "REL", D, V, 0},
    {"Rel1", "REL", H, V, 0},
    {"ProcedimentoexcedeQtdMxima1", "Rel1", H, V, 0},
    {"ProcedimentoExcludente1", "Rel1", H, V, 0},
    {"EXP", nullptr, D, V, 0},
    {"EXPRUX", "EXP", D, V, 0},
    {"IMP", nullptr, D, V, 0},
    {"IMPREM", "IMP", D, V, 0},
    {"IMPDUP", "IMP", D, V, 0},
    {"OPE", nullptr, H, O, 0},
    {"OPERUX", "OPE", D, O, 0},
    {"ImportarEquipe1", "OPE", H, V, 0},
    {"OPECMP", "OPE", D, O, 0},
    {"OPECON", "OPE", D, V, 0},
    {"OPEGES", "OPE", D, V, 0},
    {"OPEPER", "OPE", D, O, 1},
    {"OPEUSU", "OPE", D, O, 0},
    {"OPESEN", "OPE", D, O, 0},
    {"ConfigurarDonwload1", "OPE", H, V, 0},
    {"BaixarVersesdoZOK1", "OPE", H, V, 0},
    {"OPEBKP", "OPE", D, V, 0},
    {"RestaurarBase1", "OPE", H, V, 0},
    {"OPEBCO", "OPE", D, V, 0},
    {"OPCONV", "OPE", D, O, 0},
    {"SobreoSistema1", nullptr, H, O, 0},
    {"LEIAME1", nullptr, H, V, 0},
    {"HLPCONTAB", nullptr, H, O, 0},
    {"ATUALIZAODATABELADESCRITIVA1", "HLPCONTAB", H, V, 0},
    {"ATIVIDADEAMBULATORIAL1", "HLPCONTAB", H, V, 0},
    {"MUNICIPIOS2", "HLPCONTAB", H, V, 0},
    {"COMPLEXIDADE1", "HLPCONTAB", H, V, 0},
    {"TIPODEFINANCIAMENTO1", "HLPCONTAB", H, V, 0},
    {"CID1", "HLPCONTAB", H, V, 0},
    {"ETNIA1", "HLPCONTAB", H, V, 0},
    {"Carater1", "HLPCONTAB", H, V, 0},
    {"Sair", nullptr, H, V, 0},
});

// Linear search on the exact name. Unknown names return -1, which ends the walk in Alcancavel.
int indice(const QByteArray &nome) {
  for (std::size_t i = 0; i < kItens.size(); ++i)
    if (nome == kItens[i].nome) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::span<const ItemMenu> ItensMenu() { return kItens; }

std::vector<EstadoItem> EstadoProjeto() {
  std::vector<EstadoItem> e;
  e.reserve(kItens.size());
  for (const ItemMenu &i : kItens) e.push_back({i.habilitado, i.visivel});
  return e;
}

// The rows come back in the database's order, and the values keep their CHAR padding.
// AplicaDireitos trims them.
std::vector<LinhaAcesso> LeAcessos(TRUX_Data_Module &dm, const QByteArray &usuario) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT * FROM Acesso");
  q.addSql("WHERE Username =:Parametro0");
  q.setParam("Parametro0", usuario);
  q.open();
  std::vector<LinhaAcesso> linhas;
  for (; !q.eof(); q.next())
    linhas.push_back({q.text("USERNAME"), q.text("MODULO"), q.text("ROTINA"), q.text("FUNCAO")});
  q.close();
  return linhas;
}

void AplicaDireitos(std::vector<EstadoItem> &estado, const std::vector<LinhaAcesso> &linhas,
                    const QByteArray &usuario) {
  using texto::Trim;
  for (const LinhaAcesso &l : linhas) {
    // Stored names are trimmed before comparing, so the caller passes `usuario` without padding.
    // The first row of another name stops the whole pass.
    if (Trim(l.usuario) != usuario) break;
    const QByteArray modulo = Trim(l.modulo);
    // A routine's row names its item only: "OPE" + "USU" opens OPEUSU, not OPE.
    const QByteArray codigo = modulo + Trim(l.rotina) + Trim(l.funcao);
    // Bounded by both sizes so a shorter state vector is never overrun.
    for (std::size_t i = 0; i < kItens.size() && i < estado.size(); ++i) {
      const ItemMenu &item = kItens[i];
      // A TUDO row opens every item except OPEPER, whose tag is 1.
      if ((modulo == "TUDO" && item.tag == 0) || codigo == item.nome) estado[i] = {true, true};
    }
  }
}

bool Alcancavel(const std::vector<EstadoItem> &estado, const QByteArray &nome) {
  // Walks up through pai. For example, ProcedimentoExcludente1 → Rel1 → REL returns false while
  // REL keeps its hidden design state.
  for (int i = indice(nome); i >= 0 && static_cast<std::size_t>(i) < estado.size();) {
    const auto n = static_cast<std::size_t>(i);
    if (!estado[n].habilitado || !estado[n].visivel) return false;
    if (!kItens[n].pai) return true;
    i = indice(kItens[n].pai);
  }
  return false;
}
