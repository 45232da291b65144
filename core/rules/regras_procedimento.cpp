/*
 * Checks a procedure code against its S_PA row and related tables in one competence. Each check
 * returns a one-character code, or a bool, rather than raising for unknown codes. Most checks read
 * the same S_PA row through the statement of sqlProcedimento() and take only the columns they
 * need. GuardaLeiturasDeProcedimentos reads, for a batch of procedure/competence keys, every such
 * row and the lowest S_PAREGR rule per competence, and stores them in the data module's
 * MemoriaDeLeituras under the same statement text and parameters the checks later pass to Leitura.
 * ValidaProcedimento chains several checks, stopping at the first result that is not "0".
 * AplicaTetoKit caps the competence to the kit's before most look-ups.
 */
#include "core/rules/regras_procedimento.h"

#include <algorithm>
#include <array>
#include <QHash>
#include <QSet>
#include <exception>
#include <iterator>
#include <memory>

#include "core/base/funcoes_padrao.h"
#include "core/rules/regras_sql.h"
#include "core/base/texto.h"

using regras::Existe;
using regras::Leitura;
using regras::Par;
using regras::Procedimento9;
using regras::SoAlgarismos;

namespace {

template <size_t N>
bool umDe(const QByteArray &valor, const std::array<const char *, N> &lista) {
  // Each item is compared exactly, so blanks and case count.
  return std::any_of(lista.begin(), lista.end(), [&](const char *item) { return valor == item; });
}

// The S_PA row of the procedure in the competence, with every column the rules read: one
// statement serves them all, and a MemoriaDeLeituras keeps one row per procedure.
const QByteArray &sqlProcedimento() {
  // The statement is built once per process. FIRST 1 makes every check see the same single row.
  static const QByteArray sql =
      "SELECT FIRST 1 PA_DOC, PA_SEXO, PA_CNSPCN, PA_IDADEMN, PA_IDADEMX, PA_IDEZOK, PA_QTDMAX, PA_EXIGCBO,"
      " PA_6MESES FROM S_PA WHERE PA_ID = " +
      Par("pa") + " AND PA_CMP = " + Par("cmp");
  return sql;
}

// The columns of sqlProcedimento().
constexpr const char *kColunasProcedimento[] = {"PA_DOC",    "PA_SEXO",   "PA_CNSPCN",  "PA_IDADEMN", "PA_IDADEMX",
                                                "PA_IDEZOK", "PA_QTDMAX", "PA_EXIGCBO", "PA_6MESES"};

// The procedure's conditioned rule of the competence (the lowest).
const QByteArray &sqlRegra() {
  // With ORDER BY REG_REGRA and FIRST 1, only the lowest rule of the procedure in the competence
  // is read.
  static const QByteArray sql = "SELECT FIRST 1 REG_REGRA FROM S_PAREGR WHERE REG_CMP = " + Par("cmp") +
                                " AND REG_PA = " + Par("pa") + " ORDER BY REG_REGRA";
  return sql;
}

// Services of table 05 that S_PASRV lists for the procedure in the competence.
bool listaServicoTabela05(TRUX_Data_Module &dm, const QByteArray &p9, const QByteArray &competencia) {
  // The join keeps only listed services that are items of S_CDN table 05; services outside that
  // table do not count as a list.
  static const QByteArray sql =
      "SELECT FIRST 1 1 FROM S_PASRV JOIN S_CDN ON CDN_TB = '05' AND CDN_IT = PASRV_SRV WHERE PASRV_PA = " + Par("pa") +
      " AND PASRV_CMP = " + Par("cmp");
  return Existe(dm, sql, {{"pa", p9}, {"cmp", competencia}});
}

}  // namespace

QByteArray CompetenciaDoKit(const QByteArray &versaoKit) { return versaoKit.left(6); }

