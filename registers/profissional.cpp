/*
 * Maintains the professional register: CADMED holds one row per CNS with its name, and
 * CADMED_CBO_CNES holds the CNS, CBO and CNES pairs. The screen's functions change rows through
 * ExecutaComita, which commits each statement on its own, so a two-statement change can stop
 * halfway with its first statement kept. The file import reads fixed columns through
 * LeRegistroProfissional and stores them through RegistraProfissional, whose existence checks use
 * their own prepared statements, committing once per line. ExportaProfissionais writes
 * professionals that have pairs in the layout RegistroProfissional builds.
 */
#include "registers/profissional.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <vector>

#include "core/base/arquivo_saida.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/base/divisor_linhas.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/query.h"
#include "core/rules/regras_paciente.h"
#include "core/rules/regras_procedimento.h"
#include "core/rules/regras_sql.h"

namespace profissional {

namespace {

// The reader takes the name at 15-44, skips byte 45, and takes the CBO at 46-51 and the CNES at
// 52-58.
constexpr int kTamanhoLidoProfissional = 59;  // the CNES, the last column read, ends there

// The trimmed text as a whole number: digits only, else (or beyond 64 bits) 0.
qint64 Numero(const QByteArray &t) {
  // Examples: "0012" gives 12; "12a", a blank text or a value too large for toLongLong gives 0.
  const QByteArray s = texto::Trim(t);
  if (!texto::SoAlgarismos(s)) return 0;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  return ok ? v : 0;
}

// Runs one statement on RUX_IBQuery and commits it; the rows it changed.
std::uint64_t ExecutaComita(TRUX_Data_Module &dm, const QByteArray &sql,
                            const std::vector<std::pair<QByteArray, fb::Value>> &params) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.setSql(sql);
  for (const auto &[nome, valor] : params) q.setParam(nome, valor);
  // The returned count is what lets AlteraProfissional notice that no pair matched.
  const std::uint64_t n = q.execSql();
  q.close();
  dm.commit();
  return n;
}

using regras::Par;

// Read on a prepared statement of its own: the caller's queries stay as they are.
bool Existe(TRUX_Data_Module &dm, const QByteArray &sql, const std::vector<std::pair<QByteArray, fb::Value>> &params) {
  Query &q = dm.consultaPreparada(sql);
  for (const auto &[n, v] : params) q.setParam(n, v);
  q.open();
  // True when the query returns at least one row.
  const bool achou = !q.eof();
  q.close();
  return achou;
}

constexpr const char *kInsereProfissional =
    "INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) VALUES (:CADMED_CNS, :CADMED_NOME)";
constexpr const char *kInserePar =
    "INSERT INTO CADMED_CBO_CNES (MED_CNS, MED_CBO, MED_CNES) VALUES (:MED_CNS, :MED_CBO, :MED_CNES)";

}  // namespace

void DefineLista(Query &q, Filtro filtro, const QByteArray &texto) {
  q.close();
  q.clearSql();
  q.addSql("SELECT CADMED_CNS, CADMED_NOME FROM CADMED");
  // A blank filter lists everyone by CNS and binds no parameter; the caller opens the query.
  if (texto::EmBranco(texto)) {
    q.addSql("ORDER BY CADMED_CNS");
    return;
  }
  if (filtro == Filtro::Codigo) {
    // Prefix match on the code; the name filter instead matches anywhere in the upper-cased name.
    q.addSql("WHERE CADMED_CNS LIKE CAST(:Filtro AS VARCHAR(60)) || '%'");
    q.addSql("ORDER BY CADMED_CNS");
  } else {
    q.addSql("WHERE UPPER(CADMED_NOME) CONTAINING CAST(:Filtro AS VARCHAR(60))");
    q.addSql("ORDER BY CADMED_NOME");
  }
  q.setParam("Filtro", texto);
}

RowSet LePares(Query &q, const QByteArray &cns) {
  q.close();
  q.setSql("SELECT MED_CNS, MED_CBO, MED_CNES FROM CADMED_CBO_CNES WHERE MED_CNS = :MED_CNS ORDER BY MED_CNES");
  q.setParam("MED_CNS", cns);
  q.open();
  return q.fetchAll();
}

