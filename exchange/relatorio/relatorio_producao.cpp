/*
 * Builds the production text report from the S_PRD lines of one origin: ZOK for the consolidated
 * variant and ZKI for the individualized one. SqlLinhas writes the query, whose ORDER BY matches
 * the group keys that GeraRelatorio compares. GeraRelatorio walks the rows once, printing a group
 * header whenever a key changes and one or more lines per production line, with each raised flag
 * turned into a message. With the preview option it also prints each line's value and the totals.
 * Estabelecimentos and GeraRelatorio both use the data module's RUX_IBQuery, and FechaConsulta
 * closes it on every exit.
 */
#include "exchange/relatorio/relatorio_producao.h"

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/rules/mensagem_erro.h"
#include "exchange/relatorio/relatorio.h"

namespace relprod {

namespace {

struct Flag {
  const char *coluna;
  const char *prefixo;
};
// The consolidated variant checks five flags and the individualized one six. A flag's prefix
// joined to its value forms the code passed to MensagemErro, e.g. PRD_FLQT holding 4 gives "QTD4".
const Flag kFlagsZok[] = {
    {"PRD_FLPA", "PAM"}, {"PRD_FLCBO", "CBO"}, {"PRD_FLIDA", "IDA"}, {"PRD_FLQT", "QTD"}, {"PRD_FLER", "ERR"}};
const Flag kFlagsZki[] = {{"PRD_FLPA", "PAM"}, {"PRD_FLCA", "CAT"},  {"PRD_FLMUN", "MUN"},
                          {"PRD_FLQT", "QTD"}, {"PRD_FLCID", "CID"}, {"PRD_FLER", "ERR"}};

template <class F>
void ParaCadaFlag(Variante v, F f) {
  if (v == Variante::Consolidado)
    for (const Flag &x : kFlagsZok) f(x);
  else
    for (const Flag &x : kFlagsZki) f(x);
}

// Closes the query whatever happens.
struct FechaConsulta {
  Query &q;
  ~FechaConsulta() { q.close(); }
};

QByteArray R(const QByteArray &t, int n) { return CompletaEsquerda(t, n, " "); }
QByteArray L(const QByteArray &t, int n) { return CompletaDireita(t, n, " "); }

// "03.01.01.007-2" from the stored ten characters.
QByteArray Procedimento(const QByteArray &pa) {
  return pa.mid(0, 2) + '.' + pa.mid(2, 2) + '.' + pa.mid(4, 2) + '.' + pa.mid(6, 3) + '-' + pa.mid(9, 1);
}

// Day/month/year from year-month-day text; an empty date stays blank.
QByteArray Data(const QByteArray &d) {
  // Ten blanks keep the width of a formatted date, e.g. "20150317" becomes "17/03/2015".
  if (d.isEmpty()) return Espacos(10);
  return d.mid(6, 2) + '/' + d.mid(4, 2) + '/' + d.left(4);
}

QByteArray Quantidade(const fb::Value &v) {
  // A null quantity prints nothing rather than 0.
  if (v.isNull()) return {};
  return QByteArray::number(v.asInteger());
}

QByteArray LinhaTotal(Variante v, Moeda total) {
  // The widths line the total's 14 characters up with the line values. A consolidated line puts
  // its 12-character value at columns 54 to 66, and 52 + 14 is also 66; an individualized line
  // puts it at 87 to 99, and 85 + 14 is 99.
  return CompletaEsquerda("TOTAL DO CNES : ", v == Variante::Consolidado ? 52 : 85, " ") +
         PreencheEsquerda(FormataValor(total), " ", 14);
}

QByteArray Cabecalho(Variante v, bool previa) {
  if (v == Variante::Consolidado)
    return previa ? "COMPET  FOLHA SEQ PROCEDIMENTO   CBO    IDADE    QTDE       PREVIA SITUACAO"
                  : "COMPET  FOLHA SEQ PROCEDIMENTO   CBO    IDADE    QTDE SITUACAO";
  return previa ? "SQ CNS PACIENTE/NOME  DT.NASC SEXO RACA MUNIC. DT.ATEND.  PROCEDIMENTO   QTD. CID. CA.       PREVIA "
                  "SITUACAO"
                : "SQ CNS PACIENTE/NOME  DT.NASC SEXO RACA MUNIC. DT.ATEND.  PROCEDIMENTO   QTD. CID. CA. SITUACAO";
}

}  // namespace

QByteArray Origem(Variante v) { return v == Variante::Consolidado ? "ZOK" : "ZKI"; }

QList<QByteArray> Estabelecimentos(TRUX_Data_Module &dm, Variante v) {
  Query &q = dm.RUX_IBQuery;
  // The query is closed before it is reused and, through fecha, closed again on return or on an
  // exception.
  FechaConsulta fecha{q};
  q.close();
  q.clearSql();
  q.addSql("SELECT DISTINCT PRD_UID FROM S_PRD WHERE PRD_ORG = :Paremetro0");
  q.setParam("Paremetro0", Origem(v));
  q.open();
  QList<QByteArray> r;
  for (; !q.eof(); q.next()) r << texto::Trim(q.text("PRD_UID"));
  return r;
}

void ConfiguraRelatorio(Relatorio &r, const OpcoesRelatorio &o) {
  r.Titulo =
      o.variante == Variante::Consolidado ? "RELATORIO DE PRODUCAO AMBULATORIAL" : "RELATORIO DE ZOK INDIVIDUALIZADO";
  r.Linha = 0;
  r.NumeroFolha = 0;
  r.Margem = 4;
  r.Rodape1 = o.previa ? texto::cp("FORMALIZACAO ----------- Valores sujeitos a criticas/alteração pelo gestor -")
                       : QByteArray("---------------------------- FORMALIZACAO : --------------------------------");
  r.Rodape2 = "RESP.UNIDADE :           RESP.GESTOR MUNICIPAL :      RESP.GESTOR ESTADUAL :";
  r.Rodape3 = "Carimbo     Rubrica      Carimbo     Rubrica          Carimbo     Rubrica   ";
  r.Rodape4 = "Data:___/___/___         Data:___/___/___             Data:___/___/___      ";
}

QByteArray SqlLinhas(const OpcoesRelatorio &o) {
  const bool zok = o.variante == Variante::Consolidado;
  QByteArray s = "SELECT ";
  s += zok ? "PRD_SEQ, PRD_PA, PRD_CBO, PRD_IDADE, PRD_QT_P, PRD_FLPA, PRD_FLCBO, PRD_FLIDA, PRD_FLQT, PRD_FLER, "
             "PRD_UID, PRD_CMP, PRD_FLH, PRD_MVM, PA_TOTAL"
           : "PRD_SEQ, PRD_CNSPAC, PRD_SEXO, PRD_DTNASC, PRD_IBGE, PRD_PA, PRD_QT_P, PRD_DTATEN, PRD_NMPAC, PRD_CID, "
             "PRD_CATEN, PRD_NAUT, PRD_FLPA, PRD_FLQT, PRD_FLER, PRD_RACA, PRD_SERVICO, PRD_CLASSIFICACAO, PRD_UID, "
             "PRD_CMP, PRD_FLH, PRD_CNSMED, PRD_CBO, PRD_FLMUN, PRD_FLCA, PRD_FLCID, PA_TOTAL";
  // The LEFT JOIN keeps lines whose procedure has no S_PA row for the competence; their PA_TOTAL
  // is then null.
  s += "\nFROM S_PRD LEFT JOIN S_PA ON S_PA.PA_CMP = S_PRD.PRD_CMP"
       " AND S_PA.PA_ID = SUBSTRING(S_PRD.PRD_PA FROM 1 FOR 9)"
       "\nWHERE PRD_ORG = :Paremetro0";
  // The typed establishment as a text of its own length: one longer than the column
  // finds no line instead of failing as "string right truncation".
  if (o.cnes != "TODOS") s += "\nAND PRD_UID = CAST(:Paremetro1 AS VARCHAR(255))";
  // A null flag counts as raised, since COALESCE turns it into '', which differs from '0'. For the
  // consolidated variant this adds five OR terms.
  if (o.apenasErros) {
    QList<QByteArray> t;
    ParaCadaFlag(o.variante, [&](const Flag &f) { t << "COALESCE(" + QByteArray(f.coluna) + ", '') <> '0'"; });
    s += "\nAND (" + t.join(" OR ") + ")";
  }
  // The sort keys are the group keys GeraRelatorio compares: establishment and competence, plus
  // professional card and CBO for the individualized variant. Each group's lines therefore come
  // out contiguous.
  s += zok ? "\nORDER BY PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ"
           : "\nORDER BY PRD_UID, PRD_CMP, PRD_CNSMED, PRD_CBO, PRD_FLH, PRD_SEQ";
  return s;
}

Moeda ValorLinha(double quantidade, double valorUnitario) {
  // Scales to ten-thousandths and rounds with the current rounding mode, e.g. 3 x 12.34 gives
  // 370200.
  const double v = std::nearbyint(quantidade * valorUnitario * static_cast<double>(kMoedaEscala));
  // NaN, infinities and products beyond 9.0e18 in magnitude give 0 instead of an out-of-range
  // conversion.
  if (!std::isfinite(v) || std::fabs(v) > 9.0e18) return 0;
  return static_cast<Moeda>(v);
}

QByteArray FormataValor(Moeda v, const QLocale &local) {
  // Adding 50 with the value's sign before the truncating division rounds half away from zero:
  // 12345 gives 123 cents ("1.23") and -12350 gives -124 ("-1.24").
  const Moeda centavos = (v + (v >= 0 ? 50 : -50)) / 100;
  const Moeda absoluto = centavos < 0 ? -centavos : centavos;
  // The whole part takes the locale's grouping, and the cents always show two digits.
  QString s = local.toString(static_cast<qlonglong>(absoluto / 100)) + local.decimalPoint() +
              QString::number(absoluto % 100).rightJustified(2, QLatin1Char('0'));
  if (centavos < 0) s.prepend(local.negativeSign());
  return texto::deQString(s);
}

void GeraRelatorio(TRUX_Data_Module &dm, const OpcoesRelatorio &o, Relatorio &r, const TestaParada &parar) {
  const Variante var = o.variante;
  const bool zok = var == Variante::Consolidado;
  const QByteArray origem = Origem(var);
  r.Inicia();

  Query &q = dm.RUX_IBQuery;
  FechaConsulta fecha{q};
  q.close();
  q.setSql(SqlLinhas(o));
  q.setParam("Paremetro0", origem);
  // Longer than any establishment code even when cut.
  if (o.cnes != "TODOS") q.setParam("Paremetro1", o.cnes.left(255));
  q.open();

  // Column indexes looked up once: a look-up by name costs more than the row itself.
  std::map<const char *, int> indices;  // by the literal's address
  QByteArray lido;                      // a cell's text, read in place of a copy of its value
  // indices is keyed by the literal's pointer, so each call site pays for fieldIndex once.
  // Identical texts at two call sites may take two entries, each holding the same index. A column
  // missing from the query throws logic_error and stops the report.
  auto campo = [&q, &indices, &lido](const char *nome) {
    auto it = indices.find(nome);
    if (it == indices.end()) {
      const int i = q.fieldIndex(nome);
      if (i < 0) throw std::logic_error(std::string("coluna ausente: ") + nome);
      it = indices.emplace(nome, i).first;
    }
    q.fieldText(it->second, lido);
    return texto::Trim(lido);
  };
  auto valor = [&q](int indice) { return q.field(indice); };
  const int iQt = q.fieldIndex("PRD_QT_P");
  const int iTotal = q.fieldIndex("PA_TOTAL");
  std::vector<std::pair<int, QByteArray>> flags;
  // Flag indexes are paired with their prefixes once, in table order, so the messages on every
  // line keep that order.
  ParaCadaFlag(var, [&](const Flag &f) { flags.emplace_back(q.fieldIndex(f.coluna), f.prefixo); });

  QByteArray uidAtual, cmpAtual, medAtual, cboAtual, folhaAtual;
  bool temGrupo = false;
  Moeda total = 0;
  auto linhaFolha = [&](const QByteArray &cmp, const QByteArray &flh) {
    return "COMPETENCIA : " + CompletaEsquerda(FormataCompetencia(cmp), 7, " ") +
           " FOLHA : " + CompletaEsquerda(flh, 3, " ");
  };
  auto escreveTotal = [&] {
    r.ImprimeLinha({});
    r.ImprimeLinha(LinhaTotal(var, total));
    total = 0;
  };

  for (; !q.eof(); q.next()) {
    VerificaParada(parar);
    const QByteArray uid = campo("PRD_UID");
    const QByteArray cmp = campo("PRD_CMP");
    const QByteArray flh = campo("PRD_FLH");
    const QByteArray med = zok ? QByteArray() : campo("PRD_CNSMED");
    const QByteArray cbo = campo("PRD_CBO");
    // The individualized report also breaks on professional card and CBO. med stays empty for the
    // consolidated variant, so it never causes a break there.
    const bool novoGrupo =
        !temGrupo || uid != uidAtual || cmp != cmpAtual || (!zok && (med != medAtual || cbo != cboAtual));
    if (novoGrupo) {
      // The consolidated total closes each establishment-and-competence group. The individualized
      // total builds up across competences and professionals and is printed only when the
      // establishment changes. A total of 0 prints no line.
      if (zok) {
        if (total != 0) escreveTotal();
      } else if (temGrupo && uid != uidAtual && !Vazio(uidAtual) && total != 0) {
        escreveTotal();
      }
      r.Linha = 99999;
      temGrupo = true;
      uidAtual = uid;
      cmpAtual = cmp;
      medAtual = med;
      cboAtual = cbo;
      r.ImprimeLinha({});
      r.ImprimeLinha((zok ? "CNES   : " : "CNES  : ") + uid);
      r.ImprimeLinha({});
      if (!zok) {
        r.ImprimeLinha("CNS PROFISSIONAL " + med + "  CBO : " + cbo);
        r.ImprimeLinha({});
        r.ImprimeLinha(linhaFolha(cmp, flh));
        r.ImprimeLinha({});
        folhaAtual = flh;
      }
      r.ImprimeLinha(Cabecalho(var, o.previa));
      if (zok) total = 0;
    }
    // Inside an individualized group a new folha gets its own heading without repeating the group
    // header.
    if (!zok && flh != folhaAtual) {
      folhaAtual = flh;
      r.ImprimeLinha({});
      r.ImprimeLinha(linhaFolha(cmp, flh));
      r.ImprimeLinha({});
    }

    QList<QByteArray> situacao;
    for (const auto &[indice, prefixo] : flags) {
      q.fieldText(indice, lido);
      const QByteArray f = texto::Trim(lido);
      // Each flag whose trimmed text is not "0", an empty one included, yields one message.
      if (f != "0") situacao << MensagemErro(prefixo + f, origem);
    }
    if (situacao.isEmpty()) {
      // With only-errors on, a line with no raised flag prints nothing and adds nothing to the
      // total.
      if (o.apenasErros) continue;
      situacao << "Sem Erros";
    }

    QByteArray previa;
    if (o.previa) {
      Moeda v = 0;
      try {
        v = ValorLinha(valor(iQt).asDouble(), valor(iTotal).asDouble());
      } catch (const fb::ConversionError &) {
        v = 0;  // an unreadable quantity or value counts 0
      }
      // A line valued 0, including after a conversion error, still prints its zero value.
      total += v;
      previa = PreencheEsquerda(FormataValor(v), " ", 12) + " ";
    }
    const QByteArray pa = campo("PRD_PA");
    const QByteArray qt = Quantidade(valor(iQt));
    if (zok) {
      // The fields before the preview value take 54 characters, or 67 with it; the continuation
      // lines place further messages at that column.
      r.ImprimeLinha(R(FormataCompetencia(cmp), 7) + " " + R(flh, 3) + "    " + R(campo("PRD_SEQ"), 2) + " " +
                     R(Procedimento(pa), 14) + " " + R(cbo, 6) + "   " + R(campo("PRD_IDADE"), 3) + " " +
                     PreencheEsquerda(qt, " ", 7) + " " + previa + situacao[0]);
      for (qsizetype i = 1; i < situacao.size(); ++i) r.ImprimeLinha(Espacos(o.previa ? 67 : 54) + situacao[i]);
    } else {
      r.ImprimeLinha(R(campo("PRD_SEQ"), 2) + " " + L(campo("PRD_CNSPAC"), 15) + " " +
                     R(Data(campo("PRD_DTNASC")), 10) + " " + R(campo("PRD_SEXO"), 1) + "    " +
                     R(campo("PRD_RACA"), 2) + "  " + R(campo("PRD_IBGE"), 6) + " " + R(Data(campo("PRD_DTATEN")), 10) +
                     " " + R(Procedimento(pa), 14) + PreencheEsquerda(qt, " ", 6) + " " + R(campo("PRD_CID"), 4) + " " +
                     R(campo("PRD_CATEN"), 2) + "  " + previa + situacao[0]);
      // The patient's name takes a second line of 30 + 3 characters, then blanks up to column 87
      // or 100, so a second message lands under the first.
      QByteArray nome = L(campo("PRD_NMPAC"), 30) + "   ";
      if (situacao.size() > 1) nome += Espacos(o.previa ? 67 : 54) + situacao[1];
      r.ImprimeLinha(nome);
      for (qsizetype i = 2; i < situacao.size(); ++i) r.ImprimeLinha(Espacos(o.previa ? 100 : 87) + situacao[i]);
    }
  }
  // Prints the last group's total, which no later group break would print.
  if (total != 0) escreveTotal();
  q.close();
  r.Finaliza();
}

}  // namespace relprod
