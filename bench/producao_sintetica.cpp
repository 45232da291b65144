/*
 * Builds the benchmark database in a fixed order: copy the template and upgrade its schema, import
 * the synthetic kit through the program's own kit import, read back the codes the lines may use,
 * then insert a month of production into S_PRD and set the working competence. The lines are drawn
 * by a generator with a fixed seed, so every run yields the same rows only while the draws keep
 * their order. ConectaCopia and LinhasDeProducao serve the runs that work on a copy of that
 * database. All of them reach the database through the data module's queries, and coluna and
 * LinhasDeProducao share its QryAux.
 */
#include "bench/producao_sintetica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/fb_bruto.h"
#include "bench/kit_sintetico.h"
#include "core/db/atualiza_banco.h"
#include "core/db/data_module.h"
#include "core/base/funcoes_padrao.h"
#include "core/kit/importa_kit.h"
#include "core/base/texto.h"

namespace bench {
namespace {

using Parametros = std::vector<std::pair<QByteArray, fb::Value>>;

// Seeded with 13, so the sequence of draws, and with it every generated value, depends only on the
// order of the calls made on it.
class Gerador {
 public:
  explicit Gerador(TRUX_Data_Module &dm) : dm_(dm), rnd_(13) {}

  // n must be at least 1: a range of 0..-1 is not valid for the distribution.
  int sorteia(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd_); }
  // Skewed towards the first items, as real production is.
  int popular(int n) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rnd_);
    // Cubing u bunches the draws at the start: with n = 100 and u below 0.5, half of all draws,
    // the index is at most 12; u < 1 keeps it under n, and min keeps it there after rounding.
    return std::min(n - 1, static_cast<int>(u * u * u * n));
  }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rnd_) < p; }

  // Columns and ":NAME" placeholders follow the order of p: {{"A", x}, {"B", y}} gives "(A, B)
  // VALUES (:A, :B)".
  void insere(const QByteArray &tabela, const Parametros &p) {
    QByteArray colunas, valores;
    for (const auto &[k, v] : p) {
      colunas += (colunas.isEmpty() ? "" : ", ") + k;
      valores += (valores.isEmpty() ? ":" : ", :") + k;
    }
    Query &q = dm_.consultaPreparada("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
    for (const auto &[k, v] : p) q.setParam(k, v);
    q.execSql();
    // Counts inserts over the generator's whole life; the rows after the last multiple of 20,000
    // are left for the caller to commit.
    if (++pendentes_ % 20000 == 0) dm_.commit();
  }

  // A valid provisional card (first digit 7..9, weighted sum divisible by 11).
  QByteArray cartao() {
    // A draw whose check digit would be 10 is thrown away and drawn again.
    for (;;) {
      QByteArray c = QByteArray::number(7 + sorteia(3));
      for (int i = 0; i < 13; ++i) c += char('0' + sorteia(10));
      int soma = 0;
      for (int i = 0; i < 14; ++i) soma += (c[i] - '0') * (15 - i);
      // Weights run from 15 down to 2 and the check digit takes weight 1, so soma + d is a
      // multiple of 11: soma % 11 = 3 gives d = 8.
      const int d = (11 - soma % 11) % 11;
      if (d < 10) return c + char('0' + d);
    }
  }

 private:
  TRUX_Data_Module &dm_;
  std::mt19937 rnd_;
  long pendentes_ = 0;
};

// Only the first three are reached directly, by competenciaDaLinha's rarest case.
const char *const kCompetencias[] = {"202309", "202310", "202311", "202312", "202401"};

// What the production lines draw from the imported kit.
struct Referencias {
  // Chosen by instrument (PA_DOC): zki feeds the individualized lines and zok the consolidated
  // ones.
  std::vector<QByteArray> zki, zok;  // procedures (10 characters) whose instrument suits the origin
  std::vector<QByteArray> cbos, cids, ceps, municipios, racas, logradouros;
};

// Closes QryAux first so that an earlier use does not leave it open; each value of the first
// column is trimmed.
std::vector<QByteArray> coluna(TRUX_Data_Module &dm, const QByteArray &sql) {
  Query &q = dm.QryAux;
  q.close();
  q.setSql(sql);
  q.open();
  std::vector<QByteArray> v;
  for (; !q.eof(); q.next()) v.push_back(texto::Trim(q.field(0).asText()));
  q.close();
  return v;
}