QByteArray AplicaTetoKit(const QByteArray &competencia, const QByteArray &versaoKit, TetoKit teto) {
  const QByteArray kit = CompetenciaDoKit(versaoKit);
  // A blank kit, or a competence not after the kit's (compared as text), passes through unchanged.
  if (texto::EmBranco(kit) || competencia <= kit) return competencia;
  // With QualquerPosterior, kit "202403" turns competence "202406" into "202403".
  if (teto == TetoKit::QualquerPosterior) return kit;
  if (competencia.size() != 6 || !SoAlgarismos(competencia)) return competencia;
  // With UmMes, only the month right after the kit is capped: kit "202403" turns "202404" into
  // "202403" but leaves "202405" as it is. A competence that is not six digits is never passed to
  // SomaMeses.
  return SomaMeses(competencia, -1) == kit ? kit : competencia;
}

QByteArray VerificaDigitoProcedimento(const QByteArray &procedimento) {
  const QByteArray dez = procedimento.left(10);
  // Fewer than 10 bytes, or any non-digit among them, gives "4" without computing a digit.
  if (dez.size() < 10 || !SoAlgarismos(dez)) return "4";
  // Only the last byte of the digit computed from the first 9 bytes is compared with the 10th
  // byte.
  return DigitoProcedimento(dez.left(9)).right(1) == dez.right(1) ? "0" : "4";
}

QByteArray ValidaProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &sexo,
                              const QByteArray &cbo, int idade, const QByteArray &origem, const QByteArray &competencia,
                              const QByteArray &cnsPaciente, const QByteArray &versaoKit,
                              const QByteArray &competenciaAtual) {
  // The code must be exactly 10 bytes: an 11-byte code with a correct digit in position 10 is
  // still refused here.
  if (procedimento.size() != 10 || VerificaDigitoProcedimento(procedimento) != "0") return "4";
  const QByteArray p9 = Procedimento9(procedimento);
  // Bytes 7 to 9 equal to "000" give flag "S", and no table is read.
  if (p9.mid(6, 3) == "000") return "S";
  const QByteArray cmp = AplicaTetoKit(competencia, versaoKit, TetoKit::UmMes);
  const bool temCbo = !texto::EmBranco(cbo);

  // Each check runs only while every earlier one returned "0", so the first failure in this order
  // is the result.
  QByteArray r = ValidaInstrumento(dm, p9, origem, cmp);
  if (r == "0") r = ProcedimentoRestrito(p9, cmp, competenciaAtual);
  if (r == "0" && !texto::EmBranco(sexo)) r = ValidaSexo(dm, p9, sexo, cmp);
  // The patient card is demanded only on individualized lines with a blank card.
  if (r == "0" && origem == kOrigemIndividualizado && texto::EmBranco(cnsPaciente))
    r = ExigeCNSPaciente(dm, p9, cnsPaciente, cmp);
  if (r == "0" && temCbo) r = ValidaCBO(dm, cbo, p9, cmp);
  // Turning "4" into "0" here also lets the age check below run for that line.
  if (r == "4") r = "0";  // an occupation missing from table 50 is flagged elsewhere
  // The age is checked only when it is known and the line carries a CBO.
  if (idade != kIdadeNaoInformada && r == "0" && temCbo) r = ValidaIdadeProcedimento(dm, idade, p9, cmp);
  return r;
}

QByteArray ValidaInstrumento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &origem,
                             const QByteArray &competencia) {
  if (texto::EmBranco(procedimento)) return "1";
  const QByteArray p9 = Procedimento9(procedimento);
  // This one procedure, competence and origin is accepted without reading S_PA.
  if (competencia == "200810" && p9 == "020101056" && origem == kOrigemIndividualizado) return "0";
  Leitura l(dm, sqlProcedimento(), {{"pa", p9}, {"cmp", competencia}});
  if (l.fim()) return "1";
  const QByteArray doc = l.texto("PA_DOC");
  static constexpr std::array<const char *, 7> kConsolidado{"0", "4", "6", "B", "C", "D", "E"};
  static constexpr std::array<const char *, 8> kIndividualizado{"1", "2", "7", "9", "B", "C", "D", "E"};
  // PA_DOC values B, C, D and E are accepted for both origins. Any other origin is never refused.
  if (origem == kOrigemConsolidado) return umDe(doc, kConsolidado) ? "0" : ConverteInstrumento(doc);
  if (origem == kOrigemIndividualizado) return umDe(doc, kIndividualizado) ? "0" : ConverteInstrumento(doc);
  return "0";
}

