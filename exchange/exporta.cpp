/*
 * Exports the stored production lines as remittance files. Exporta checks the typed file names,
 * runs the export's consistency pass, and offers a backup. It then writes either one file, or two
 * split into primary-care and other procedures, each with its control report, and finally deletes
 * all of S_PRD. EscreveRemessa reads the selection once into memory, so the header can carry
 * totals taken from the same rows. It then writes the header and the records in blocks through an
 * ArquivoSaida, which the caller publishes only after the writing has finished. Each use of the
 * data module's shared queries closes them first and last.
 */
#include "exchange/exporta.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/base/arquivo_saida.h"
#include "core/db/chamada_longa.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/base/funcoes_padrao.h"
#include "core/rules/funcoes_banco.h"
#include "core/base/mensagem.h"
#include "core/base/pasta_programa.h"
#include "core/db/query.h"
#include "core/base/texto.h"
#include "exchange/consiste.h"
#include "exchange/relatorio_controle.h"

namespace exporta {
namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The columns of a line, in the order LeLinha reads them.
const char kColunas[] =
    "P.PRD_UID, P.PRD_CMP, P.PRD_CNSMED, P.PRD_CBO, P.PRD_DTATEN, P.PRD_FLH, P.PRD_SEQ, P.PRD_PA, P.PRD_CNSPAC, "
    "P.PRD_SEXO, P.PRD_IBGE, P.PRD_CID, P.PRD_IDADE, P.PRD_QT_P, P.PRD_CATEN, P.PRD_NAUT, P.PRD_NMPAC, "
    "P.PRD_DTNASC, P.PRD_RACA, P.PRD_ETNIA, P.PRD_NAC, P.PRD_SERVICO, P.PRD_CLASSIFICACAO, P.PRD_EQP_SEQ, "
    "P.PRD_EQP_AREA, P.PRD_CNPJ, P.PRD_CEP_PCNTE, P.PRD_LOGRAD_PCNTE, P.PRD_END_PCNTE, P.PRD_COMPL_PCNTE, "
    "P.PRD_NUM_PCNTE, P.PRD_BAIRRO_PCNTE, P.PRD_DDTEL_PCNTE, P.PRD_TEL_PCNTE, P.PRD_EMAIL_PCNTE, P.PRD_INE, "
    "P.PRD_ORG";

// The procedure's reference row in the line's competence, in the primary-care group.
const char kGrupoPab[] = "(A.PA_CTF = '07' OR A.PA_CPX = '1')";
// Its complement: a reference row with no value in these columns is not primary care.
const char kGrupoMac[] = "COALESCE(A.PA_CTF, '') <> '07' AND COALESCE(A.PA_CPX, '') <> '1'";

// Matches a reference row of the line's own competence by the first 9 characters of PRD_PA, so
// PRD_PA "ABCDEFGHIJ" looks for PA_ID "ABCDEFGHI". A line with no such reference row fails both
// the primary-care and the other group, so neither split file takes it.
QByteArray ExisteGrupo(const char *grupo) {
  return QByteArray("EXISTS (SELECT 1 FROM S_PA A WHERE A.PA_CMP = P.PRD_CMP") +
         " AND A.PA_ID = SUBSTRING(P.PRD_PA FROM 1 FOR 9) AND " + grupo + ")";
}

// A stored quantity as the whole number the file carries (texts are read as they stand).
QByteArray QuantidadeTexto(const fb::Value &v) {
  // Doubles are rounded half away from zero by llround, so 2.5 gives "3". The finite and below
  // 1e15 test keeps llround inside the range of long long; any other double, and every non-double,
  // goes out as its text.
  if (v.type() == fb::Value::Type::Double) {
    const double d = v.asDouble();
    if (std::isfinite(d) && std::fabs(d) < 1e15) return QByteArray::number(std::llround(d));
  }
  return v.asText();
}

// The index i advances once per column, so the order of these reads must follow kColunas exactly:
// a column added or moved in one place must change in the other too.
void LeLinha(const Query &q, remessa::LinhaRemessa &l) {
  int i = 0;
  // Each text into the line's own buffer, read in place from the fetched row.
  auto t = [&](QByteArray &destino) { q.fieldText(i++, destino); };
  t(l.uid);
  t(l.cmp);
  t(l.cnsmed);
  t(l.cbo);
  t(l.dtaten);
  t(l.flh);
  t(l.seq);
  t(l.pa);
  t(l.cnspac);
  t(l.sexo);
  t(l.ibge);
  t(l.cid);
  t(l.idade);
  // PRD_QT_P, the fourteenth column, is read as a value rather than a text, so that null can be
  // told apart from the converted number.
  const fb::Value qt = q.field(i++);
  l.qtPNula = qt.isNull();
  l.qtP = QuantidadeTexto(qt);
  t(l.caten);
  t(l.naut);
  t(l.nmpac);
  t(l.dtnasc);
  t(l.raca);
  t(l.etnia);
  t(l.nac);
  t(l.servico);
  t(l.classificacao);
  t(l.eqpSeq);
  t(l.eqpArea);
  t(l.cnpj);
  t(l.cep);
  t(l.lograd);
  t(l.endereco);
  t(l.complemento);
  t(l.num);
  t(l.bairro);
  t(l.ddtel);
  t(l.tel);
  t(l.email);
  t(l.ine);
  t(l.org);
}

// True when the query gives at least one row. QryAux is closed before use, so a query left open by
// an earlier call does not matter.
bool Existe(TRUX_Data_Module &dm, const QByteArray &sql) {
  Query &q = dm.QryAux;
  q.close();
  q.setSql(sql);
  q.open();
  const bool existe = !q.eof();
  q.close();
  return existe;
}

QString Caminho(const QString &pasta, const QByteArray &nome) { return QDir(pasta).filePath(texto::paraQString(nome)); }

// Once the files are delivered their lines go: a stop no longer cuts the deletion short,
// and the window keeps painting while it runs.
void ExcluiProducao(TRUX_Data_Module &dm, const TestaParada &eventos) {
  ChamadaAteOFim(dm.attachment(), eventos, "DELETE FROM S_PRD", [&dm] { dm.exec("DELETE FROM S_PRD ", {}); });
}

}  // namespace