// The shared synthetic kit (bench/kit_sintetico.h), written as DBF files and loaded by
// the kit import itself.
Referencias importaKit(TRUX_Data_Module &dm) {
  std::fprintf(stderr, "kit...\n");
  // The DBF files go when this leaves scope, after the import has read them.
  QTemporaryDir arquivos;
  GeraKitSintetico(arquivos.path());
  AcompanhaImportacao acompanha;
  ImportaKit imp(dm, acompanha);
  // The competence must be set before the import runs.
  imp.defineCompetencia(kCompetenciaAtual);
  imp.ExecutaImportacao(arquivos.path());
  dm.commit();
  Referencias r;
  r.zki = coluna(dm, "SELECT DISTINCT PA_ID || PA_DV FROM S_PA WHERE PA_DOC IN ('1', '2', '7') ORDER BY 1");
  r.zok = coluna(dm, "SELECT DISTINCT PA_ID || PA_DV FROM S_PA WHERE PA_DOC IN ('0', '4', '6') ORDER BY 1");
  r.cbos = coluna(dm, "SELECT CDN_IT FROM S_CDN WHERE CDN_TB = '50' ORDER BY 1");
  r.racas = coluna(dm, "SELECT CDN_IT FROM S_CDN WHERE CDN_TB = '54' ORDER BY 1");
  r.logradouros = coluna(dm, "SELECT CDN_IT FROM S_CDN WHERE CDN_TB = '61' ORDER BY 1");
  r.cids = coluna(dm, "SELECT DISTINCT CD_COD FROM S_CID ORDER BY 1");
  // Only the first 30,000 postal codes, in order, are offered to the patients.
  r.ceps = coluna(dm, "SELECT FIRST 30000 CO_CEP FROM S_CEP ORDER BY 1");
  r.municipios = coluna(dm, "SELECT CODUF || CODMUNIC FROM CADMUN ORDER BY 1");
  // um() on an empty list would index past its end, so an incomplete kit stops the build here.
  for (auto *v : {&r.zki, &r.zok, &r.cbos, &r.cids, &r.ceps, &r.municipios, &r.racas, &r.logradouros})
    if (v->empty()) throw std::runtime_error("synthetic kit without the rows the production needs");
  return r;
}

struct Paciente {
  QByteArray cns, nascimento, sexo, raca, etnia, nacionalidade, ibge, cep, logradouro;
};

// Because of popular(), the first items of each sorted list turn up far more often than the last.
template <class T>
const T &um(Gerador &g, const std::vector<T> &v) {
  return v[static_cast<size_t>(g.popular(static_cast<int>(v.size())))];
}

// Sheets hold 20 lines. `porNumero` sheets in turn share one sheet number (one per
// professional, or one per establishment), spread over `estabelecimentos` establishments
// from 2000001 on. Sheet numbers have three digits: past 999 the numbering starts again
// at 001 on the next group of establishments, so that a month of any size keeps every
// line valid and every sheet distinct.
struct Folha {
  QByteArray uid, flh;
};
Folha folhaDaLinha(int linha, int porNumero, int estabelecimentos) {
  const int folhaGlobal = linha / 20;
  const int grupo = folhaGlobal / (porNumero * 999);
  const int dentro = folhaGlobal % (porNumero * 999);
  return {ZerosEsquerda(2000001 + grupo * estabelecimentos + dentro % porNumero % estabelecimentos, 7),
          ZerosEsquerda(1 + dentro / porNumero, 3)};
}

// 90% of lines in 202401, 7% in 202312, the remaining 3% in 202309 to 202311.
QByteArray competenciaDaLinha(Gerador &g) {
  const int r = g.sorteia(100);
  if (r < 90) return "202401";
  if (r < 97) return "202312";
  return kCompetencias[g.sorteia(3)];
}