QByteArray ProcedimentoRestrito(const QByteArray &procedimento, const QByteArray &competencia,
                                const QByteArray &competenciaAtual) {
  const QByteArray p9 = Procedimento9(procedimento);
  static constexpr std::array<const char *, 5> kV{"020301001", "020302008", "020301007", "020301008", "020302002"};
  static constexpr std::array<const char *, 2> kX{"080101001", "080101002"};
  static constexpr std::array<const char *, 5> kY{"020403003", "020301004", "020302006", "020302007", "020403018"};
  // The exemption needs both the current competence (201504 to 201606) and the line's competence
  // (201501 to 201606) inside their windows.
  const bool isento = competenciaAtual >= "201504" && competenciaAtual <= "201606" && competencia >= "201501" &&
                      competencia <= "201606";
  // The exemption covers the V and Y lists only; the X list is flagged even inside the window.
  if (isento && (umDe(p9, kV) || umDe(p9, kY))) return "0";
  if (umDe(p9, kV)) return "V";
  if (umDe(p9, kX)) return "X";
  // The Y list is flagged only from 200909 on.
  if (competencia >= "200909" && umDe(p9, kY)) return "Y";
  return "0";
}

QByteArray ValidaSexo(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &sexo,
                      const QByteArray &competencia) {
  if (texto::EmBranco(sexo)) return "0";
  Leitura l(dm, sqlProcedimento(), {{"pa", Procedimento9(procedimento)}, {"cmp", competencia}});
  if (l.fim()) return "1";
  const QByteArray permitido = l.texto("PA_SEXO");
  if (permitido == "A") return "0";
  // "A" allows either sex. Otherwise PA_SEXO must equal the trimmed sex exactly, and a missing row
  // gives "1".
  return permitido != texto::Trim(sexo) ? "2" : "0";
}

QByteArray ExigeCNSPaciente(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &cnsPaciente,
                            const QByteArray &competencia) {
  if (!texto::EmBranco(cnsPaciente)) return "0";
  Leitura l(dm, sqlProcedimento(), {{"pa", Procedimento9(procedimento)}, {"cmp", competencia}});
  // Unlike ValidaSexo, a missing row gives "0" here.
  return !l.fim() && l.texto("PA_CNSPCN") == "S" ? "Z" : "0";
}

QByteArray ValidaCBO(TRUX_Data_Module &dm, const QByteArray &cbo, const QByteArray &procedimento,
                     const QByteArray &competencia) {
  if (texto::EmBranco(cbo)) return "0";
  // Only the first 6 bytes of the CBO are looked up in table 50.
  if (!regras::ExisteCodigo(dm, "50", cbo.left(6))) return "4";
  if (texto::EmBranco(procedimento)) return "0";
  return CboPermitido(dm, cbo, Procedimento9(procedimento), competencia) ? "0" : "5";
}

bool CboPermitido(TRUX_Data_Module &dm, const QByteArray &cbo, const QByteArray &procedimento,
                  const QByteArray &competencia) {
  // Up to 200808, or with a blank competence, every occupation is allowed.
  if (texto::EmBranco(competencia) || competencia <= "200808") return true;
  // The procedure's whole list in one read, which a MemoriaDeLeituras keeps for the
  // other occupations of the same procedure.
  static const QByteArray sql =
      "SELECT PACBO_CBO FROM S_PACBO WHERE PACBO_PA = " + Par("pa") + " AND PACBO_CMP = " + Par("cmp");
  const QByteArray pa = Procedimento9(procedimento);
  regras::MemoriaDeLeituras *memoria = regras::MemoriaDeLeituras::de(dm);
  if (!memoria) {
    Leitura l(dm, sql, {{"pa", pa}, {"cmp", competencia}});
    // A procedure without any S_PACBO row allows every occupation.
    if (l.fim()) return true;
    for (; !l.fim(); l.proxima())
      if (regras::IgualAoParametro(cbo, l.cru("PACBO_CBO"))) return true;
    return false;
  }
  // Within a run the list is read once and kept: most procedures are asked for many
  // occupations.
  QByteArray chave = pa.left(regras::kLarguraParametro);
  // The unit separator keeps keys distinct: "12"+"345" and "123"+"45" cannot collide.
  chave += '\x1f';
  chave += competencia.left(regras::kLarguraParametro);
  auto it = memoria->listas.constFind(chave);
  if (it == memoria->listas.cend()) {
    regras::MemoriaDeLeituras::Lista lista;
    Query &q = dm.consultaPreparada(sql);
    q.close();
    // The parameters are cut to the width used in the key, so the cached list matches what the key
    // names.
    q.setParam("pa", pa.left(regras::kLarguraParametro));
    q.setParam("cmp", competencia.left(regras::kLarguraParametro));
    QByteArray valor;
    for (q.open(); !q.eof(); q.next()) {
      q.fieldText(0, valor);  // PACBO_CBO
      // Trailing blanks are dropped from both the list and the CBO, so "225125" and "225125  "
      // match.
      lista.adiciona(texto::SemBrancosFinais(valor));
    }
    q.close();
    // The list is kept even when it is empty, so a procedure without rows is not read again.
    it = memoria->listas.insert(chave, std::move(lista));
  }
  // An empty list allows any occupation, as in the uncached branch.
  return it->vazia() || it->contem(texto::SemBrancosFinais(cbo.left(regras::kLarguraParametro)));
}