// Only the first row of S_CTR is read. An empty table leaves r.ctr default and sets the
// competence-and-manager message. A blank name, acronym, CGC, type or NMSS after trimming sets the
// manager message, and CTR_MVM is not checked.
ControleExportacao LeControle(TRUX_Data_Module &dm) {
  ControleExportacao r;
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.setSql("SELECT * FROM S_CTR ");
  q.open();
  if (q.eof()) {
    r.erro = u("Informe a Competencia e o Gestor, antes de Exportação");
  } else {
    r.ctr = {q.text("CTR_MVM"), q.text("CTR_NOME"), q.text("CTR_SIGL"),
             q.text("CTR_CGC"), q.text("CTR_NMSS"), q.text("CTR_TIPO")};
    for (const QByteArray *v : {&r.ctr.nome, &r.ctr.sigl, &r.ctr.cgc, &r.ctr.tipo, &r.ctr.nmss})
      if (texto::Trim(*v).isEmpty()) r.erro = u("Informe o Gestor, antes de Exportação");
  }
  q.close();
  return r;
}

// Falls back to the program folder itself when the EXPORTA subfolder neither exists nor can be
// created.
QString PastaExporta() {
  const QString programa = PastaPrograma();
  const QString pasta = QDir(programa).filePath(QStringLiteral("EXPORTA"));
  if (QDir(pasta).exists() || QDir().mkpath(pasta)) return pasta;
  return programa;
}

// The split export needs at least one line in each of the two groups; the first empty group
// answers false at once.
bool DoisArquivosDisponiveis(TRUX_Data_Module &dm) {
  for (const char *grupo : {kGrupoPab, kGrupoMac})
    if (!Existe(dm, "SELECT FIRST 1 1 FROM S_PRD P WHERE " + ExisteGrupo(grupo))) return false;
  return true;
}

// One file takes PRD_FLPA '0' or '2', while each split file takes only '0' within its group. All
// selections need PRD_FLQT '0' or '4' and the remaining flags '0'. The ORDER BY is the order of
// the records in the file.
QByteArray SqlSelecao(Selecao selecao) {
  QByteArray sql = QByteArray("SELECT ") + kColunas + " FROM S_PRD P WHERE ";
  if (selecao == Selecao::UmArquivo) {
    sql += "P.PRD_FLPA IN ('0', '2')";
  } else {
    sql += "P.PRD_FLPA = '0' AND " + ExisteGrupo(selecao == Selecao::Pab ? kGrupoPab : kGrupoMac);
  }
  sql +=
      " AND P.PRD_FLQT IN ('0', '4') AND P.PRD_FLER = '0' AND P.PRD_FLCBO = '0' AND P.PRD_FLCID = '0'"
      " AND P.PRD_FLMUN = '0' AND P.PRD_FLCA = '0'"
      " ORDER BY P.PRD_ORG, P.PRD_UID, P.PRD_CMP, P.PRD_FLH, P.PRD_CNSMED, P.PRD_CBO, P.PRD_SEQ";
  return sql;
}

