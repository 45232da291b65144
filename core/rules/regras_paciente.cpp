/*
 * Checks patient and date fields and returns a result code for each. Pure format rules, such as
 * the dates and the CNS check digits, work on the bytes alone. Table look-ups go through the
 * regras helpers Existe and Leitura, whose SQL is a function-local static built once with Par
 * placeholders. digito and somaPonderada serve the card rules. itemDaTabela keeps overlong codes
 * away from S_CDN. listaCid and cidNaLista serve both CID checks.
 */
#include "core/rules/regras_paciente.h"

#include "core/base/funcoes_padrao.h"
#include "core/rules/regras_sql.h"
#include "core/base/texto.h"

using regras::Existe;
using regras::Leitura;
using regras::Par;
using regras::Procedimento9;
using regras::SoAlgarismos;

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// A position past the end, or a non-digit, counts as 0, so a short string never reads out of
// range.
int digito(const QByteArray &s, qsizetype i) { return i < s.size() && ehDigito(s[i]) ? s[i] - '0' : 0; }

// Σ digit × (16 − position) over positions 1..ate (a non-digit or a missing position counts 0).
int somaPonderada(const QByteArray &s, int ate) {
  int soma = 0;
  // Weights run from 15 at position 1 down to 1 at position 15; for example, "1" followed by
  // fourteen zeros sums to 15.
  for (int pos = 1; pos <= ate; ++pos) soma += digito(s, pos - 1) * (16 - pos);
  return soma;
}

// A day of the Gregorian calendar written as 8 digits "AAAAMMDD".
bool dataReal(const QByteArray &d) {
  if (d.size() != 8 || !SoAlgarismos(d)) return false;
  const int ano = d.left(4).toInt();
  const int mes = d.mid(4, 2).toInt();
  const int dia = d.mid(6, 2).toInt();
  if (ano < 1 || mes < 1 || mes > 12 || dia < 1) return false;
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  // For example, "20240229" is a leap-year day and is accepted, while "19000229" is refused
  // because 1900 is divisible by 100 but not by 400.
  return dia <= kDias[mes - 1] + (mes == 2 && bissexto ? 1 : 0);
}

// An item of an S_CDN table. Items have at most 8 bytes: a longer code is no item
// (and is not sent to the look-up, whose parameter has the column's width).
bool itemDaTabela(TRUX_Data_Module &dm, const char *tabela, const QByteArray &item) {
  // Only trailing blanks are ignored in the length test, so "ABC" followed by ten spaces still
  // counts as an 8-byte-or-shorter item.
  return texto::TrimRight(item).size() <= 8 && regras::ExisteCodigo(dm, tabela, item);
}

bool listaCid(TRUX_Data_Module &dm, const QByteArray &p9, const QByteArray &competencia) {
  static const QByteArray sql =
      "SELECT FIRST 1 1 FROM S_PACID WHERE PACID_PA = " + Par("pa") + " AND PACID_CMP = " + Par("cmp");
  return Existe(dm, sql, {{"pa", p9}, {"cmp", competencia}});
}

bool cidNaLista(TRUX_Data_Module &dm, const QByteArray &p9, const QByteArray &competencia, const QByteArray &cid) {
  static const QByteArray sql = "SELECT FIRST 1 1 FROM S_PACID WHERE PACID_PA = " + Par("pa") +
                                " AND PACID_CMP = " + Par("cmp") + " AND PACID_CID = " + Par("cid");
  // The CID is trimmed here, so ValidaCid's blank-padded "A00 " and a plain "A00" bind the same
  // value.
  return Existe(dm, sql, {{"pa", p9}, {"cmp", competencia}, {"cid", texto::Trim(cid)}});
}

}  // namespace

int ValidaDatas(const QByteArray &competencia, const QByteArray &nascimento, const QByteArray &atendimento,
                const QByteArray &procedimento) {
  Q_UNUSED(procedimento);  // a blank attendance date is accepted for every procedure
  const QByteArray cmp = texto::Trim(competencia);
  // The order of the tests decides which code wins: a blank competence outranks a bad birth date.
  if (cmp.isEmpty()) return 1;
  const QByteArray nasc = texto::Trim(nascimento);
  if (!dataReal(nasc)) return 3;
  const QByteArray aten = texto::Trim(atendimento);
  if (aten.isEmpty()) return 0;
  // The attendance month is compared as text with the competence. With competence "202403",
  // attendance "20240415" gives "202404", which is greater, so the result is 4.
  if (!dataReal(aten) || aten.left(6) > cmp) return 4;
  // Both dates are 8 digits here, so text order equals chronological order.
  return nasc > aten ? 3 : 0;
}

QByteArray ValidaCNS(const QByteArray &cns) {
  if (texto::EmBranco(cns) || !ValidaNumeroCNS(cns)) return "F";
  return "0";
}

bool ValidaNumeroCNS(const QByteArray &cns) {
  const QByteArray c = texto::Trim(cns);
  if (c.size() != 15 || !SoAlgarismos(c)) return false;
  switch (c[0]) {
    case '0':
    case '3':
    case '4':
    case '5':
    case '6': return false;
    case '7':
    case '8':
    // A provisional card is valid when all 15 weighted digits sum to a multiple of 11.
    case '9': return somaPonderada(c, 15) % 11 == 0;
    default: return ValidaCNSDefinitivo(c);
  }
}