QByteArray ValidaIdadeProcedimento(TRUX_Data_Module &dm, int idade, const QByteArray &procedimento,
                                   const QByteArray &competencia) {
  // A negative age gives "6" only when the procedure is blank; otherwise the row decides the
  // result.
  QByteArray r = idade < 0 ? "6" : "0";
  if (texto::EmBranco(procedimento)) return r;
  Leitura l(dm, sqlProcedimento(), {{"pa", Procedimento9(procedimento)}, {"cmp", competencia}});
  if (l.fim()) return "1";
  const double minima = l.numero("PA_IDADEMN");
  const double maxima = l.numero("PA_IDADEMX");
  if (minima <= idade && idade <= maxima) return "0";
  // Minimum and maximum both 999 mean no age limit: an age of 150 gives "0".
  return minima == 999 && maxima == 999 ? "0" : "6";
}

QByteArray ValidaIdade(TRUX_Data_Module &dm, const QByteArray &procedimento, int idade, const QByteArray &origem,
                       const QByteArray &competencia, const QByteArray &versaoKit) {
  const QByteArray cmp = AplicaTetoKit(competencia, versaoKit, TetoKit::UmMes);
  const QByteArray p9 = Procedimento9(procedimento);
  if (p9 == "000000000") return "0";
  Leitura l(dm, sqlProcedimento(), {{"pa", p9}, {"cmp", cmp}});
  // Unlike ValidaIdadeProcedimento, a missing row is accepted here.
  if (l.fim()) return "0";
  const double minima = l.numero("PA_IDADEMN");
  const double maxima = l.numero("PA_IDADEMX");
  // A maximum of 0 or less means no upper limit: with minimum 18 and maximum 0, an age of 30 gives
  // "0".
  if (idade >= minima && (idade <= maxima || maxima <= 0)) return "0";
  // On consolidated lines, the age is enforced only when PA_IDEZOK is "S".
  if (origem == kOrigemConsolidado && l.texto("PA_IDEZOK") != "S") return "0";
  return minima == 999 ? "0" : "2";
}

QByteArray ValidaQuantidade(TRUX_Data_Module &dm, const QByteArray &procedimento, int quantidade,
                            const QByteArray &competencia) {
  if (quantidade <= 0) return "1";
  Leitura l(dm, sqlProcedimento(), {{"pa", Procedimento9(procedimento)}, {"cmp", competencia}});
  if (l.fim()) return "0";
  const double maxima = l.numero("PA_QTDMAX");
  // A maximum of 0 means no limit. With maximum 10, a quantity of 12 gives "2".
  return maxima != 0 && maxima < quantidade ? "2" : "0";
}

bool ExigeCBO(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia,
              const QByteArray &versaoKit) {
  // Before 201008 every procedure needs a CBO; the database is not read.
  if (competencia < "201008") return true;
  const QByteArray cmp = AplicaTetoKit(competencia, versaoKit, TetoKit::UmMes);
  Leitura l(dm, sqlProcedimento(), {{"pa", Procedimento9(procedimento)}, {"cmp", cmp}});
  // A missing row counts as requiring a CBO; only an explicit "N" exempts the procedure.
  return l.fim() || l.texto("PA_EXIGCBO") != "N";
}