ResultadoRemessa EscreveRemessa(TRUX_Data_Module &dm, Selecao selecao, ArquivoSaida &arq, const remessa::Controle &ctr,
                                const QByteArray &competenciaAtual, const AndamentoGravacao &andamento) {
  const bool dois = selecao != Selecao::UmArquivo;
  const remessa::Layout layout = remessa::LayoutPara(competenciaAtual, dois);

  // One read of the selection: the counts and the records come from the same rows.
  remessa::Totais totais;
  // corpo holds every record back to back, and fins holds the offset where each one ends, so
  // blocks can be cut without parsing the records again.
  QByteArray corpo;
  std::vector<qsizetype> fins;  // where each record ends in `corpo`
  {
    Query &q = dm.RUX_IBQuery;
    q.close();
    q.setSql(SqlSelecao(selecao));
    q.open();
    remessa::LinhaRemessa l;
    for (; !q.eof(); q.next()) {
      // The stop is tested once per fetched row, so a long selection can be cut short while it is
      // still being read.
      VerificaParada(andamento.parar);
      LeLinha(q, l);
      totais.adiciona(l);
      remessa::AcrescentaRegistro(corpo, l, layout, dois);
      corpo += remessa::kFimRegistro;
      fins.push_back(corpo.size());
    }
    q.close();
  }

  // The totals are final only after the read, and the header written before the records needs
  // them.
  ResultadoRemessa r{totais.linhas(), totais.folhas(), totais.controle()};
  if (andamento.defineMaximo) andamento.defineMaximo(r.linhas);
  const QByteArray cabecalho = remessa::RegistroCabecalho(ctr, r.linhas, r.folhas, r.controle,
                                                          layout != remessa::Layout::Antigo, kVersaoPrograma) +
                               remessa::kFimRegistro;
  arq.escreve(cabecalho.constData(), cabecalho.size());
  // Example: 2500 lines give writes ending at records 1000, 2000 and 2500, and the gauge moves to
  // the same positions. For the last block, ultimo = min(2500, 3000) - 1 = 2499. An empty
  // selection writes the header alone.
  constexpr std::size_t kBloco = 1000;  // lines per write and per step of the gauge
  qsizetype inicio = 0;
  for (std::size_t i = 0; i < fins.size(); i += kBloco) {
    const std::size_t ultimo = std::min(fins.size(), i + kBloco) - 1;
    arq.escreve(corpo.constData() + inicio, fins[ultimo] - inicio);
    inicio = fins[ultimo];
    if (andamento.definePosicao) andamento.definePosicao(static_cast<int>(ultimo + 1));
    VerificaParada(andamento.parar);
  }
  arq.completa();
  return r;
}

ResultadoRemessa GravaRemessa(TRUX_Data_Module &dm, Selecao selecao, const QString &caminho,
                              const remessa::Controle &ctr, const QByteArray &competenciaAtual,
                              const AndamentoGravacao &andamento) {
  // publica runs only when EscreveRemessa returns normally; a stop or an error leaves the path
  // unpublished.
  ArquivoSaida arq(caminho);
  const ResultadoRemessa r = EscreveRemessa(dm, selecao, arq, ctr, competenciaAtual, andamento);
  arq.publica();
  return r;
}

namespace {

// Writes the control report of a remittance file; returns the report's path.
QString GravaRelatorio(const EstadoTrabalho &estado, Selecao selecao, const PedidoExportacao &pedido,
                       const remessa::Controle &ctr, const QByteArray &nomeDigitado, const QByteArray &mes,
                       const ResultadoRemessa &r) {
  relexp::DadosRelatorio d;
  d.tipo = selecao == Selecao::UmArquivo ? relexp::TipoRelatorio::UmArquivo
           : selecao == Selecao::Pab     ? relexp::TipoRelatorio::Pab
                                         : relexp::TipoRelatorio::MacFaec;
  d.versaoPrograma = kVersaoPrograma;
  d.competenciaExtenso = estado.CompetenciaExtenso;
  d.versaoKit = pedido.versaoKitRotulo;
  d.ctr = ctr;
  d.hoje = QDate::currentDate();
  d.nomeSeis = remessa::NomeSeis(nomeDigitado);
  d.mes = mes;
  // The record count includes the header as well as the lines.
  d.registros = r.linhas + 1;
  d.folhas = r.folhas;
  d.controle = r.controle;
  const QString relatorio = Caminho(pedido.pasta, relexp::NomeArquivoRelatorio(d));
  relexp::GravaRelatorio(relatorio, d);
  return relatorio;
}

}  // namespace