std::optional<QString> ConfereCns(const QByteArray &cns) {
  // Non-digit text, such as "12a", and an all-zero code both count as missing, since Numero gives
  // 0 for them.
  if (texto::EmBranco(cns) || Numero(cns) == 0) return QStringLiteral("CNS Profissional Obrigatorio!");
  if (ValidaCNS(cns) != "0") return QStringLiteral("CNS Profissional com erro!");
  return std::nullopt;
}

std::optional<QString> ConfereCbo(TRUX_Data_Module &dm, const QByteArray &cbo) {
  if (texto::EmBranco(cbo)) return QStringLiteral("CBO Profissional Obrigatorio!");
  if (ValidaCBO(dm, cbo, " ", " ") != "0") return QStringLiteral("CBO Profissional com erro!");
  return std::nullopt;
}

std::optional<QString> ConfereCnes(const QByteArray &cnes) {
  // Example: "123" becomes "0000123"; a non-digit text becomes "0000000" and is rejected.
  const QByteArray v = ZerosEsquerda(Numero(cnes), 7);
  if (v == "0000000" || !ValidaCNES(v)) return QString::fromUtf8("Numero inválido!");
  return std::nullopt;
}

std::optional<QByteArray> NomeDoProfissional(TRUX_Data_Module &dm, const QByteArray &cns) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.setSql("SELECT CADMED_NOME FROM CADMED WHERE CADMED_CNS = :Paremetro0");
  q.setParam("Paremetro0", cns);
  q.open();
  std::optional<QByteArray> nome;
  // A row with an empty name still gives a value, unlike a missing row, which gives nullopt.
  if (!q.eof()) nome = q.text("CADMED_NOME");
  q.close();
  return nome;
}

void IncluiProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                        const QByteArray &cnes) {
  ExecutaComita(dm, kInsereProfissional, {{"CADMED_CNS", cns}, {"CADMED_NOME", nome}});
  // Two commits: if the pair insert fails, the CADMED row already stays.
  ExecutaComita(dm, kInserePar, {{"MED_CNS", cns}, {"MED_CBO", cbo}, {"MED_CNES", cnes}});
}

void AlteraProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome,
                        const QByteArray &cboOriginal, const QByteArray &cnesOriginal, const QByteArray &cbo,
                        const QByteArray &cnes) {
  ExecutaComita(dm, "UPDATE CADMED SET CADMED_NOME = :CADMED_NOME WHERE CADMED_CNS = :CADMED_CNS",
                {{"CADMED_NOME", nome}, {"CADMED_CNS", cns}});
  // The original CBO and CNES identify the one pair the screen edited.
  const std::uint64_t n =
      ExecutaComita(dm,
                    "UPDATE CADMED_CBO_CNES SET MED_CBO = :MED_CBO, MED_CNES = :MED_CNES "
                    "WHERE MED_CNS = :MED_CNS AND MED_CBO = :CBO_ANTIGO AND MED_CNES = :CNES_ANTIGO",
                    {{"MED_CBO", cbo},
                     {"MED_CNES", cnes},
                     {"MED_CNS", cns},
                     {"CBO_ANTIGO", cboOriginal},
                     {"CNES_ANTIGO", cnesOriginal}});
  // A professional without a pair: the typed pair is added rather than lost.
  if (n == 0) ExecutaComita(dm, kInserePar, {{"MED_CNS", cns}, {"MED_CBO", cbo}, {"MED_CNES", cnes}});
}

void ExcluiProfissional(TRUX_Data_Module &dm, const QByteArray &cns) {
  // CADMED is deleted first, in its own commit, so a failure on the pairs leaves them without
  // their professional.
  ExecutaComita(dm, "DELETE FROM CADMED  WHERE  CADMED_CNS = :CADMED_CNS", {{"CADMED_CNS", cns}});
  ExecutaComita(dm, "DELETE FROM CADMED_CBO_CNES WHERE  MED_CNS = :MED_CNS", {{"MED_CNS", cns}});
}

QByteArray RegistroProfissional(const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                                const QByteArray &cnes) {
  return PreencheEsquerda(texto::Trim(cns), " ", 15) + PreencheDireita(texto::Trim(nome), " ", 30) +
         PreencheEsquerda(texto::Trim(cbo), " ", 7) + PreencheEsquerda(texto::Trim(cnes), " ", 6);
}