bool ExigeSeisMeses(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia) {
  Leitura l(dm, sqlProcedimento(), {{"pa", Procedimento9(procedimento)}, {"cmp", competencia}});
  return !l.fim() && l.texto("PA_6MESES") == "S";
}

QByteArray ValidaServico(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia,
                         const QByteArray &servico, const QByteArray &versaoKit) {
  if (competencia < "201208") return "0";
  // Any competence after the kit's is capped to it here, not only the next month.
  const QByteArray cmp = AplicaTetoKit(competencia, versaoKit, TetoKit::QualquerPosterior);
  const QByteArray p9 = Procedimento9(procedimento);
  if (texto::EmBranco(servico)) {
    static const QByteArray sql =
        "SELECT FIRST 1 1 FROM S_PASRV WHERE PASRV_PA = " + Par("pa") + " AND PASRV_CMP = " + Par("cmp");
    // A blank service is refused when the procedure lists any service, whatever its table.
    return Existe(dm, sql, {{"pa", p9}, {"cmp", cmp}}) ? "H" : "0";
  }
  // Without a table-05 service listed, any service given is accepted.
  if (!listaServicoTabela05(dm, p9, cmp)) return "0";
  static const QByteArray sql =
      "SELECT FIRST 1 1 FROM S_PASRV JOIN S_CDN ON CDN_TB = '05' AND CDN_IT = PASRV_SRV WHERE PASRV_PA = " + Par("pa") +
      " AND PASRV_CMP = " + Par("cmp") + " AND PASRV_SRV = " + Par("srv");
  return Existe(dm, sql, {{"pa", p9}, {"cmp", cmp}, {"srv", servico}}) ? "0" : "H";
}

QByteArray ValidaServicoClassificacao(TRUX_Data_Module &dm, const QByteArray &servico, const QByteArray &classificacao,
                                      const QByteArray &procedimento, const QByteArray &competencia,
                                      const QByteArray &versaoKit) {
  const QByteArray cmp = AplicaTetoKit(competencia, versaoKit, TetoKit::UmMes);
  const bool semServico = texto::EmBranco(servico);
  const bool semClassificacao = texto::EmBranco(classificacao);
  if (semServico && semClassificacao) return "0";
  if (semServico) return "I";
  const QByteArray p9 = Procedimento9(procedimento);
  if (!listaServicoTabela05(dm, p9, cmp)) return "0";
  // Table 06 items are the service (3) followed by the classification (3).
  const QByteArray csf = semClassificacao ? QByteArray() : classificacao;
  // The prefix is the service followed by the classification, for example "101" and "002" give
  // "101002". Without a classification, the prefix "101" matches any table-06 item of that
  // service.
  const QByteArray prefixo = servico.left(3) + (semClassificacao ? QByteArray() : classificacao.left(3));
  static const QByteArray sql = "SELECT FIRST 1 1 FROM S_CDN JOIN S_PASRV ON PASRV_PA = " + Par("pa") +
                                " AND PASRV_CMP = " + Par("cmp") + " AND PASRV_SRV = " + Par("srv") +
                                " AND PASRV_CSF = " + Par("csf") + " WHERE CDN_TB = '06' AND CDN_IT STARTING WITH " +
                                Par("prefixo");
  // Without a classification, csf binds an empty value and achou true gives "I"; with one, achou
  // false gives "I".
  const bool achou = Existe(dm, sql, {{"pa", p9}, {"cmp", cmp}, {"srv", servico}, {"csf", csf}, {"prefixo", prefixo}});
  // Both a classification without its row and a missing classification where one is listed.
  return achou == semClassificacao ? "I" : "0";
}

QByteArray RegraProcedimento(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &competencia) {
  try {
    Leitura l(dm, sqlRegra(), {{"cmp", competencia}, {"pa", Procedimento9(procedimento)}});
    // A missing rule gives "0000", the same result as an unreadable one.
    return l.fim() ? QByteArray("0000") : l.texto("REG_REGRA");
  } catch (const std::exception &) {
    // A rule that cannot be read is no rule: the line is checked without it.
    return "0000";
  }
}

