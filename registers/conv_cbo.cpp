#include "registers/conv_cbo.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QSet>

#include "core/base/arquivo_saida.h"
#include "core/base/texto.h"
#include "core/db/comando_em_lote.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/query.h"

namespace conv_cbo {

namespace {

struct Par {
  const char *antigo;
  const char *novo;
};

constexpr std::array<Par, 86> kPares = {{
    {"214275", "214005"}, {"2232B1", "223293"}, {"3222E3", "223570"}, {"223136", "225103"}, {"223101", "225105"},
    {"223137", "225106"}, {"223139", "225109"}, {"223102", "225110"}, {"223142", "225112"}, {"223105", "225115"},
    {"223143", "225118"}, {"223106", "225120"}, {"2231F4", "225122"}, {"223149", "225124"}, {"223115", "225125"},
    {"223151", "225127"}, {"2231F7", "225130"}, {"223153", "225133"}, {"223117", "225135"}, {"223155", "225136"},
    {"223156", "225139"}, {"223118", "225140"}, {"223116", "225142"}, {"223121", "225145"}, {"223103", "225148"},
    {"223122", "225150"}, {"223104", "225151"}, {"223125", "225155"}, {"223126", "225160"}, {"223128", "225165"},
    {"223129", "225170"}, {"223130", "225175"}, {"223131", "225180"}, {"223133", "225185"}, {"223134", "225190"},
    {"223135", "225195"}, {"2231F3", "225203"}, {"223107", "225210"}, {"223108", "225215"}, {"223109", "225220"},
    {"223110", "225225"}, {"223111", "225230"}, {"223112", "225235"}, {"223113", "225240"}, {"223132", "225250"},
    {"223138", "225255"}, {"223140", "225260"}, {"223144", "225265"}, {"223146", "225270"}, {"223147", "225275"},
    {"223152", "225280"}, {"223157", "225285"}, {"2231F5", "225290"}, {"223114", "225305"}, {"223120", "225310"},
    {"223123", "225315"}, {"223124", "225320"}, {"223148", "225335"}, {"223154", "225330"}, {"223141", "225350"},
    {"510125", "271105"}, {"3222E1", "322245"}, {"3222E2", "322250"}, {"3224F1", "322425"}, {"3224F2", "322430"},
    {"3522G1", "515125"}, {"3522G2", "515130"}, {"3222B3", "515135"}, {"5151H1", "516220"}, {"782721", "782725"},
    {"223127", "225245"}, {"516115", "322130"}, {"221555", "251555"}, {"2235C1", "223565"}, {"2235C2", "223565"},
    {"223145", "225121"}, {"2231F6", "225121"}, {"991405", "514325"}, {"223615", "223910"}, {"223620", "223905"},
    {"514220", "514305"}, {"842305", "842125"}, {"991415", "514315"}, {"516135", "322120"}, {"514210", "514320"},
    {"225325", "225335"},
}};

// The old (or new) codes as an SQL list, for the walks to read only the lines they need.
QByteArray ListaCodigos(const char *Par::*codigo) {
  QByteArray s;
  for (const Par &p : kPares) {
    if (!s.isEmpty()) s += ", ";
    s += '\'';
    s += p.*codigo;
    s += '\'';
  }
  return s;
}

// The report: lines gathered and written in large pieces.
class Relatorio {
 public:
  explicit Relatorio(const QString &arquivo) : saida_(arquivo) {}
  void linha(const QByteArray &l) {
    saida_.escreve(l);
    saida_.escreve("\r\n");
  }
  void linha(const char *utf8) { linha(texto::cp(utf8)); }
  void conclui() { saida_.conclui(); }