bool ValidaCNSDefinitivo(const QByteArray &cns) {
  const int soma = somaPonderada(cns, 11);
  const int resto = soma % 11;
  // The eleventh-complement check digit is 0 when the remainder is 0.
  int dv = resto == 0 ? 0 : 11 - resto;
  QByteArray esperado;
  if (dv == 10) {
    // When the digit would be 10, the sum is raised by 2 and the middle becomes "001". For
    // example, a sum of 100 has remainder 1, giving 10; (100 + 2) % 11 = 3, so dv = 8 and the
    // expected card is the first 11 digits followed by "0018".
    dv = 11 - ((soma + 2) % 11);
    esperado = cns.left(11) + "001" + QByteArray::number(dv);
  } else {
    esperado = cns.left(11) + "000" + QByteArray::number(dv);
  }
  // The whole trimmed card must equal the derived one, so the 4 trailing digits are fully
  // determined by the first 11.
  return cns == esperado;
}

QByteArray ValidaMunicipio(TRUX_Data_Module &dm, const QByteArray &municipio) {
  static const QByteArray sql =
      "SELECT FIRST 1 1 FROM CADMUN WHERE CODUF = " + Par("uf") + " AND CODMUNIC = " + Par("mun");
  return Existe(dm, sql, {{"uf", municipio.left(2)}, {"mun", municipio.mid(2, 4)}}) ? "0" : "1";
}

QByteArray ValidaEtnia(TRUX_Data_Module &dm, const QByteArray &etnia, const QByteArray &competencia,
                       const QByteArray &raca, const QByteArray &nacionalidade) {
  const bool brasileiro = texto::Trim(nacionalidade) == "010";
  // The competence is compared as text, which matches numeric order for six-digit "AAAAMM".
  if (competencia >= "201010" && texto::Trim(raca) == "05" && brasileiro)
    return itemDaTabela(dm, "58", etnia) ? "0" : "5";
  // Outside the race "05" rule, any ethnicity given with nationality "010" is refused, and every
  // other combination is accepted.
  return !texto::EmBranco(etnia) && brasileiro ? "5" : "0";
}

QByteArray ValidaLogradouro(TRUX_Data_Module &dm, const QByteArray &logradouro) {
  return itemDaTabela(dm, "61", logradouro) ? "0" : "L";
}

QByteArray MunicipioDoCep(TRUX_Data_Module &dm, const QByteArray &cep) {
  static const QByteArray sql = "SELECT FIRST 1 CO_MUNICIPIO FROM S_CEP WHERE CO_CEP = " + Par("cep");
  Leitura l(dm, sql, {{"cep", cep}});
  const QByteArray municipio = l.fim() ? QByteArray() : l.texto("CO_MUNICIPIO");
  // A missing row and an empty column value both come out as "0".
  return municipio.isEmpty() ? QByteArray("0") : municipio;
}

QByteArray ValidaNacionalidade(TRUX_Data_Module &dm, const QByteArray &nacionalidade, const QByteArray &competencia) {
  // A blank nationality is accepted only up to and including 201012.
  if (texto::EmBranco(nacionalidade) && competencia <= "201012") return "0";
  return itemDaTabela(dm, "31", nacionalidade) ? "0" : "G";
}

QByteArray ValidaCidProcedimento(TRUX_Data_Module &dm, const QByteArray &cid, const QByteArray &procedimento,
                                 const QByteArray &competencia) {
  const QByteArray p9 = Procedimento9(procedimento);
  // Without a list for the procedure, any CID, including a blank one, is accepted.
  if (!listaCid(dm, p9, competencia)) return "0";
  if (texto::EmBranco(cid)) return "6";
  return cidNaLista(dm, p9, competencia, cid) ? "0" : "2";
}

QByteArray ValidaCid(TRUX_Data_Module &dm, const QByteArray &cid, const QByteArray &procedimento,
                     const QByteArray &sexo, const QByteArray &competencia) {
  // The CID is padded with blanks to 4 bytes, so "A00" is looked up as "A00 ".
  const QByteArray cid4 = CompletaDireita(cid, 4, " ");
  const bool semCid = texto::EmBranco(cid4);
  const QByteArray sx = texto::Trim(sexo);
  QByteArray r = "0";
  if (competencia < "201803" && !semCid) {
    static const QByteArray sql =
        "SELECT SUBCAT, RESTRSEXO, CMP_INI, CMP_FIM FROM S_CID WHERE CD_COD = " + Par("cid") + " ORDER BY CMP_FIM DESC";
    Leitura l(dm, sql, {{"cid", cid4}});
    if (l.fim()) return "1";
    // Rows come newest-end first, and each one outside the competence leaves r at "7". The first
    // valid row decides the result and ends the loop.
    for (; !l.fim(); l.proxima()) {
      r = "7";
      const QByteArray inicio = l.texto("CMP_INI");
      // A row with an empty CMP_INI is valid in every competence; otherwise the competence must
      // lie between CMP_INI and CMP_FIM, compared as text.
      if (!inicio.isEmpty() && (competencia < inicio || competencia > l.texto("CMP_FIM"))) continue;
      if (l.texto("SUBCAT") == "N") return "5";
      const QByteArray restricao = l.texto("RESTRSEXO");
      if ((restricao == "1" && sx == "F") || (restricao == "3" && sx == "M")) return "3";
      r = "0";
      break;
    }
  }
  const QByteArray p9 = Procedimento9(procedimento);
  // This procedure needs a CID even without an S_PACID list, so the test comes before the list
  // check.
  if (p9 == "020302003" && semCid) return "6";
  if (!listaCid(dm, p9, competencia)) return r;
  if (semCid) return "6";
  // The list is enforced only after 200809 with a non-blank competence; otherwise the S_CID result
  // stands.
  if (!texto::EmBranco(competencia) && competencia > "200809" && !cidNaLista(dm, p9, competencia, cid4)) return "2";
  return r;
}