bool ProcedimentoExcludente(TRUX_Data_Module &dm, const QByteArray &procedimento, const QByteArray &cnsPaciente,
                            const QByteArray &competencia, const QByteArray &estabelecimento,
                            const QByteArray &cnsProfissional, const QByteArray &cbo, const QByteArray &folha,
                            const QByteArray &sequencia) {
  const QByteArray cns = texto::Trim(cnsPaciente);
  // A card with any non-digit after trimming is never checked against other lines.
  if (!SoDigitos(cns)) return false;
  // The statement looks for a line of the same patient in the same competence whose first 9
  // procedure bytes are the principal of an S_PAPA pair. The pair's secondary is this procedure
  // and its PAPA_TRAT is the "trat" value. The line counts only if at least one of establishment,
  // professional, CBO, sheet or sequence differs from this line. COALESCE makes NULL columns
  // compare as empty text.
  static const QByteArray sql =
      "SELECT FIRST 1 1 FROM S_PAPA A JOIN S_PRD P ON P.PRD_CMP = A.PAPA_CMP"
      " AND SUBSTRING(P.PRD_PA FROM 1 FOR 9) = A.PAPA_PRINC"
      " WHERE A.PAPA_SECUN = " +
      Par("pa") + " AND A.PAPA_CMP = " + Par("cmp") + " AND A.PAPA_TRAT = " + Par("trat") +
      " AND P.PRD_CNSPAC = " + Par("cns") + " AND (COALESCE(P.PRD_UID, '') <> " + Par("uid") +
      " OR COALESCE(P.PRD_CNSMED, '') <> " + Par("med") + " OR COALESCE(P.PRD_CBO, '') <> " + Par("cbo") +
      " OR COALESCE(P.PRD_FLH, '') <> " + Par("flh") + " OR COALESCE(P.PRD_SEQ, '') <> " + Par("seq") + ")";
  try {
    return Existe(dm, sql,
                  {{"pa", Procedimento9(procedimento)},
                   {"cmp", competencia},
                   {"trat", "97"},
                   {"cns", cns},
                   {"uid", estabelecimento},
                   {"med", cnsProfissional},
                   {"cbo", cbo},
                   {"flh", folha},
                   {"seq", sequencia}});
  } catch (const std::exception &) {
    // The exclusion is a warning of the entry screen; failing to read it never blocks the line.
    return false;
  }
}

bool ProcedimentoEmOutroInstrumento(TRUX_Data_Module &dm, const QByteArray &estabelecimento,
                                    const QByteArray &procedimento, const QByteArray &competencia,
                                    const QByteArray &origem) {
  if (texto::EmBranco(procedimento)) return false;
  const QByteArray p9 = Procedimento9(procedimento);
  {
    // The braces end this row read before the S_PRD look-up runs.
    Leitura l(dm, sqlProcedimento(), {{"pa", p9}, {"cmp", competencia}});
    if (l.fim()) return false;
    static constexpr std::array<const char *, 3> kBpa{"B", "C", "D"};
    // Only procedures whose PA_DOC is B, C or D are checked against other instruments.
    if (!umDe(l.texto("PA_DOC"), kBpa)) return false;
  }
  static const QByteArray sql = "SELECT FIRST 1 1 FROM S_PRD WHERE SUBSTRING(PRD_PA FROM 1 FOR 9) = " + Par("pa") +
                                " AND PRD_CMP = " + Par("cmp") + " AND PRD_UID = " + Par("uid") + " AND PRD_ORG <> " +
                                Par("org");
  // A match is a line with the same procedure, competence and establishment but a different
  // origin.
  return Existe(dm, sql, {{"pa", p9}, {"cmp", competencia}, {"uid", estabelecimento}, {"org", origem}});
}