void geraProducao(Gerador &g, const Referencias &ref, const TamanhoProducao &t) {
  std::fprintf(stderr, "pacientes...\n");
  // The 30,000 here must match popular(30000) below.
  std::vector<Paciente> pacientes(30000);
  for (Paciente &p : pacientes) {
    p.cns = g.cartao();
    // Days 1..28 are valid in every month; years 1930..2013 give ages 1 to 84 against 2014.
    p.nascimento = QByteArray::number(1930 + g.sorteia(84)) + ZerosEsquerda(1 + g.sorteia(12), 2) +
                   ZerosEsquerda(1 + g.sorteia(28), 2);
    p.sexo = g.chance(0.5) ? "F" : "M";
    p.raca = g.chance(0.02) ? QByteArray("99") : um(g, ref.racas);
    p.nacionalidade = g.chance(0.02) ? "" : "010";
    p.cep = um(g, ref.ceps);
    p.ibge = um(g, ref.municipios);
    p.logradouro = um(g, ref.logradouros);
  }
  std::fprintf(stderr, "individualizadas...\n");
  for (int n = 0; n < t.individualizadas; ++n) {
    // 300 professionals over three establishments, one sheet each in turn.
    const int profissional = (n / 20) % 300;
    const Folha folha = folhaDaLinha(n, 300, 3);
    const QByteArray cmp = competenciaDaLinha(g);
    const QByteArray pa = um(g, ref.zki);
    const Paciente &p = pacientes[static_cast<size_t>(g.popular(30000))];
    const QByteArray atendimento = cmp + ZerosEsquerda(1 + g.sorteia(28), 2);
    // Each defective field takes a further 30% draw, made only when defeito holds; braced lists
    // evaluate left to right, so the draws keep a fixed order.
    const bool defeito = g.chance(0.03);
    g.insere("S_PRD",
             {{"PRD_UID", folha.uid},
              {"PRD_CMP", cmp},
              {"PRD_CNSMED", "7" + ZerosEsquerda(profissional, 14)},
              {"PRD_CBO", defeito && g.chance(0.3) ? QByteArray("999999")
                                                   : ref.cbos[static_cast<size_t>(profissional) % ref.cbos.size()]},
              {"PRD_FLH", folha.flh},
              {"PRD_SEQ", ZerosEsquerda(1 + n % 20, 2)},
              {"PRD_PA", pa},
              {"PRD_CNSPAC", defeito && g.chance(0.3) ? QByteArray() : p.cns},
              {"PRD_NMPAC", "PACIENTE SINTETICO"},
              {"PRD_DTNASC", p.nascimento},
              {"PRD_SEXO", p.sexo},
              {"PRD_IBGE", p.ibge},
              {"PRD_DTATEN", defeito && g.chance(0.3) ? QByteArray() : atendimento},
              {"PRD_CID", g.chance(0.4) ? um(g, ref.cids) : QByteArray()},
              {"PRD_IDADE", ZerosEsquerda(std::max(0, 2014 - p.nascimento.left(4).toInt()), 3)},
              {"PRD_QT_P", 1 + g.sorteia(3)},
              {"PRD_CATEN", defeito ? "" : "01"},
              {"PRD_NAUT", ""},
              {"PRD_ORG", "ZKI"},
              {"PRD_MVM", cmp},
              {"PRD_FLPA", "0"},
              {"PRD_FLCBO", "0"},
              {"PRD_FLCA", "0"},
              {"PRD_FLIDA", "0"},
              {"PRD_FLQT", "0"},
              {"PRD_FLER", "0"},
              {"PRD_FLMUN", "0"},
              {"PRD_FLCID", "0"},
              {"PRD_RACA", p.raca},
              {"PRD_SERVICO", g.chance(0.1) ? QByteArray::number(100 + g.sorteia(50)) : QByteArray()},
              {"PRD_CLASSIFICACAO", g.chance(0.1) ? ZerosEsquerda(g.sorteia(20), 3) : QByteArray()},
              {"PRD_EQUIPE", ""},
              {"PRD_ETNIA", p.etnia},
              {"PRD_NAC", p.nacionalidade},
              {"PRD_ADVQT", "00"},
              {"PRD_CNPJ", ""},
              {"PRD_EQP_AREA", "0001"},
              {"PRD_EQP_SEQ", "00000001"},
              {"PRD_LOGRAD_PCNTE", p.logradouro},
              {"PRD_CEP_PCNTE", p.cep},
              {"PRD_END_PCNTE", "RUA SINTETICA"},
              {"PRD_COMPL_PCNTE", ""},
              {"PRD_NUM_PCNTE", QByteArray::number(1 + g.sorteia(999))},
              {"PRD_BAIRRO_PCNTE", defeito && g.chance(0.3) ? QByteArray() : QByteArray("CENTRO")},
              {"PRD_INE", "0000000001"},
              {"PRD_DDTEL_PCNTE", "11"},
              {"PRD_TEL_PCNTE", "999999999"},
              {"PRD_EMAIL_PCNTE", ""},
              {"CHK_SUM", "EUX_"}});
  }
  std::fprintf(stderr, "consolidadas...\n");
  for (int n = 0; n < t.consolidadas; ++n) {
    const QByteArray cmp = competenciaDaLinha(g);
    const QByteArray pa = um(g, ref.zok);
    // Nine establishments in turn, one sheet each.
    const Folha folha = folhaDaLinha(n, 9, 9);
    g.insere("S_PRD", {{"PRD_UID", folha.uid},
                       {"PRD_CMP", cmp},
                       {"PRD_CBO", um(g, ref.cbos)},
                       {"PRD_FLH", folha.flh},
                       {"PRD_SEQ", ZerosEsquerda(1 + n % 20, 2)},
                       {"PRD_PA", pa},
                       {"PRD_IDADE", g.chance(0.1) ? ZerosEsquerda(g.sorteia(100), 3) : QByteArray("000")},
                       {"PRD_QT_P", g.chance(0.01) ? 0 : 1 + g.sorteia(50)},
                       {"PRD_ORG", "ZOK"},
                       {"PRD_MVM", cmp},
                       {"PRD_FLPA", "0"},
                       {"PRD_FLCBO", "0"},
                       {"PRD_FLCA", "0"},
                       {"PRD_FLIDA", "0"},
                       {"PRD_FLQT", "0"},
                       {"PRD_FLER", "0"},
                       {"PRD_FLMUN", "0"},
                       {"PRD_FLCID", "0"}});
  }
}

}  // namespace