 private:
  ArquivoSaida saida_;
};

// Rows per block of the updates: a block of these updates takes longer to prepare per
// row the more rows it holds, and a smaller one still saves most of the round trips.
constexpr int kLinhasPorBloco = 25;

QByteArray Campos(std::initializer_list<QByteArray> valores) {
  QByteArray s(" ");
  for (const QByteArray &v : valores) {
    s += ' ';
    s += v;
  }
  return s;
}

constexpr const char *kConcluida = " ALTERACAO CONCLUIDA, EXECUTE CONSISTENCIA";
constexpr const char *kJaExiste = " JA EXISTE PRODUCAO DIGITADA PARA O NOVO CBO.";

}  // namespace

QByteArray NOVO_CBO_AGO_11(const QByteArray &antigo) {
  const auto it = std::find_if(kPares.begin(), kPares.end(), [&](const Par &p) { return antigo == p.antigo; });
  return it == kPares.end() ? antigo : QByteArray(it->novo);
}

bool JA_EXISTE_ZOKI(TRUX_Data_Module &dm, const QByteArray &estabelecimento, const QByteArray &folha,
                    const QByteArray &competencia, const QByteArray &novo, const fb::Value &cnsProfissional) {
  Query &q = dm.consultaPreparada(
      "SELECT FIRST 1 PRD_SEQ FROM S_PRD WHERE PRD_ORG = 'ZKI' AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP "
      "AND PRD_CNSMED IS NOT DISTINCT FROM :PRD_CNSMED AND PRD_CBO = :PRD_CBO AND PRD_FLH = :PRD_FLH");
  q.setParam("PRD_UID", estabelecimento);
  q.setParam("PRD_CMP", competencia);
  q.setParam("PRD_CNSMED", cnsProfissional);
  q.setParam("PRD_CBO", novo);
  q.setParam("PRD_FLH", folha);
  q.open();
  const bool achou = !q.eof();
  q.close();
  return achou;
}

bool ExisteProducaoAgoSet2011(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.setSql("SELECT FIRST 1 PRD_CMP FROM S_PRD WHERE PRD_CMP = '201108' OR PRD_CMP = '201109'");
  q.open();
  const bool existe = !q.eof();
  q.close();
  return existe;
}

namespace {

void Converte(TRUX_Data_Module &dm, Relatorio &rel, const QDateTime &agora, const TestaParada &parar) {
  rel.linha(texto::deQString(agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))) +
            texto::cp("   RELATÓRIO DE CONVERSÃO DE CBO DA COMPETENCIA AGOSTO 2011 "));
  rel.linha(" ");
  rel.linha(" ** PRODUÇÃO ZOK-C ** ");
  rel.linha(" ");
  rel.linha(" COMP.  CNES  FOLHA SEQ PROCED. CBO ANT. CBO NOVO MENSAGEM                                ");
  rel.linha(" --------------------------------------------------------------------------------- ");

  const QByteArray antigos = ListaCodigos(&Par::antigo);
  Query &walk = dm.RUX_IBQuery_Consiste;

  // Consolidated lines, one by one, many updates per round trip.
  {
    ComandoEmLote atualiza(
        dm,
        "UPDATE S_PRD SET PRD_CBO = :NOVO, PRD_FLCBO = '7' WHERE PRD_ORG = 'ZOK' "
        "AND PRD_UID = :PRD_UID AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH AND PRD_SEQ = :PRD_SEQ",
        {{"NOVO", "TYPE OF COLUMN S_PRD.PRD_CBO"},
         {"PRD_UID", "TYPE OF COLUMN S_PRD.PRD_UID"},
         {"PRD_CMP", "TYPE OF COLUMN S_PRD.PRD_CMP"},
         {"PRD_FLH", "TYPE OF COLUMN S_PRD.PRD_FLH"},
         {"PRD_SEQ", "TYPE OF COLUMN S_PRD.PRD_SEQ"}},
        kLinhasPorBloco);
    walk.close();
    walk.clearSql();
    walk.addSql("SELECT PRD_CMP, PRD_UID, PRD_FLH, PRD_SEQ, PRD_PA, PRD_CBO FROM S_PRD");
    walk.addSql("WHERE (PRD_CMP = '201108' OR PRD_CMP = '201109') AND PRD_ORG = 'ZOK'");
    walk.addSql("AND PRD_CBO IN (" + antigos + ")");
    walk.open();
    for (; !walk.eof(); walk.next()) {
      VerificaParada(parar);
      const QByteArray antigo = walk.text("PRD_CBO");
      const QByteArray novo = NOVO_CBO_AGO_11(antigo);
      if (novo == antigo) continue;
      const QByteArray cmp = walk.text("PRD_CMP"), uid = walk.text("PRD_UID"), flh = walk.text("PRD_FLH"),
                       seq = walk.text("PRD_SEQ");
      rel.linha(Campos({cmp, uid, flh, seq, walk.text("PRD_PA"), antigo, novo}) + kConcluida);
      atualiza.adiciona(
          {novo, walk.field("PRD_UID"), walk.field("PRD_CMP"), walk.field("PRD_FLH"), walk.field("PRD_SEQ")});
    }
    atualiza.descarrega();
  }

  rel.linha(" ");
  rel.linha(" ** PRODUÇÃO ZOK-I ** ");
  rel.linha(" ");
  rel.linha(" COMP.  CNES    CNS MEDICO   FOLHA CBO ANT. CBO NOVO MENSAGEM                               ");
  rel.linha(" ----------------------------------------------------------------------------------- ");