void GuardaLeiturasDeProcedimentos(TRUX_Data_Module &dm, const std::vector<std::pair<QByteArray, QByteArray>> &chaves) {
  regras::MemoriaDeLeituras *memoria = regras::MemoriaDeLeituras::de(dm);
  // Without a MemoriaDeLeituras, nothing is preloaded and the checks read the database as usual.
  if (!memoria) return;
  // Values as the database compares them with a column: trailing blanks aside.
  auto comparado = [](const QByteArray &v) { return texto::SemBrancosFinais(v.left(regras::kLarguraParametro)); };
  // Per competence, the first row of each procedure, in the order the look-up meets them
  // (the table's, for its procedure row; the lowest rule first).
  struct Competencia {
    // The procedures are kept with trailing blanks dropped, as compared against PA_ID.
    QSet<QByteArray> pedidos;  // the procedures the keys ask for
    QHash<QByteArray, std::shared_ptr<const RowSet>> procedimentos, regras;
  };
  QHash<QByteArray, Competencia> lidas;
  // Keys are grouped per competence, and repeated procedures collapse in the set, so each
  // competence is read once.
  for (const auto &[pa, cmp] : chaves) lidas[comparado(cmp)].pedidos.insert(comparado(Procedimento9(pa)));
  const std::vector<QByteArray> colunas(std::begin(kColunasProcedimento), std::end(kColunasProcedimento));
  QByteArray selecao;
  // This builds ", PA_DOC, PA_SEXO, ..." so the batch statement returns PA_ID followed by the same
  // columns as sqlProcedimento().
  for (const char *c : kColunasProcedimento) selecao += QByteArray(", ") + c;
  // The first row of each procedure asked for, from a statement whose first column is
  // the procedure and whose other columns are the kept ones.
  auto guardaPrimeiras = [](Query &q, const QByteArray &cmp, const QSet<QByteArray> &pedidos,
                            const std::vector<QByteArray> &nomes,
                            QHash<QByteArray, std::shared_ptr<const RowSet>> &destino) {
    QByteArray id;
    q.close();
    q.setParam("cmp", cmp);
    for (q.open(); !q.eof(); q.next()) {
      q.fieldText(0, id);
      id = texto::SemBrancosFinais(id);
      // Only procedures asked for are kept, and only their first row, as FIRST 1 would give.
      if (!pedidos.contains(id) || destino.contains(id)) continue;
      auto r = std::make_shared<RowSet>(nomes);
      std::vector<fb::Value> valores;
      // Column 0 holds the id, so the kept columns start at index 1 and map to nomes in order.
      for (size_t i = 0; i < nomes.size(); ++i) valores.push_back(q.field(static_cast<int>(i) + 1));
      r->appendRow(valores);
      r->shrinkToFit();
      destino.insert(id, std::move(r));
    }
    q.close();
  };
  const std::vector<QByteArray> colunasRegra{"REG_REGRA"};
  for (auto it = lidas.begin(); it != lidas.end(); ++it) {
    Competencia &k = *it;
    guardaPrimeiras(dm.consultaPreparada("SELECT PA_ID" + selecao + " FROM S_PA WHERE PA_CMP = " + Par("cmp")),
                    it.key(), k.pedidos, colunas, k.procedimentos);
    // Ordering by REG_REGRA makes the first row kept per procedure the lowest rule, matching
    // sqlRegra().
    guardaPrimeiras(dm.consultaPreparada("SELECT REG_PA, REG_REGRA FROM S_PAREGR WHERE REG_CMP = " + Par("cmp") +
                                         " ORDER BY REG_REGRA"),
                    it.key(), k.pedidos, colunasRegra, k.regras);
  }
  // A key without its row reads none, as the statement would.
  const auto semProcedimento = std::make_shared<const RowSet>(colunas);
  // Shared empty row sets record "no row" for keys the batch did not find.
  const auto semRegra = std::make_shared<const RowSet>(colunasRegra);
  for (const auto &[pa, cmp] : chaves) {
    const Competencia &k = lidas[comparado(cmp)];
    const QByteArray p9 = Procedimento9(pa);
    const QByteArray id = comparado(p9);
    // Rows are stored under the untruncated procedure and competence, with the parameters in the
    // same order the checks pass them: pa then cmp here, cmp then pa for the rule, as in
    // RegraProcedimento.
    memoria->guarda(sqlProcedimento(), {{"pa", p9}, {"cmp", cmp}}, k.procedimentos.value(id, semProcedimento));
    memoria->guarda(sqlRegra(), {{"cmp", cmp}, {"pa", p9}}, k.regras.value(id, semRegra));
  }
}
