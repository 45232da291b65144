#include "bench/kit_sintetico.h"

#include <QDir>
#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "tests/support/dbf_writer.h"

namespace {

QByteArray num(qint64 v, int largura) { return ZerosEsquerda(v, largura); }

// The n-th procedure code (9 digits) followed by its check digit.
QByteArray procedimento(qint64 n) {
  const QByteArray base = "0" + num(1 + n % 8, 1) + num(10000 + n, 7);
  return DigitoProcedimento(base.left(9));
}

// Every procedure has a row in each of the eleven competences 202303 .. 202401.
constexpr qint64 kCompetencias = 11;
QByteArray competencia(qint64 c) {
  static const char *const kTexto[] = {"202303", "202304", "202305", "202306", "202307", "202308",
                                       "202309", "202310", "202311", "202312", "202401"};
  return kTexto[c % kCompetencias];
}

qint64 linhas(double escala, qint64 n) {
  return std::max<qint64>(1, static_cast<qint64>(static_cast<double>(n) * escala));
}

template <class F>
qint64 escreve(const QDir &dir, const char *arquivo, qint64 n, F &&linha) {
  EscritorDbfArquivo w(dir.filePath(QString::fromLatin1(arquivo) + ".DBF"), CamposKit(arquivo));
  for (qint64 i = 0; i < n; ++i) w.registro(linha(i));
  w.fecha();
  return n;
}

// The occupation of index k of code table 50.
QByteArray cbo(qint64 k) { return num(220000 + k, 6); }

// The CID of index k, as S_CID holds them: a letter and three digits.
QByteArray cid(qint64 k) { return QByteArray(1, static_cast<char>('A' + k / 1000 % 26)) + num(k % 1000, 3); }

// The municipality of index k of CADMUN: its state (2 digits) and its code (4 digits).
QByteArray uf(qint64 k) { return num(11 + k / 200, 2); }
QByteArray municipio(qint64 k) { return num(k % 200 * 10, 4); }

// The service and classification pairs the procedures list (the pair of index m), and the
// one the conditioned rule "0001" binds.
constexpr qint64 kServicos = 50, kClassificacoes = 20, kPares = 100;  // 100: lcm(50, 20)
QByteArray servico(qint64 m) { return num(100 + m % kServicos, 3); }
QByteArray classificacao(qint64 m) { return num(m % kClassificacoes, 3); }
const QByteArray kServicoRegra = "114", kClassificacaoRegra = "007";

// The code tables: how many items each holds and the item of index k. The tables the kit
// refers to hold what it refers to; the others share the file's rows.
struct TabelaCdn {
  const char *tb;
  qint64 itens;
  QByteArray (*item)(qint64 k);
};

}  // namespace

