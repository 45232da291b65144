/*
 * Reads, inserts, updates, deletes and lists CADCNS rows through the data module's prepared
 * queries. Primeiro is the single read path for one patient: it builds a SELECT FIRST 1 over
 * kColunas with a caller's condition, binds named values and maps the row by position with
 * LeLinha. The insert and the update share Valores for the text columns and bind ID_CADCNS and
 * CHK_SUM themselves. Each function closes its query before binding, and each read closes it again
 * once its row is taken.
 */
#include "registers/cadastro_paciente.h"

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/db/paciente_id.h"

namespace {

// The order here fixes the positions LeLinha reads: 0 is ID_CADCNS and 18 is CHK_SUM. CO_LOGRAD
// comes before CEPPCN here, unlike in the patient file, so a column added here must also be added
// to LeLinha at the same index.
constexpr const char *kColunas =
    "ID_CADCNS, CNS, NOME, DTNASC, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, CO_LOGRAD, CEPPCN, LOGPCN, NUMPCN, "
    "CPLPCN, BAIRRO_PCNTE, DDTEL_PCNTE, TEL_PCNTE, EMAIL_PCNTE, CHK_SUM";

// Every text is trimmed, so a blank-padded CHAR value comes back without its blanks. The integer
// id is narrowed to int.
Paciente LeLinha(const Query &q) {
  auto t = [&q](int i) { return texto::Trim(q.field(i).asText()); };
  Paciente p;
  p.ID_CADCNS = static_cast<int>(q.field(0).asInteger());
  p.CNS = t(1);
  p.NOME = t(2);
  p.DTNASC = t(3);
  p.SEXO = t(4);
  p.IBGE = t(5);
  p.NACIONALIDADE = t(6);
  p.RACA = t(7);
  p.ETNIA = t(8);
  p.CO_LOGRAD = t(9);
  p.CEPPCN = t(10);
  p.LOGPCN = t(11);
  p.NUMPCN = t(12);
  p.CPLPCN = t(13);
  p.BAIRRO_PCNTE = t(14);
  p.DDTEL_PCNTE = t(15);
  p.TEL_PCNTE = t(16);
  p.EMAIL_PCNTE = t(17);
  p.CHK_SUM = t(18);
  return p;
}

// Only the values travel as parameters; `condicao` is pasted into the SQL, so callers pass fixed
// text. FIRST 1 with ORDER BY ID_CADCNS picks the lowest id when several rows match, and nullopt
// is returned when none does.
std::optional<Paciente> Primeiro(TRUX_Data_Module &dm, const QByteArray &condicao,
                                 const std::vector<std::pair<QByteArray, QByteArray>> &params) {
  Query &q = dm.consultaPreparada(QByteArray("SELECT FIRST 1 ") + kColunas + " FROM CADCNS WHERE " + condicao +
                                  " ORDER BY ID_CADCNS");
  q.close();
  for (const auto &[nome, valor] : params) q.setParam(nome, valor);
  q.open();
  std::optional<Paciente> p;
  if (!q.eof()) p = LeLinha(q);
  q.close();
  return p;
}

// Binds all columns except ID_CADCNS and CHK_SUM. Each caller binds those two itself, and that is
// the only difference between the INSERT and the UPDATE.
void Valores(Query &q, const Paciente &p) {
  q.setParam("CNS", p.CNS);
  q.setParam("NOME", p.NOME);
  q.setParam("DTNASC", p.DTNASC);
  q.setParam("SEXO", p.SEXO);
  q.setParam("IBGE", p.IBGE);
  q.setParam("NACIONALIDADE", p.NACIONALIDADE);
  q.setParam("RACA", p.RACA);
  q.setParam("ETNIA", p.ETNIA);
  q.setParam("CO_LOGRAD", p.CO_LOGRAD);
  q.setParam("CEPPCN", p.CEPPCN);
  q.setParam("LOGPCN", p.LOGPCN);
  q.setParam("NUMPCN", p.NUMPCN);
  q.setParam("CPLPCN", p.CPLPCN);
  q.setParam("BAIRRO_PCNTE", p.BAIRRO_PCNTE);
  q.setParam("DDTEL_PCNTE", p.DDTEL_PCNTE);
  q.setParam("TEL_PCNTE", p.TEL_PCNTE);
  q.setParam("EMAIL_PCNTE", p.EMAIL_PCNTE);
}

}  // namespace

std::optional<Paciente> LePacientePorCns(TRUX_Data_Module &dm, const QByteArray &cns) {
  if (Vazio(cns)) return std::nullopt;
  return Primeiro(dm, "CNS = :CNS", {{"CNS", cns}});
}

std::optional<Paciente> LePacientePorNome(TRUX_Data_Module &dm, const QByteArray &nome,
                                          const std::optional<QByteArray> &dtnasc) {
  if (Vazio(nome)) return std::nullopt;
  // An empty optional drops the date condition. A date that is present but empty still adds it,
  // and then only rows whose DTNASC equals the empty value match.
  if (dtnasc) return Primeiro(dm, "NOME = :NOME AND DTNASC = :DTNASC", {{"NOME", nome}, {"DTNASC", *dtnasc}});
  return Primeiro(dm, "NOME = :NOME", {{"NOME", nome}});
}

std::optional<Paciente> LePacienteNomeContem(TRUX_Data_Module &dm, const QByteArray &nome) {
  if (Vazio(nome)) return std::nullopt;
  // Only the column is upper-cased; the name is bound as passed.
  return Primeiro(dm, "UPPER(NOME) CONTAINING :NOME", {{"NOME", nome}});
}