  // Individualized sheets: each sheet after the ones before it, since a converted sheet
  // may make a later one find production under its new code. The sheets that hold lines
  // under a new code are read once (JA_EXISTE_ZOKI for all of them), and each conversion
  // moves its sheet from its old code to its new one, as its UPDATE does to the lines;
  // the updates go many per round trip.
  ComandoEmLote atualizaFolhas(
      dm,
      "UPDATE S_PRD SET PRD_CBO = :NOVO, PRD_FLCBO = '7' WHERE PRD_ORG = 'ZKI' AND PRD_UID = :PRD_UID "
      "AND PRD_CMP = :PRD_CMP AND PRD_FLH = :PRD_FLH AND PRD_CNSMED IS NOT DISTINCT FROM :PRD_CNSMED "
      "AND PRD_CBO = :ANTIGO",
      {{"NOVO", "TYPE OF COLUMN S_PRD.PRD_CBO"},
       {"PRD_UID", "TYPE OF COLUMN S_PRD.PRD_UID"},
       {"PRD_CMP", "TYPE OF COLUMN S_PRD.PRD_CMP"},
       {"PRD_FLH", "TYPE OF COLUMN S_PRD.PRD_FLH"},
       {"PRD_CNSMED", "TYPE OF COLUMN S_PRD.PRD_CNSMED"},
       {"ANTIGO", "TYPE OF COLUMN S_PRD.PRD_CBO"}},
      kLinhasPorBloco);
  auto chaveFolha = [](const fb::Value &uid, const fb::Value &cmp, const fb::Value &cns, const fb::Value &flh,
                       const QByteArray &cbo) {
    // As the database compares them: trailing blanks do not count, a NULL card is its own.
    QByteArray k;
    for (const fb::Value &v : {uid, cmp, flh}) k += texto::SemBrancosFinais(v.asText()) + '\x1f';
    k += cns.isNull() ? QByteArray("\x01") : texto::SemBrancosFinais(cns.asText());
    return k + '\x1f' + texto::SemBrancosFinais(cbo);
  };
  // One read gives both: the sheets under a new code (kept as a set) and, in the order
  // the conversions go, those under an old one. The two lists share no code, and the
  // rows of one of them keep the order they have in the whole read.
  struct Folha {
    fb::Value uid, cmp, flh, cns;
    QByteArray antigo, novo;
  };
  QSet<QByteArray> comCodigo;  // sheet and code of the lines held
  std::vector<Folha> folhas;
  walk.close();
  walk.clearSql();
  walk.addSql("SELECT DISTINCT PRD_CBO, PRD_UID, PRD_CNSMED, PRD_CMP, PRD_FLH, PRD_ORG FROM S_PRD");
  walk.addSql("WHERE (PRD_CMP = '201108' OR PRD_CMP = '201109') AND PRD_ORG = 'ZKI'");
  walk.addSql("AND PRD_CBO IN (" + antigos + ", " + ListaCodigos(&Par::novo) + ")");
  enum { kCbo, kUid, kCns, kCmp, kFlh };
  QByteArray cbo;
  for (walk.open(); !walk.eof(); walk.next()) {
    VerificaParada(parar);
    walk.fieldText(kCbo, cbo);
    const QByteArray novo = NOVO_CBO_AGO_11(cbo);
    if (novo == cbo) {  // a new code (or one the table does not change)
      comCodigo.insert(chaveFolha(walk.field(kUid), walk.field(kCmp), walk.field(kCns), walk.field(kFlh), cbo));
      continue;
    }
    folhas.push_back({walk.field(kUid), walk.field(kCmp), walk.field(kFlh), walk.field(kCns), cbo, novo});
  }
  walk.close();
  walk.clearSql();
  for (const Folha &f : folhas) {
    VerificaParada(parar);
    const QByteArray linha = Campos({f.cmp.asText(), f.uid.asText(), f.cns.asText(), f.flh.asText(), f.antigo, f.novo});
    const QByteArray chave = chaveFolha(f.uid, f.cmp, f.cns, f.flh, f.novo);
    if (comCodigo.contains(chave)) {
      rel.linha(linha + kJaExiste);
      continue;
    }
    atualizaFolhas.adiciona({f.novo, f.uid, f.cmp, f.flh, f.cns, f.antigo});
    comCodigo.remove(chaveFolha(f.uid, f.cmp, f.cns, f.flh, f.antigo));
    comCodigo.insert(chave);
    rel.linha(linha + kConcluida);
  }
  atualizaFolhas.descarrega();
}

}  // namespace

// The updates wait for the next commit; a failure part way undoes those made before it,
// so that no half-done conversion is ever committed without its report.
void Converte_CBO_AGO_2011(TRUX_Data_Module &dm, const QString &arquivo, const QDateTime &agora,
                           const TestaParada &parar) {
  Relatorio rel(arquivo);
  const InicioDaExecucao inicio(dm, parar);
  Converte(dm, rel, agora, parar);
  rel.conclui();
}

}  // namespace conv_cbo
