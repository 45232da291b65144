/*
 * Builds, on first use, a fixed table of code words, each giving a window caption, pick-list
 * column titles and widths, and the SQL text to list. The table is held in a function-local static
 * that lives for the whole run, and lookups return pointers into it.
 */
#include "core/lookup/consulta_tabela.h"

namespace {

// Turns the UTF-8 literals below, which carry accented letters, into QString.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Each entry lists as many widths as column titles, in the same order. CID10, for example, has
// four titles and the widths 60, 40, 300, 70.
std::vector<CodigoConsulta> monta() {
  // The SQL texts are kept as the program has always sent them (double blanks included).
  return {
      {"EMA",
       u("Selecione a Especialidade Medica Ambulatorial"),
       {u("Código"), u("Descrição")},
       {70, 300},
       "Select cd_CBO, cd_dESC from NFCES026  Order by cd_CBO"},
      {"NAC",
       u("Selecione a Nacionalidade"),
       {u("Código"), u("Descrição")},
       {70, 300},
       "Select cdn_it, cdn_dscr from s_cdn Where cdn_tb = '31' Order by cdn_it"},
      {"CPX",
       u("Selecione a Complexidade"),
       {u("Código"), u("Descrição")},
       {70, 300},
       "Select cdn_it, cdn_dscr from s_cdn Where cdn_tb = '45' Order by cdn_it"},
      {"CTF",
       u("Selecione o Tipo de Financiamento"),
       {u("Código"), u("Descrição")},
       {70, 300},
       "Select cdn_it, cdn_dscr from s_cdn Where cdn_tb = '46' Order by cdn_it"},
      {"CADMUN",
       u("Selecione o Municipio"),
       {u("Cód.IBGE"), u("Nome"), u("Condição")},
       {70, 300, 100},
       "Select coduf||codmunic cod_ibge, nome, condic||'-'||DTHABIL condic from cadmun Order by coduf,codmunic "},
      {"CID10",
       u("Selecione o CID 10"),
       {u("Codigo"), u("Sub.Cat."), u("Descrição"), u("Sexo")},
       {60, 40, 300, 70},
       "Select CD_COD,SUBCAT,CD_DESCR,restrsexo from s_cid Order by cd_cod"},
      {"CBO",
       u("Selecione o CBO"),
       {u("Codigo"), u("Descrição")},
       {60, 300},
       "Select CDN_IT,CDN_DSCR from s_cdn Where cdn_tb = '50'Order by cdn_it"},
      {"CIDM",
       u("Selecione o CID M"),
       {u("Codigo"), u("Descrição")},
       {60, 400},
       "Select CDN_COD,CDN_DESCR from s_cidm Order by cdn_cod"},
      {"PA",
       u("Selecione o Procedimento"),
       {u("Procedimento"), u("Valor"), u("Descrição"), u("Modalidade")},
       {65, 70, 400, 70},
       "Select PA_ID||'-'||PA_DV CODIGO, PA_TOTAL, PA_DC, CDN_DSCR from s_PA  left join s_cdn on s_cdn.cdn_tb = "
       "'51'  AND s_cdn.cdn_it = s_pa.PA_DOC Order by PA_ID,PA_DV"},
  };
}

}  // namespace

const std::vector<CodigoConsulta> &CodigosConsulta() {
  // A function-local static is built once, on the first call, and that start-up is thread-safe in
  // C++11. Each later call returns the same vector, so pointers into it stay valid.
  static const std::vector<CodigoConsulta> tabela = monta();
  return tabela;
}

// Walks the nine entries in order and compares the bytes exactly, so case counts: "cadmun" finds
// nothing.
const CodigoConsulta *ProcuraCodigoConsulta(const QByteArray &palavra) {
  for (const CodigoConsulta &c : CodigosConsulta())
    if (palavra == c.palavra) return &c;
  return nullptr;
}