QByteArray SqlIncluiPaciente() {
  return "INSERT INTO CADCNS (ID_CADCNS, CNS, NOME, DTNASC, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, CO_LOGRAD, "
         "CEPPCN, LOGPCN, NUMPCN, CPLPCN, BAIRRO_PCNTE, DDTEL_PCNTE, TEL_PCNTE, EMAIL_PCNTE, CHK_SUM) VALUES "
         "(:ID_CADCNS, :CNS, :NOME, :DTNASC, :SEXO, :IBGE, :NACIONALIDADE, :RACA, :ETNIA, :CO_LOGRAD, :CEPPCN, "
         ":LOGPCN, :NUMPCN, :CPLPCN, :BAIRRO_PCNTE, :DDTEL_PCNTE, :TEL_PCNTE, :EMAIL_PCNTE, :CHK_SUM)";
}

void IncluiPacienteComId(TRUX_Data_Module &dm, const Paciente &p, int id) {
  Query &q = dm.consultaPreparada(SqlIncluiPaciente());
  q.close();
  q.setParam("ID_CADCNS", id);
  Valores(q, p);
  // An empty CHK_SUM becomes NULL, and any other value is bound unchanged. The file import clears
  // CHK_SUM, so the rows it inserts get NULL.
  q.setParam("CHK_SUM", p.CHK_SUM.isEmpty() ? fb::Value::null() : fb::Value(p.CHK_SUM));
  q.execSql();
}

// The id is taken before the insert and is returned so that the caller can refer to the new row
// before it commits.
int IncluiPaciente(TRUX_Data_Module &dm, const Paciente &p) {
  const int id = ProximoIdPaciente(dm);
  IncluiPacienteComId(dm, p, id);
  return id;
}

std::uint64_t AlteraPaciente(TRUX_Data_Module &dm, const Paciente &p) {
  Query &q = dm.consultaPreparada(
      "UPDATE CADCNS SET CNS = :CNS, NOME = :NOME, DTNASC = :DTNASC, SEXO = :SEXO, IBGE = :IBGE, "
      "NACIONALIDADE = :NACIONALIDADE, RACA = :RACA, ETNIA = :ETNIA, CO_LOGRAD = :CO_LOGRAD, CEPPCN = :CEPPCN, "
      "LOGPCN = :LOGPCN, NUMPCN = :NUMPCN, CPLPCN = :CPLPCN, BAIRRO_PCNTE = :BAIRRO_PCNTE, "
      "DDTEL_PCNTE = :DDTEL_PCNTE, TEL_PCNTE = :TEL_PCNTE, EMAIL_PCNTE = :EMAIL_PCNTE WHERE ID_CADCNS = :ID_CADCNS");
  q.close();
  Valores(q, p);
  q.setParam("ID_CADCNS", p.ID_CADCNS);
  // The count comes from execSql. It is 0 when no row has that id, for example a Paciente still
  // holding ID_CADCNS 0.
  return q.execSql();
}

std::uint64_t ExcluiPacientes(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome) {
  // Both values must match, so a row with the same card but a different name stays.
  Query &q = dm.consultaPreparada("DELETE FROM CADCNS WHERE CNS = :CNS AND NOME = :NOME");
  q.close();
  q.setParam("CNS", cns);
  q.setParam("NOME", nome);
  return q.execSql();
}

RowSet FiltraPacientes(TRUX_Data_Module &dm, const QByteArray &texto, bool porCns) {
  QByteArray sql =
      "SELECT ID_CADCNS, CNS, NOME, DTNASC, SEXO, RACA, IBGE, ETNIA, NACIONALIDADE, "
      "SUBSTRING(DTNASC FROM 7 FOR 2) || '/' || SUBSTRING(DTNASC FROM 5 FOR 2) || '/' || "
      "SUBSTRING(DTNASC FROM 1 FOR 4) AS DT_NASC, CO_LOGRAD, CEPPCN, LOGPCN, CPLPCN, NUMPCN, BAIRRO_PCNTE, "
      "DDTEL_PCNTE, EMAIL_PCNTE, TEL_PCNTE FROM CADCNS";
  const bool filtra = !Vazio(texto);
  if (!filtra)
    sql += " ORDER BY CNS, NOME";
  else if (porCns)
    sql += " WHERE CNS STARTING WITH CAST(:TEXTO AS VARCHAR(50)) ORDER BY CNS";
  else
    sql += " WHERE UPPER(NOME) CONTAINING CAST(:TEXTO AS VARCHAR(50)) ORDER BY NOME";
  Query &q = dm.consultaPreparada(sql);
  q.close();
  // The parameter exists only in the two filtered forms of the SQL, so it is bound only then.
  if (filtra) q.setParam("TEXTO", texto);
  q.open();
  return q.fetchAll();
}

// "1 Branca " gives "1 " from its first two bytes, "1" after trimming and "01" after padding.
QByteArray CodigoRaca(const QByteArray &item) { return PreencheEsquerda(texto::Trim(item.left(2)), "0", 2); }

QByteArray DescricaoTabela(TRUX_Data_Module &dm, const QByteArray &tabela, const QByteArray &item) {
  Query &q = dm.consultaPreparada(
      "SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = CAST(:TB AS VARCHAR(10)) AND CDN_IT = CAST(:IT AS VARCHAR(20))");
  q.close();
  q.setParam("TB", tabela);
  q.setParam("IT", item);
  q.open();
  // An empty result means that there is no row for that table and item.
  const QByteArray d = q.eof() ? QByteArray() : texto::Trim(q.field(0).asText());
  q.close();
  return d;
}