qint64 GeraKitSintetico(const QString &pasta, double escala, const std::map<QByteArray, double> &escalaDoArquivo) {
  auto linhasDe = [&](const char *arquivo, qint64 n) {
    const auto e = escalaDoArquivo.find(arquivo);
    return linhas(e == escalaDoArquivo.end() ? escala : e->second, n);
  };
  QDir().mkpath(pasta);
  const QDir dir(pasta);
  qint64 total = 0;

  // Procedures: each in every competence. The tables that pair a procedure with something
  // spread their rows over every (procedure, competence) in turn, the procedure's r-th row
  // pairing it with the (procedure + r)-th item: a procedure's list is the same in every
  // competence, and rows repeat only when a table holds more rows than items per pair.
  const qint64 procedimentos = (linhasDe("S_PA", 30000) + kCompetencias - 1) / kCompetencias;
  const qint64 pares = procedimentos * kCompetencias;
  const QByteArray dc = texto::cp("PROCEDIMENTO DE ATENÇÃO BÁSICA Nº ");
  total += escreve(dir, "S_PA", pares, [&](qint64 i) {
    const QByteArray p = procedimento(i / kCompetencias);
    return std::vector<QByteArray>{p.left(9),
                                   p.right(1),
                                   QByteArray::number(i % 5000) + ".25",
                                   dc + num(i, 6),
                                   "0001",
                                   "1",
                                   "01",
                                   "02",
                                   num(i % 8, 1),
                                   "110",
                                   "0",
                                   "A",
                                   num(i % 10, 1),
                                   "N",
                                   "N",
                                   "N",
                                   i % 2 ? "S" : "N",
                                   i % 3 ? "S" : "N",
                                   competencia(i)};
  });

  const qint64 cids = linhasDe("S_CID", 14000);
  const qint64 municipios = linhasDe("CADMUN", 5570);
  // The code tables: those the other files refer to hold exactly what they refer to; the
  // rest of the file's rows go half to the occupations, half to the other tables.
  const qint64 linhasCdn = linhasDe("S_CDN", 20000);
  // (07, 99 and 10 are tables the import skips.)
  static const char *const kOutras[] = {"31", "58", "61", "02", "30", "44", "48", "49", "52", "07", "99", "10"};
  std::vector<TabelaCdn> tabelas{
      {"55", 1, [](qint64) { return QByteArray("000001"); }},
      {"54", 6, [](qint64 k) { return k < 5 ? num(k + 1, 2) : QByteArray("99"); }},  // races
      {"51", 8, [](qint64 k) { return num(k, 1); }},                                 // instruments (PA_DOC)
      {"45", 3, [](qint64 k) { return num(k + 1, 2); }},                             // complexities (PA_CPX)
      {"46", 6, [](qint64 k) { return num(k + 1, 2); }},                             // financing (PA_CTF)
      {"05", kServicos, [](qint64 k) { return servico(k); }},
      {"06", kPares + 1,
       [](qint64 k) { return k < kPares ? servico(k) + classificacao(k) : kServicoRegra + kClassificacaoRegra; }},
  };
  qint64 fixas = 0;
  for (const TabelaCdn &t : tabelas) fixas += t.itens;
  const qint64 resto = std::max<qint64>(0, linhasCdn - fixas);
  // Occupations: at least as many as a procedure's list holds (about 17).
  const qint64 cbos = std::max<qint64>(20, resto / 2);
  tabelas.push_back({"50", cbos, cbo});
  const qint64 porOutra = std::max<qint64>(1, (resto - resto / 2) / static_cast<qint64>(std::size(kOutras)));
  for (const char *tb : kOutras) {
    const QByteArray t = tb;
    if (t == "31")  // nationalities, "010" first
      tabelas.push_back({tb, std::min<qint64>(porOutra, 990), [](qint64 k) { return num(10 + k, 3); }});
    else if (t == "58")  // ethnicities
      tabelas.push_back({tb, porOutra, [](qint64 k) { return num(1 + k, 4); }});
    else if (t == "61")  // street types
      tabelas.push_back({tb, std::min<qint64>(porOutra, 999), [](qint64 k) { return num(1 + k, 3); }});
    else
      tabelas.push_back({tb, porOutra, [](qint64 k) { return num(k, 6); }});
  }
  std::vector<std::pair<const TabelaCdn *, qint64>> itensCdn;
  for (const TabelaCdn &t : tabelas)
    for (qint64 k = 0; k < t.itens; ++k) itensCdn.emplace_back(&t, k);
  total += escreve(dir, "S_CDN", static_cast<qint64>(itensCdn.size()), [&](qint64 i) {
    const auto &[t, k] = itensCdn[static_cast<size_t>(i)];
    const QByteArray tb = t->tb;
    return std::vector<QByteArray>{
        tb, t->item(k), tb == "55" ? QByteArray(kVersaoKitSintetico) : texto::cp("DESCRIÇÃO ") + tb + num(k, 6)};
  });

  total += escreve(dir, "S_PACID", linhasDe("S_PACID", 200000), [&](qint64 i) {
    const qint64 p = i % pares / kCompetencias;
    return std::vector<QByteArray>{procedimento(p), cid((p + i / pares) % cids), i % 2 ? "S" : "N",
                                   competencia(i % pares)};
  });
  total += escreve(dir, "S_PACBO", linhasDe("S_PACBO", 500000), [&](qint64 i) {
    const qint64 p = i % pares / kCompetencias;
    return std::vector<QByteArray>{procedimento(p).left(9), cbo((p + i / pares) % cbos), competencia(i % pares)};
  });
  total += escreve(dir, "CADMUN", municipios, [&](qint64 i) {
    return std::vector<QByteArray>{uf(i), municipio(i), "MUNICIPIO " + num(i, 5), "01", "200001"};
  });
  total += escreve(dir, "S_CID", cids, [&](qint64 i) {
    return std::vector<QByteArray>{
        cid(i), "1", "2",      "3",     texto::cp("DOENÇA ") + num(i, 5), i % 3 ? "M" : "F", "ABC",
        "4",    "5", "200801", "209912"};
  });
  total += escreve(dir, "S_PAPA", linhasDe("S_PAPA", 20000), [&](qint64 i) {
    const qint64 p = i % pares / kCompetencias;
    return std::vector<QByteArray>{competencia(i % pares), i % 4 ? "97" : "01", procedimento(p).left(9),
                                   procedimento((p + 1 + i / pares) % procedimentos).left(9), "0001"};
  });
  // The conditioned rule "0001" of every 37th procedure (wrapping round the procedures), in
  // turn in each competence; those procedures list only the service it binds.
  const qint64 regras = linhasDe("S_PAREGR", 800);
  auto regra = [&](qint64 i) { return std::pair{(37 * (i / kCompetencias) + 36) % procedimentos, i % kCompetencias}; };
  std::set<std::pair<qint64, qint64>> comRegra;
  for (qint64 i = 0; i < regras; ++i) comRegra.insert(regra(i));
  total += escreve(dir, "S_PASRV", linhasDe("S_PASRV", 10000), [&](qint64 i) {
    const qint64 p = i % pares / kCompetencias, c = i % kCompetencias, m = p + i / pares;
    const bool r = comRegra.count({p, c}) > 0;
    // The file holds the classification without its leading zeros (the import pads it).
    const QByteArray csf = r ? kClassificacaoRegra : classificacao(m);
    return std::vector<QByteArray>{competencia(c), procedimento(p).left(9), r ? kServicoRegra : servico(m),
                                   QByteArray::number(csf.toInt())};
  });
  total += escreve(dir, "S_PAREGR", regras, [&](qint64 i) {
    const auto [p, c] = regra(i);
    return std::vector<QByteArray>{competencia(c), procedimento(p).left(9), "0001"};
  });
  total += escreve(dir, "S_CEP", linhasDe("S_CEP", 900000), [&](qint64 i) {
    const qint64 k = i % municipios;
    return std::vector<QByteArray>{num(1000000 + i * 7, 8), uf(k) + municipio(k)};
  });
  return total;
}