void CriaBancoDoModelo(const QString &pasta, TRUX_Data_Module &dm, bool escritaForcada) {
  QDir().mkpath(pasta);
  const QString alvo = QDir(pasta).filePath("ZOKMAG.GDB");
  // QFile::copy does not overwrite, so an earlier database is removed first.
  QFile::remove(alvo);
  if (!QFile::copy(QCoreApplication::applicationDirPath() + "/ZOKMAG.NEW", alvo))
    throw std::runtime_error("ZOKMAG.NEW not found beside the program");
  // Leaves the owner's read and write, whatever permissions the copy took from the template.
  QFile(alvo).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  // Only turned off here, before connecting; otherwise the template's setting stands.
  if (!escritaForcada) bruto::DefineEscritaForcada(alvo, false);
  dm.ApontaBanco(pasta);
  if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
  dm.CriaBanco();
  MarcadorEmMemoria marcador(MarcadorDoBanco(dm));
  // The marker is built from the freshly created database before the upgrade chain runs on it.
  if (!AtualizaVersaoBanco(dm, marcador)) throw std::runtime_error("upgrade chain failed");
}

void GeraBancoSintetico(const QString &pasta, const TamanhoProducao &tamanho) {
  TRUX_Data_Module dm;
  CriaBancoDoModelo(pasta, dm);
  const Referencias ref = importaKit(dm);
  Gerador g(dm);
  geraProducao(g, ref, tamanho);
  // The working competence is the month of the lines: the program opened on this
  // database keeps them in its window instead of deleting them as too old.
  dm.exec("UPDATE S_CTR SET CTR_MVM = :C", {{"C", kCompetenciaAtual}});
  // Also commits the inserts after the last 20,000th.
  dm.commit();
  dm.DesconectaBanco();
}

void ConectaCopia(const QString &origem, const QString &trabalho, TRUX_Data_Module &dm, bool escritaForcada) {
  const QString copia = QDir(trabalho).filePath("ZOKMAG.GDB");
  // trabalho must not hold ZOKMAG.GDB yet: copy does not overwrite and the run would stop with
  // this error.
  if (!QFile::copy(QDir(origem).filePath("ZOKMAG.GDB"), copia))
    throw std::runtime_error("banco sintético não encontrado");
  // Set either way on the copy, before connecting to it.
  bruto::DefineEscritaForcada(copia, escritaForcada);
  dm.ApontaBanco(trabalho);
  if (!dm.ConectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
}

long long LinhasDeProducao(TRUX_Data_Module &dm) {
  Query &q = dm.QryAux;
  q.close();
  q.setSql("SELECT COUNT(*) FROM S_PRD");
  q.open();
  const long long n = q.field(0).asIntegerOr(0);
  q.close();
  // Ends the transaction the count opened.
  dm.commit();
  return n;
}

}  // namespace bench