bool Exporta(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoExportacao &pedido, TelaExportacao &tela) {
  // Checks run in order: the production exists, at least one name is given, every name is valid,
  // and the split names are complete and distinct.
  if (!Existe(dm, "SELECT FIRST 1 1 FROM S_PRD ")) {
    MostraErro(u("NÃO FOI ENCONTRADA PRODUÇÃO!\r\rdigite uma produção ou retorne o BACKUP!"));
    return false;
  }
  const QByteArray um = texto::Trim(pedido.nomeUm);
  const QByteArray pab = texto::Trim(pedido.nomePab);
  const QByteArray outros = texto::Trim(pedido.nomeOutros);
  const QString complemente = u("Complemente o(s) nome(s) do(s) arquivo(s)!");
  if (um.isEmpty() && pab.isEmpty() && outros.isEmpty()) {
    MostraInformacao(complemente);
    return false;
  }
  for (const QByteArray *nome : {&um, &pab, &outros}) {
    if (!remessa::NomeValido(*nome)) {
      MostraInformacao(u("O nome do arquivo aceita apenas letras, algarismos, \"_\" e \"-\"."));
      return false;
    }
  }
  // A blank single-file name chooses the split export. When a single-file name is given, the other
  // two names are ignored, apart from the validity check above.
  const bool dois = um.isEmpty();
  if (dois) {
    if (pab.isEmpty() || outros.isEmpty()) {
      MostraInformacao(complemente);
      return false;
    }
    // "ab" and "ab--" would build the same file.
    if (remessa::NomeSeis(pab).toUpper() == remessa::NomeSeis(outros).toUpper()) {
      MostraInformacao(u("Os arquivos separados devem possuir nomes diferentes!"));
      return false;
    }
  }

  const AndamentoGravacao andamento = tela.andamentoGravacao();
  const InicioDaExecucao inicio(dm, andamento.parar);
  Consistencia consistencia(dm, estado.CompetenciaAtual, estado.VersaoKit);
  // Errors and a stop are thrown from here, so in either case no file is written and no production
  // is deleted.
  consistencia.ExecutaExportacao(tela.andamentoConsistencia());
  MostraInformacao(u("Consistência Concluida!"));

  PedidoMensagem backup;
  backup.tipo = TipoMensagem::Informacao;
  backup.texto = u("Atenção: Deseja fazer o Backup? A exportação será efetuada após a rotina de backup!");
  backup.botoes = Botao::Sim | Botao::Cancelar;
  backup.padrao = Botao::Sim;
  // The backup is offered while S_PRD still holds the production, before any file is written.
  if (Mensagem(backup) == Botao::Sim) tela.fazBackup();

  const QByteArray mes = MesCompetencia(dm);
  const remessa::Controle ctr = LeControle(dm).ctr;
  if (!dois) {
    const ResultadoRemessa r =
        GravaRemessa(dm, Selecao::UmArquivo, Caminho(pedido.pasta, remessa::NomeArquivoRemessa(um, mes)), ctr,
                     estado.CompetenciaAtual, andamento);
    const QString relatorio = GravaRelatorio(estado, Selecao::UmArquivo, pedido, ctr, um, mes, r);
    // The production is deleted only after the file has been published and its report written.
    ExcluiProducao(dm, andamento.parar);
    tela.mostraRelatorio(relatorio);
    MostraInformacao(u("Exportação Concluida!\r\rArquivo RELEXP.PRN gerado!"));
    return true;
  }
  // Each Arquivo refers to its trimmed name and owns the output file built for it.
  struct Arquivo {
    Selecao selecao;
    const QByteArray &nome;
    const char *concluida;
    ArquivoSaida arq;
    ResultadoRemessa r{};
  };
  Arquivo arquivos[] = {{Selecao::Pab, pab, "Exportação PAB Concluida!",
                         ArquivoSaida(Caminho(pedido.pasta, remessa::NomeArquivoRemessa(pab, mes)))},
                        {Selecao::MacFaec, outros, "Exportação MAC/FAEC Concluida!",
                         ArquivoSaida(Caminho(pedido.pasta, remessa::NomeArquivoRemessa(outros, mes)))}};
  // Both files whole under their temporary names, then both published: a stop or a
  // failure while writing delivers neither.
  for (Arquivo &a : arquivos) a.r = EscreveRemessa(dm, a.selecao, a.arq, ctr, estado.CompetenciaAtual, andamento);
  for (Arquivo &a : arquivos) a.arq.publica();
  for (const Arquivo &a : arquivos) {
    const QString relatorio = GravaRelatorio(estado, a.selecao, pedido, ctr, a.nome, mes, a.r);
    tela.mostraRelatorio(relatorio);
    MostraInformacao(u(a.concluida) + "\r\rArquivo RE" + texto::paraQString(remessa::NomeSeis(a.nome)) +
                     ".PRN gerado!");
  }
  // This deletion follows both publications and both reports, after every file is delivered.
  ExcluiProducao(dm, andamento.parar);
  return true;
}

}  // namespace exporta
