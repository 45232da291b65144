/*
 * Reads and writes the control row S_CTR for three screens: the working competence, the local data
 * and the manager profile. Every statement goes through the data module's one shared RUX_IBQuery,
 * and the read functions close it before they return. Each save first checks its values and
 * returns a Recusa naming the field to refocus. It then asks controleVazio whether S_CTR is empty,
 * which decides between insert and update. The statements run through gravaEComita. The static
 * lists (months, states, manager kinds) are indexed by the screens' item positions, so their order
 * must match the boxes.
 */
#include "core/session/controle.h"

#include <functional>

#include "core/db/data_module.h"
#include "core/base/funcoes_padrao.h"
#include "core/rules/funcoes_banco.h"
#include "core/db/query.h"
#include "core/base/texto.h"

namespace controle {

namespace {

// Messages and list items are QStrings built from UTF-8 literals, while the values bound to the
// database stay QByteArray.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Empty or digits only (the optional numeric fields).
bool soDigitos(const QByteArray &s) { return s.isEmpty() || texto::SoAlgarismos(s); }

// Runs `escreve` inside a savepoint of the shared transaction, then commits. A failed
// statement rolls back to the savepoint, so nothing of this save stays pending.
void gravaEComita(TRUX_Data_Module &dm, const std::function<void(Query &)> &escreve) {
  // One fixed name is enough because no write lambda here calls gravaEComita again.
  static const QByteArray kSavepoint = "GRAVA_CONTROLE";
  // The writer gets the same shared query the reads use, so any open read on it is closed by the
  // first sql() call.
  Query &q = dm.RUX_IBQuery;
  dm.savepoint(kSavepoint);
  try {
    escreve(q);
    // The query is closed before the release, so no cursor stays open when the savepoint ends.
    q.close();
    dm.releaseSavepoint(kSavepoint);
  } catch (...) {
    q.close();
    // The rollback comes before the release, which frees the name for the next save. The rethrow
    // hands the database error to the caller unchanged.
    dm.rollbackToSavepoint(kSavepoint);
    dm.releaseSavepoint(kSavepoint);
    throw;
  }
  // The commit is reached only when every statement in the lambda succeeded.
  dm.commit();
}

// Every statement starts here. Closing first lets the shared query be reused whatever state the
// previous caller left it in.
void sql(Query &q, const QByteArray &texto) {
  q.close();
  q.clearSql();
  q.addSql(texto);
}

// FIRST 1 fetches at most one row. The answer is read before the savepoint opens and is captured
// by the save lambdas.
bool controleVazio(Query &q) {
  sql(q, "SELECT FIRST 1 CTR_MVM FROM S_CTR");
  q.open();
  const bool vazio = q.eof();
  q.close();
  return vazio;
}

// A text field to be stored: control characters removed.
QByteArray limpo(const QByteArray &s) { return texto::SemControles(s); }

// Size is counted in bytes. For example, a sigla of 7 bytes against 6 gives "A Sigla deve ter no
// máximo 6 caracteres.", and a value of exactly the maximum passes.
template <class Campo>
std::optional<Recusa<Campo>> longo(Campo campo, const char *nome, const QByteArray &valor, int maximo) {
  if (valor.size() <= maximo) return std::nullopt;
  return Recusa<Campo>{campo, u("%1 deve ter no máximo %2 caracteres.").arg(u(nome)).arg(maximo)};
}

}  // namespace

// ---------------------------------------------------------------------------

const QStringList &Meses() {
  // Item i is month i + 1, which matches t.mes and the mes accepted by AlteraCompetencia.
  static const QStringList m{u("Janeiro"), u("Fevereiro"), u("Março"),    u("Abril"),   u("Maio"),     u("Junho"),
                             u("Julho"),   u("Agosto"),    u("Setembro"), u("Outubro"), u("Novembro"), u("Dezembro")};
  return m;
}

// CTR_MVM is split as YYYYMM. For example, "201403" gives ano "2014" and "03" → 3 → item 2
// (Março). "2014AB", "201400" or "201413" all fall back to item 0.
CompetenciaTela LeCompetenciaTela(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  sql(q, "SELECT * FROM S_CTR");
  q.open();
  CompetenciaTela t;
  if (q.eof()) {
    // With no row, mes keeps its default of -1.
    t.ano = "2005";
  } else {
    const QByteArray mvm = q.text("CTR_MVM");
    t.ano = mvm.left(4);
    const QByteArray mm = mvm.mid(4, 2);
    // The size test catches short values: "20143" gives mm "3", which becomes 0 and then item 0.
    const int mes = mm.size() == 2 && soDigitos(mm) ? mm.toInt() : 0;
    t.mes = mes >= 1 && mes <= 12 ? mes - 1 : 0;
  }
  q.close();
  return t;
}

bool ExisteProducao(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  sql(q, "SELECT FIRST 1 PRD_CMP FROM S_PRD");
  q.open();
  const bool existe = !q.eof();
  q.close();
  return existe;
}

// The checks run in this order, so while S_PRD has rows even a valid year is refused with the
// Gravar message.
std::optional<Recusa<CampoCompetencia>> AlteraCompetencia(TRUX_Data_Module &dm, const QByteArray &ano, int mes) {
  using R = Recusa<CampoCompetencia>;
  if (ExisteProducao(dm))
    return R{CampoCompetencia::Gravar,
             u("ATENÇÃO : Existe produção informada!\rRealize a exportação antes de mudar a competência!")};
  // The year field takes digits only; a year of other bytes is refused as a short one.
  if (ano.size() != 4 || !soDigitos(ano)) return R{CampoCompetencia::Ano, u("O Ano deve ter 4 digitos.")};
  // Also refuses the -1 a screen keeps when no month was chosen.
  if (mes < 0 || mes > 11) return R{CampoCompetencia::Gravar, u("Selecione o mês da competência.")};
  // Year plus mes + 1 padded to two places. For example, "2014" and item 2 give "201403", the form
  // LeCompetenciaTela splits.
  const QByteArray nova = ano + ZerosEsquerda(mes + 1, 2);

  Query &q = dm.RUX_IBQuery;
  // S_CTR holds one row, so a match means the new competence equals the stored one.
  sql(q, "SELECT CTR_MVM FROM S_CTR WHERE CTR_MVM = :CTR_MVM");
  q.setParam("CTR_MVM", nova);
  q.open();
  const bool atual = !q.eof();
  q.close();
  if (atual) return R{CampoCompetencia::Ano, u("A Competência é a atual!")};

  // The lambda captures vazio and nova by reference. Both outlive the call, because gravaEComita
  // runs the lambda before returning.
  const bool vazio = controleVazio(q);
  gravaEComita(dm, [&](Query &w) {
    // The insert fills only CTR_MVM. The update has no condition and sets every row.
    sql(w, vazio ? "INSERT INTO S_CTR (CTR_MVM) VALUES (:CTR_MVM)" : "UPDATE S_CTR SET CTR_MVM = :CTR_MVM");
    w.setParam("CTR_MVM", nova);
    w.execSql();
  });
  return std::nullopt;
}

// ---------------------------------------------------------------------------

const QStringList &Estados() {
  // Each entry is "code,NAME". The first two characters are what procuraUF matches and what
  // GravaDadosLocais stores in CTR_UF.
  static const QStringList e{"AC,ACRE",        "AL,ALAGOAS",   "AM,AMAZONAS",          "AP,AMAPA",
                             "BA,BAHIA",       "CE,CEARA",     "DF,DISTRITO FEDERAL",  "ES,ESPIRITO SANTO",
                             "GO,GOIAS",       "MA,MARANHAO",  "MG,MINAS GERAIS",      "MS,MATO GROSSO DO SUL",
                             "MT,MATO GROSSO", "PA,PARA",      "PB,PARAIBA",           "PE,PERNAMBUCO",
                             "PI,PIAUI",       "PR,PARANA",    "RJ,RIO DE JANEIRO",    "RN,RIO GRANDE DO NORTE",
                             "RO,RONDONIA",    "RR,RORAIMA",   "RS,RIO GRANDE DO SUL", "SC,SANTA CATARINA",
                             "SE,SERGIPE",     "SP,SAO PAULO", "TO,TOCANTINS"};
  return e;
}

// Example: "SP " is trimmed to "SP", which matches index 25 and returns 26. Empty or unknown codes
// return 1, which LeDadosLocais turns into index 0 ("AC,ACRE").
int procuraUF(const QByteArray &uf) {
  const QString codigo = QString::fromLatin1(texto::Trim(uf));
  const QStringList &e = Estados();
  for (int i = 0; i < e.size(); ++i)
    if (e[i].left(2) == codigo) return i + 1;
  return 1;
}

DadosLocais LeDadosLocais(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  sql(q, "SELECT * FROM S_CTR");
  q.open();
  DadosLocais d;
  if (!q.eof()) {
    d.nome = texto::Trim(q.text("CTR_NOME"));
    d.sigla = texto::Trim(q.text("CTR_SIGL"));
    d.cnpj = texto::Trim(q.text("CTR_CGC"));
    d.secretaria = texto::Trim(q.text("CTR_NMSS"));
    // CTR_TIPO is also written by GravaDadosGestor with E/M/R/D/C, so any stored value other than
    // "M" reads here as state.
    d.municipal = texto::Trim(q.text("CTR_TIPO")) == "M";
    d.uf = procuraUF(q.text("CTR_UF")) - 1;
  }
  q.close();
  return d;
}

std::optional<Recusa<CampoLocais>> GravaDadosLocais(TRUX_Data_Module &dm, const DadosLocais &d) {
  using C = CampoLocais;
  if (auto r = longo(C::Nome, "O Nome", d.nome, 30)) return r;
  if (auto r = longo(C::Sigla, "A Sigla", d.sigla, 6)) return r;
  // Digits are checked before length, so "12.345" gets the digits message rather than a length
  // one.
  if (!soDigitos(d.cnpj)) return Recusa<C>{C::Cnpj, u("O CNPJ deve conter somente dígitos.")};
  if (auto r = longo(C::Cnpj, "O CNPJ", d.cnpj, 14)) return r;
  if (auto r = longo(C::Secretaria, "O Nome da Secretaria", d.secretaria, 40)) return r;
  // Estados() has 27 entries, so valid indexes are 0..26.
  if (d.uf < 0 || d.uf >= Estados().size()) return Recusa<C>{C::Estado, u("Selecione o Estado.")};

  Query &q = dm.RUX_IBQuery;
  const bool vazio = controleVazio(q);
  gravaEComita(dm, [&](Query &w) {
    // The row inserted with a blank name gives the unconditional UPDATE below a row to change.
    // Without it, the update on an empty table would write nothing.
    if (vazio) {
      sql(w, "Insert Into S_CTR (CTR_NOME) VALUES (:param00) ");
      w.setParam("param00", " ");
      w.execSql();
    }
    sql(w,
        "UPDATE S_CTR SET CTR_NOME = :CTR_NOME, CTR_SIGL = :CTR_SIGL, CTR_CGC = :CTR_CGC, CTR_NMSS = :CTR_NMSS, "
        "CTR_TIPO = :CTR_TIPO, CTR_UF = :CTR_UF");
    // Name, sigla and secretaria are stored with accents removed, while the CNPJ goes in as typed
    // digits.
    w.setParam("CTR_NOME", RemoveAcentos(d.nome));
    w.setParam("CTR_SIGL", RemoveAcentos(d.sigla));
    w.setParam("CTR_CGC", d.cnpj);
    w.setParam("CTR_NMSS", RemoveAcentos(d.secretaria));
    w.setParam("CTR_TIPO", d.municipal ? "M" : "E");
    // Only the two-letter code is stored, for example index 25 → "SP".
    w.setParam("CTR_UF", texto::deQString(Estados()[d.uf].left(2)));
    w.execSql();
  });
  return std::nullopt;
}

// ---------------------------------------------------------------------------

const char *CodigoTipoGestor(int tipo) {
  // The order matches the radio group, ItensTipoGestor and TitulosTipoGestor. An index out of
  // range gives "".
  static const char *const kCodigos[kTiposGestor] = {"E", "M", "R", "D", "C"};
  return tipo >= 0 && tipo < kTiposGestor ? kCodigos[tipo] : "";
}

// Example: " M " is trimmed to "M" and gives 1. An empty or unknown code never matches and gives
// -1.
int TipoGestorDoCodigo(const QByteArray &codigo) {
  const QByteArray c = texto::Trim(codigo);
  for (int i = 0; i < kTiposGestor; ++i)
    if (c == CodigoTipoGestor(i)) return i;
  return -1;
}

const QStringList &ItensTipoGestor() {
  static const QStringList l{u("Secretaria Estadual de Saúde"), u("Secretaria Municipal de Saúde"),
                             u("Regional de Saúde"), u("Distrito Sanitário"), u("Estabelecimento")};
  return l;
}

const QStringList &TitulosTipoGestor() {
  static const QStringList l{u("Secretaria Estadual da Saúde"), u("Secretaria Municipal da Saúde"),
                             u("Regional de Saúde"), u("Distrito Sanitário"), u("Estabelecimento de Saúde")};
  return l;
}

// Reads named columns only. online is true only for a stored "S", so "N", blank or anything else
// reads as false.
std::optional<DadosGestor> LeDadosGestor(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  sql(q, "SELECT CTR_MVM, CTR_TIPO, CTR_CODUNI, CTR_NOME, CTR_MN, CTR_CNS_ONLINE, CTR_DIR_CNS FROM S_CTR");
  q.open();
  std::optional<DadosGestor> d;
  if (!q.eof()) {
    d.emplace();
    d->tipo = TipoGestorDoCodigo(q.text("CTR_TIPO"));
    d->cnes = texto::Trim(q.text("CTR_CODUNI"));
    d->nome = texto::Trim(q.text("CTR_NOME"));
    d->municipio = texto::Trim(q.text("CTR_MN"));
    d->online = texto::Trim(q.text("CTR_CNS_ONLINE")) == "S";
    d->caminho = texto::Trim(q.text("CTR_DIR_CNS"));
  }
  q.close();
  return d;
}

std::optional<QByteArray> MunicipioValido(TRUX_Data_Module &dm, const QByteArray &codigo) {
  const QByteArray nome = NomeMunicipio(dm, codigo);
  // The not-found case is recognised by comparing the returned name with that text as texto::cp
  // gives it.
  if (nome == texto::cp("Não Encontrado")) return std::nullopt;
  return nome;
}

std::optional<QString> CaminhoLongo(const QByteArray &caminho) {
  // Reuses longo so the message is the same one the save gives. The field in the refusal is
  // dropped and only the text returned.
  if (auto r = longo(CampoGestor::Caminho, "O caminho do arquivo PELDA.GDB", caminho, 40)) return r->mensagem;
  return std::nullopt;
}

std::optional<Recusa<CampoGestor>> GravaDadosGestor(TRUX_Data_Module &dm, const DadosGestor &d) {
  using C = CampoGestor;
  using R = Recusa<C>;
  // Blank checks all run before any length check, so a blank and overlong pair reports the blank
  // field first.
  if (d.tipo < 0 || d.tipo >= kTiposGestor) return R{C::Tipo, u("Por Favor, selecione o Tipo de Gestor")};
  // kGestorEstabelecimento is index 4, code "C". Only that kind requires a CNES.
  if (d.tipo == kGestorEstabelecimento && texto::EmBranco(d.cnes))
    return R{C::Cnes, u("Código CNES do Estabelecimento não pode ficar em branco")};
  if (texto::EmBranco(d.nome)) return R{C::Nome, u("Nome não pode ficar em branco")};
  if (texto::EmBranco(d.municipio)) return R{C::Municipio, u("Código do municipio não pode ficar em branco")};
  if (d.online && texto::EmBranco(d.caminho))
    return R{C::Caminho, u("Informe onde se encontra o arquivo PELDA.GDB, ou marque como acesso a txt´s gerados "
                           "por este sistema!")};
  if (auto r = longo(C::Cnes, "O Código CNES", d.cnes, 7)) return r;
  if (auto r = longo(C::Nome, "O Nome", d.nome, 30)) return r;
  if (auto r = longo(C::Municipio, "O Código do municipio", d.municipio, 6)) return r;
  // The bare message is wrapped again with the Caminho field.
  if (auto r = CaminhoLongo(d.caminho)) return R{C::Caminho, *r};

  Query &q = dm.RUX_IBQuery;
  const bool vazio = controleVazio(q);
  gravaEComita(dm, [&](Query &w) {
    if (vazio) {
      sql(w, "INSERT INTO S_CTR (CTR_TIPO,CTR_CODUNI,CTR_NOME,CTR_MN,CTR_CNS_ONLINE,CTR_DIR_CNS)");
      w.addSql("VALUES (:CTR_TIPO, :CTR_CODUNI, :CTR_NOME, :CTR_MN, :CTR_CNS_ONLINE, :CTR_DIR_CNS)");
    } else {
      sql(w,
          "UPDATE S_CTR SET CTR_TIPO = :CTR_TIPO, CTR_CODUNI = :CTR_CODUNI, CTR_NOME = :CTR_NOME, "
          "CTR_MN = :CTR_MN, CTR_CNS_ONLINE = :CTR_CNS_ONLINE, CTR_DIR_CNS = :CTR_DIR_CNS");
    }
    // d.tipo was checked to be 0..4 above, so a real code is always written here.
    w.setParam("CTR_TIPO", CodigoTipoGestor(d.tipo));
    w.setParam("CTR_CODUNI", limpo(d.cnes));
    // The insert keeps the name as typed; the update removes its accents.
    w.setParam("CTR_NOME", vazio ? limpo(d.nome) : RemoveAcentos(d.nome));
    w.setParam("CTR_MN", limpo(d.municipio));
    // LeDadosGestor reads back only "S" as online.
    w.setParam("CTR_CNS_ONLINE", d.online ? "S" : "N");
    w.setParam("CTR_DIR_CNS", limpo(d.caminho));
    w.execSql();
  });
  return std::nullopt;
}

}  // namespace controle