ProfissionalLido LeRegistroProfissional(const QByteArray &linha) {
  // The file is outside input: a control byte in a field is a blank, as in a register's answer.
  const QByteArray l = texto::ControlesEmBranco(linha.left(kTamanhoLidoProfissional));
  return {l.mid(0, 15), l.mid(15, 30), l.mid(46, 6), l.mid(52, 7)};
}

void ExportaProfissionais(TRUX_Data_Module &dm, const QString &arquivo) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  // The inner join leaves out professionals without a pair; DISTINCT drops repeated rows.
  q.addSql("SELECT DISTINCT CADMED_CNS, CADMED_NOME, MED_CBO, MED_CNES");
  q.addSql("FROM CADMED INNER JOIN CADMED_CBO_CNES ON CADMED_CNS = MED_CNS");
  q.addSql("ORDER BY CADMED_CNS");
  q.open();
  // Written line by line as it is read.
  ArquivoSaida saida(arquivo);
  for (; !q.eof(); q.next()) {
    const QByteArray r =
        RegistroProfissional(q.text("CADMED_CNS"), q.text("CADMED_NOME"), q.text("MED_CBO"), q.text("MED_CNES"));
    // A row whose fields are all blank writes no line.
    if (texto::EmBranco(r)) continue;
    saida.escreve(r);
    saida.escreve("\r\n", 2);
  }
  q.close();
  // The file is concluded only after every row has been written.
  saida.conclui();
}

void RegistraProfissional(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome, const QByteArray &cbo,
                          const QByteArray &cnes, bool atualizaNome) {
  // Neither statement is committed here; GravaProfissionalImportado commits. The pair is inserted
  // before the professional.
  if (!Existe(dm,
              "SELECT 1 FROM CADMED_CBO_CNES WHERE MED_CNS = " + Par("cns") + " AND MED_CBO = " + Par("cbo") +
                  " AND MED_CNES = " + Par("cnes"),
              {{"cns", cns}, {"cbo", cbo}, {"cnes", cnes}}))
    dm.exec("INSERT INTO CADMED_CBO_CNES (MED_CNS, MED_CBO, MED_CNES) VALUES (:cns, :cbo, :cnes)",
            {{"cns", cns}, {"cbo", cbo}, {"cnes", cnes}});
  if (!Existe(dm, "SELECT 1 FROM CADMED WHERE CADMED_CNS = " + Par("cns"), {{"cns", cns}}))
    dm.exec("INSERT INTO CADMED (CADMED_NOME, CADMED_CNS) VALUES (:nome, :cns)", {{"nome", nome}, {"cns", cns}});
  else if (atualizaNome && !Vazio(nome))
    dm.exec("UPDATE CADMED SET CADMED_NOME = :nome WHERE CADMED_CNS = :cns", {{"nome", nome}, {"cns", cns}});
}

void GravaProfissionalImportado(TRUX_Data_Module &dm, const QByteArray &cns, const QByteArray &nome,
                                const QByteArray &cbo, const QByteArray &cnes) {
  RegistraProfissional(dm, cns, nome, cbo, cnes, false);
  dm.commit();
}

void ImportaProfissionais(TRUX_Data_Module &dm, const QString &arquivo, const std::function<bool()> &parar) {
  // A missing file imports nothing and raises nothing.
  if (!QFileInfo::exists(arquivo)) return;
  const InicioDaExecucao inicio(dm);
  // Of each line only the columns read are kept.
  LeitorLinhas linhas(arquivo, kTamanhoLidoProfissional);
  for (QByteArray linha; linhas.proxima(linha);) {
    // Events are let through at each line, before the stop test, so a stop request can arrive
    // during the run.
    QCoreApplication::processEvents();
    ParaSePedido(parar);
    const ProfissionalLido p = LeRegistroProfissional(linha);
    // Each line is committed on its own, so a stop or an error keeps the lines already stored.
    GravaProfissionalImportado(dm, p.cns, p.nome, p.cbo, p.cnes);
  }
}

}  // namespace profissional
