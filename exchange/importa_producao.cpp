#include "exchange/importa_producao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/arquivo_saida.h"
#include "core/base/divisor_linhas.h"
#include "core/base/hora_de_eventos.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"
#include "core/db/chamada_longa.h"
#include "core/db/comando_em_lote.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/paciente_id.h"
#include "core/db/query.h"
#include "core/db/rowset.h"
#include "core/rules/regras_procedimento.h"
#include "exchange/leitor_remessa.h"

namespace importacao {
namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

using L = remessa::LinhaRemessa;

// The copy column set, in the order the staging insert binds them. `aparar`: a CHAR
// column of S_PRD_TEMP whose S_PRD column is VARCHAR, copied without the blanks CHAR
// adds, so that a short code comes back as it was written.
struct Coluna {
  const char *nome;
  QByteArray L::*campo;  // nullptr: bound by the import itself
  bool aparar;
};
const Coluna kColunas[] = {
    {"PRD_UID", &L::uid, true},
    {"PRD_CMP", &L::cmp, true},
    {"PRD_CNSMED", &L::cnsmed, false},
    {"PRD_CBO", &L::cbo, true},
    {"PRD_DTATEN", &L::dtaten, false},
    {"PRD_FLH", &L::flh, true},
    {"PRD_SEQ", &L::seq, true},
    {"PRD_PA", &L::pa, true},
    {"PRD_CNSPAC", &L::cnspac, false},
    {"PRD_SEXO", &L::sexo, true},
    {"PRD_IBGE", &L::ibge, false},
    {"PRD_CID", &L::cid, false},
    {"PRD_IDADE", &L::idade, false},
    {"PRD_QT_P", nullptr, false},
    {"PRD_CATEN", &L::caten, false},
    {"PRD_NAUT", &L::naut, false},
    {"PRD_ORG", &L::org, false},
    {"PRD_NMPAC", &L::nmpac, false},
    {"PRD_DTNASC", &L::dtnasc, false},
    {"PRD_RACA", &L::raca, false},
    {"PRD_MVM", nullptr, false},
    {"PRD_ETNIA", &L::etnia, false},
    {"PRD_NAC", &L::nac, false},
    {"PRD_SERVICO", &L::servico, true},
    {"PRD_CLASSIFICACAO", &L::classificacao, true},
    {"PRD_EQP_AREA", &L::eqpArea, false},
    {"PRD_EQP_SEQ", &L::eqpSeq, false},
    {"PRD_CNPJ", &L::cnpj, false},
    {"PRD_LOGRAD_PCNTE", &L::lograd, false},
    {"PRD_CEP_PCNTE", &L::cep, false},
    {"PRD_END_PCNTE", &L::endereco, false},
    {"PRD_COMPL_PCNTE", &L::complemento, false},
    {"PRD_NUM_PCNTE", &L::num, false},
    {"PRD_BAIRRO_PCNTE", &L::bairro, false},
    {"PRD_DDTEL_PCNTE", &L::ddtel, false},
    {"PRD_TEL_PCNTE", &L::tel, false},
    {"PRD_EMAIL_PCNTE", &L::email, false},
    {"PRD_INE", &L::ine, false},
};
const char *const kMarcas[] = {"LINHA_TXT", "LINHA_DUP", "LINHA_DUP_IN", "LINHA_DUP_EX"};

// The columns a line fills in `tabela`: the line's own and, in S_PRD_TEMP, its marks.
std::vector<QByteArray> ColunasDaLinha(bool comMarcas) {
  std::vector<QByteArray> n;
  for (const Coluna &c : kColunas) n.emplace_back(c.nome);
  if (comMarcas)
    for (const char *m : kMarcas) n.emplace_back(m);
  return n;
}

// The INSERT of one line into S_PRD_TEMP (with its marks) or straight into S_PRD.
QByteArray SqlInsere(const QByteArray &tabela) {
  QByteArray colunas, valores;
  for (const QByteArray &n : ColunasDaLinha(tabela == "S_PRD_TEMP")) {
    colunas += (colunas.isEmpty() ? "" : ", ") + n;
    valores += (valores.isEmpty() ? ":" : ", :") + n;
  }
  return "INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")";
}

std::vector<ComandoEmLote::Parametro> Parametros(const QByteArray &tabela) {
  std::vector<ComandoEmLote::Parametro> p;
  for (const QByteArray &n : ColunasDaLinha(tabela == "S_PRD_TEMP"))
    p.push_back({n, "TYPE OF COLUMN " + tabela + "." + n});
  return p;
}

// INSERT INTO S_PRD ... SELECT ... FROM S_PRD_TEMP of the clean lines (of one origin, or
// of both when `origem` is null).
QByteArray SqlCopia(const char *origem) {
  QByteArray colunas, valores;
  for (const Coluna &c : kColunas) {
    const QByteArray n(c.nome);
    colunas += (colunas.isEmpty() ? "" : ", ") + n;
    valores += (valores.isEmpty() ? "" : ", ") + (c.aparar ? "TRIM(TRAILING FROM " + n + ")" : n);
  }
  QByteArray sql = "INSERT INTO S_PRD (" + colunas + ") SELECT " + valores + " FROM S_PRD_TEMP WHERE LINHA_DUP = 'N'";
  if (origem) sql += " AND PRD_ORG = :ORG";
  return sql;
}

// The key columns of an origin's lines.
const char *const kChaveZok[] = {"PRD_UID", "PRD_CMP", "PRD_FLH", "PRD_SEQ"};
const char *const kChaveZki[] = {"PRD_UID", "PRD_CMP", "PRD_CNSMED", "PRD_CBO", "PRD_FLH", "PRD_SEQ"};

// A line's key in the file (its fields are trimmed and hold no control byte).
std::string Chave(const L &v, bool individualizada) {
  std::string k;
  k.reserve(64);
  auto junta = [&](const QByteArray &x) {
    k.append(x.constData(), static_cast<size_t>(x.size()));
    k.push_back('\x01');
  };
  junta(v.uid);
  junta(v.cmp);
  if (individualizada) {
    junta(v.cnsmed);
    junta(v.cbo);
  }
  junta(v.flh);
  junta(v.seq);
  return k;
}

void EscreveRelatorio(const QString &caminho, const leitura_remessa::ListaRecusa &recusa) {
  ArquivoSaida arq(caminho);
  arq.escreve(recusa.texto());
  arq.conclui();
}

// The file could not be opened or read: "Erro ao abrir o arquivo!".
class FalhaLeitura : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file changed between the reading that checked it and the one that stores it.
class ArquivoAlterado : public std::runtime_error {
 public:
  ArquivoAlterado() : std::runtime_error("O arquivo foi alterado durante a importação") {}
};

// The bytes of the longest record of any layout: what a line is read by.
qsizetype TamanhoMaximoRegistro() {
  int n = 0;
  for (const remessa::Layout l : {remessa::Layout::Antigo, remessa::Layout::Atual, remessa::Layout::AtualComIne})
    for (const bool individualizada : {false, true}) n = std::max(n, remessa::TamanhoRegistro(l, individualizada));
  return n;
}

// The lines of the file, read as a stream through the line splitter: of each line only
// its first `guardados` bytes are kept, and of the rest what the checks need (whether it
// held text or a control byte), so that memory never grows with the file or its lines.
// With `comResumo`, a digest of every byte the reading takes from the file is kept.
class LinhasArquivo {
 public:
  LinhasArquivo(const QString &caminho, qsizetype guardados, bool comResumo = false) {
    try {
      leitor_.emplace(caminho, guardados);
    } catch (const std::runtime_error &e) {
      throw FalhaLeitura(e.what());
    }
    if (comResumo) leitor_->defineResumo(&resumo_);
  }
  // The digest of the bytes read so far: once the reading reached the end, of the whole
  // file as this reading found it.
  QByteArray resumo() const { return resumo_.result(); }
  bool proxima() {
    try {
      return leitor_->proxima(linha);
    } catch (const std::runtime_error &e) {
      throw FalhaLeitura(e.what());
    }
  }
  leitura_remessa::AlemDaLinha alem() const { return {leitor_->textoAlem(), leitor_->controleAlem()}; }

  QByteArray linha;

 private:
  // BLAKE2b: a cryptographic digest several times as fast as SHA-256 on every byte read.
  QCryptographicHash resumo_{QCryptographicHash::Blake2b_256};
  std::optional<LeitorLinhas> leitor_;
};

// The first bytes of the file's first line, as LinhasArquivo keeps them: the header is
// checked before the file is read any further, so that a wrong file of any size is
// refused at once.
QByteArray InicioDoArquivo(const QString &caminho, qsizetype guardados) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) throw FalhaLeitura(f.errorString().toStdString());
  const QByteArray inicio = f.read(guardados);
  if (f.error() != QFileDevice::NoError) throw FalhaLeitura(f.errorString().toStdString());
  qsizetype fim = 0;
  while (fim < inicio.size() && inicio[fim] != '\n' && inicio[fim] != '\r') ++fim;
  return inicio.left(fim);
}

// A commit of the import runs to its end, the window's events let through meanwhile: its
// cancel would cost more than the rest of it (the engine writes its pages either way).
// A stop request is seen by the next step.
void Confirma(TRUX_Data_Module &dm, const TestaParada &eventos, const QByteArray &descricao) {
  ChamadaAteOFim(dm.attachment(), eventos, descricao, [&dm] { dm.commit(); });
}

void CopiaOrigem(TRUX_Data_Module &dm, const char *origem) {
  if (origem)
    dm.exec(SqlCopia(origem), {{"ORG", origem}});
  else
    dm.exec(SqlCopia(origem));
}

void ExcluiOrigem(TRUX_Data_Module &dm, const char *origem) {
  if (origem)
    dm.exec("DELETE FROM S_PRD_TEMP WHERE PRD_ORG = :ORG", {{"ORG", origem}});
  else
    dm.exec("DELETE FROM S_PRD_TEMP ");
}

// The clean staged lines of `origem` (of both origins when it is null) reach S_PRD and
// that origin's staged lines go in one commit: a kill leaves them either staged or
// copied, never both, so that the duplicates screen's "Gravar" can never copy a line a
// second time. A stop request cancels the statements while they run; the run's start
// then undoes the copy too.
void CopiaEExcluiOrigem(TRUX_Data_Module &dm, const char *origem, const TestaParada &parar) {
  ChamadaLonga(dm.attachment(), parar, QByteArray("copia das linhas") + (origem ? QByteArray(" ") + origem : ""), [&] {
    CopiaOrigem(dm, origem);
    ExcluiOrigem(dm, origem);
  });
  Confirma(dm, parar, "COMMIT da copia");
}

// Between the points the import names, at least every kIntervaloEventosMs: pending
// events through, and Cancelado on a stop request.
void AtendeParada(TelaImportacao &tela) {
  if (HoraDeVerEventos() && tela.processaEventos()) throw Cancelado();
}

// Before each step of the import starts: pending events through, and Cancelado on a stop
// request, so that a stop starts nothing new.
void ParaSePedido(TelaImportacao &tela) {
  if (tela.processaEventos()) throw Cancelado();
}

TestaParada TestaParadaDa(TelaImportacao &tela) {
  return [&tela] { return tela.processaEventos(); };
}

void ErroCadastro() {
  Mensagem(TipoMensagem::Erro, u("Erro ao gravar Paciente."), Botao::Ok | Botao::Cancelar, Botao::Ok);
}

// A quantity that is not 1-6 digits, as the staging insert reports it.
class QuantidadeInvalida : public std::runtime_error {
 public:
  QuantidadeInvalida(int linha, const QByteArray &valor)
      : std::runtime_error(("'" + texto::paraQString(valor) + u("' não é uma quantidade válida (linha ") +
                            QString::number(linha) + ")")
                               .toStdString()) {}
};

}  // namespace

QString CaminhoRelatorioErro(const PedidoImportacao &pedido) {
  return QDir(pedido.pastaRelatorio).filePath("Erro_" + pedido.nomeArquivo + ".txt");
}

namespace {

// The keys S_PRD holds for an origin, as Chave builds them: trailing blanks do not count
// (as "=" compares), a key with a NULL column matches nothing.
std::unordered_set<std::string> ChavesExistentes(TRUX_Data_Module &dm, bool individualizada, TelaImportacao &tela) {
  QByteArray sql = "SELECT ";
  const std::span<const char *const> chave =
      individualizada ? std::span<const char *const>(kChaveZki) : std::span<const char *const>(kChaveZok);
  for (size_t i = 0; i < chave.size(); ++i) sql += (i ? ", " : "") + QByteArray(chave[i]);
  sql += " FROM S_PRD WHERE PRD_ORG = :ORG";
  Query &q = dm.QryAux;
  q.close();
  q.setSql(sql);
  q.setParam("ORG", individualizada ? "ZKI" : "ZOK");
  std::unordered_set<std::string> chaves;
  ParaSePedido(tela);
  // The whole reading is one long call: finding the rows can take the engine long (the
  // versions a large deletion left behind are cleared as it reads).
  ChamadaLonga(dm.attachment(), TestaParadaDa(tela), "chaves de S_PRD", [&] {
    q.open();
    L l;
    for (; !q.eof(); q.next()) {
      bool nula = false;
      QByteArray *campos[6];
      size_t n = 0;
      campos[n++] = &l.uid;
      campos[n++] = &l.cmp;
      if (individualizada) {
        campos[n++] = &l.cnsmed;
        campos[n++] = &l.cbo;
      }
      campos[n++] = &l.flh;
      campos[n++] = &l.seq;
      for (size_t i = 0; i < n; ++i) {
        const fb::Value v = q.field(static_cast<int>(i));
        nula = nula || v.isNull();
        *campos[i] = texto::TrimRight(v.asText());
      }
      if (!nula) chaves.insert(Chave(l, individualizada));
    }
  });
  q.close();
  return chaves;
}

// Reading, straight from the file, line by line, in named passes: the header, checked
// before the file is read any further; a count of its lines for the gauge; a first pass
// that reads and checks every line and finds its duplicate marks (an earlier line of the
// file with the key; the key in S_PRD) without writing anything, where a refused file
// ends; and a second pass that reads the file again and writes: the lines of an origin
// without any duplicate go straight into S_PRD, which is where the copy of that origin
// would put them; the lines of an origin with duplicates go into S_PRD_TEMP with their
// marks, for the duplicates screen; so do the individualized lines when the registers
// are to be updated from them. One commit at the end: a failure, or a file whose bytes
// the second pass finds other than the first did (by their digests), leaves nothing
// behind.
class Carga {
 public:
  Carga(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoImportacao &pedido, TelaImportacao &tela)
      : gauge_{tela}, dm_(dm), estado_(estado), pedido_(pedido), tela_(tela), parar_(TestaParadaDa(tela)),
        inicio_(dm, parar_) {}

  bool executa() {
    if (!cabecalho()) return false;
    contaLinhas();
    if (!primeiraPassagem()) return false;
    ParaSePedido(tela_);
    if (!segundaPassagem()) return false;
    ParaSePedido(tela_);
    Confirma(dm_, parar_, "COMMIT da carga");
    return true;
  }

 private:
  // The header: false (its message shown) when the file is refused by it.
  bool cabecalho() {
    cabecalho_ = InicioDoArquivo(pedido_.arquivo, guardados_);
    cab_ = leitura_remessa::LeCabecalho(cabecalho_, estado_.CompetenciaAtual);
    if (!cab_.aceito) {
      MostraInformacao(cab_.mensagem);
      return false;
    }
    return true;
  }

  // The gauge's maximum: the file's line count.
  void contaLinhas() {
    qsizetype total = 1;
    LinhasArquivo contagem(pedido_.arquivo, 0);
    contagem.proxima();
    for (; contagem.proxima(); ++total) AtendeParada(tela_);
    tela_.mostraAndamento(static_cast<int>(std::min<qsizetype>(total, INT_MAX)));
  }

  // Both passes share the gauge: each line read moves it half a step.
  // Between those steps the events go through at least every kIntervaloEventosMs.
  void andamento(int lidas) {
    if ((lidas & 255) != 0) return AtendeParada(tela_);
    tela_.defineAndamento(lidas / 2);
    ParaSePedido(tela_);
  }

  // A database or conversion error: the reading ends here, as at the end of the file, and
  // the file is refused.
  bool falha(const std::exception &e) {
    inicio_.desfaz();
    MostraErro(u("Erro ao incluir dados na tabela: S_PRD_TEMP \r") + TextoDoErro(e));
    if (!recusa_.vazia()) mostraRecusa();
    return false;
  }

  void mostraRecusa() {
    EscreveRelatorio(CaminhoRelatorioErro(pedido_), recusa_);
    MostraErro(u("Não foi possivel importar o arquivo!\rrelatorio gerado no arquivo : erro_") + pedido_.nomeArquivo +
               ".txt !");
  }

  // A pass over the file's lines: a database or conversion error in it refuses the file
  // (falha); a stop and a failed reading of the file reach the caller.
  template <class Passagem>
  bool comoLeitura(Passagem &&passagem) {
    try {
      return passagem();
    } catch (const Cancelado &) {
      throw;
    } catch (const FalhaLeitura &) {
      throw;
    } catch (const std::exception &e) {
      return falha(e);
    }
  }

  bool linhaRecusada(const char *mensagem) {
    inicio_.desfaz();
    MostraErro(u(mensagem) + QString::number(numero_));
    return false;
  }

  // Checks every line and finds its marks, writing nothing. Once a line is refused the
  // file is, so the later lines are only checked. False when the file was refused (shown).
  bool primeiraPassagem() {
    using namespace leitura_remessa;
    primeira_.emplace(pedido_.arquivo, guardados_, true);
    primeira_->proxima();
    leitor_.emplace(cab_, estado_.CompetenciaAtual, [this](const QByteArray &pa, const QByteArray &cmp) {
      // Asked once per procedure and competence: both passes and every line of the same
      // procedure share the answer.
      std::pair<QByteArray, QByteArray> chave{pa, cmp};
      const auto it = seisMeses_.find(chave);
      if (it != seisMeses_.end()) return it->second;
      const bool exige = ExigeSeisMeses(dm_, pa, cmp);
      seisMeses_.emplace(std::move(chave), exige);
      return exige;
    });
    const bool lida = comoLeitura([&] {
      std::unordered_set<std::string> existentes[2] = {ChavesExistentes(dm_, false, tela_),
                                                       ChavesExistentes(dm_, true, tela_)};
      std::unordered_set<std::string> chaves[2];
      // The header read is the one checked above.
      if (primeira_->linha != cabecalho_) throw ArquivoAlterado();
      while (primeira_->proxima()) {
        ++numero_;
        leitor_->le(primeira_->linha, l_, primeira_->alem());
        switch (l_.situacao) {
          case Situacao::EmBranco: return linhaRecusada("Erro, Arquivo corrompido, possiu linha em branco\rLinha:");
          case Situacao::Corrompida:
            return linhaRecusada("Erro, Arquivo corrompido, possui caractere de controle\rLinha:");
          case Situacao::QuantidadeInvalida: throw QuantidadeInvalida(numero_, l_.valores.qtP);
          case Situacao::ForaDaJanela:
            if (recusa_.vazia()) {  // the file is refused: no mark is needed any more
              marcas_ = {};
              for (auto &c : chaves) c = {};
            }
            recusa_.adiciona(l_.bruta);
            break;
          case Situacao::Aceita: {
            if (!recusa_.vazia()) break;
            const int o = l_.individualizada ? 1 : 0;
            std::string k = Chave(l_.valores, l_.individualizada);
            char m = 'N';
            if (existentes[o].count(k)) m = 'E';
            if (!chaves[o].insert(std::move(k)).second) m = m == 'E' ? 'X' : 'S';  // X: both
            if (m != 'N') duplicados_[o] = true;
            marcas_.push_back(m);
            break;
          }
        }
        andamento(numero_);
      }
      return true;
    });
    if (!lida) return false;
    if (recusa_.vazia()) return true;
    inicio_.desfaz();
    mostraRecusa();
    return false;
  }

  // Writes every data line, each accepted by the first pass and again by this one.
  bool segundaPassagem() {
    using namespace leitura_remessa;
    const bool paraTemp[2] = {duplicados_[0], duplicados_[1] || pedido_.importarCadastros};
    return comoLeitura([&] {
      std::unique_ptr<ComandoEmLote> temp, producao;
      if (paraTemp[0] || paraTemp[1]) {
        temp = std::make_unique<ComandoEmLote>(dm_, SqlInsere("S_PRD_TEMP"), Parametros("S_PRD_TEMP"));
        temp->parar = parar_;
      }
      if (!paraTemp[0] || !paraTemp[1]) {
        producao = std::make_unique<ComandoEmLote>(dm_, SqlInsere("S_PRD"), Parametros("S_PRD"));
        producao->parar = parar_;
      }
      LinhasArquivo segunda(pedido_.arquivo, guardados_, true);
      segunda.proxima();
      std::vector<fb::Value> valores;
      valores.reserve(std::size(kColunas) + std::size(kMarcas));
      int n = 1;
      for (; segunda.proxima(); ++n) {
        if (n > numero_) throw ArquivoAlterado();
        leitor_->le(segunda.linha, l_, segunda.alem());
        if (l_.situacao != Situacao::Aceita) throw ArquivoAlterado();
        const int o = l_.individualizada ? 1 : 0;
        valores.clear();
        for (const Coluna &c : kColunas) {
          if (c.campo)
            valores.emplace_back(l_.valores.*c.campo);
          else if (std::strcmp(c.nome, "PRD_QT_P") == 0)
            valores.emplace_back(static_cast<double>(l_.quantidade));
          else
            valores.emplace_back(cab_.competencia);
        }
        if (paraTemp[o]) {
          const char m = marcas_[static_cast<size_t>(n - 1)];
          const bool interna = m == 'S' || m == 'X';
          const bool externa = m == 'E' || m == 'X';
          valores.emplace_back(n);
          valores.emplace_back(interna || externa ? "S" : "N");
          valores.emplace_back(interna ? "S" : "N");
          valores.emplace_back(externa ? "S" : "N");
          temp->adiciona(std::move(valores), n);
        } else {
          producao->adiciona(std::move(valores), n);
        }
        valores = {};
        valores.reserve(std::size(kColunas) + std::size(kMarcas));
        andamento(numero_ + n);
      }
      // Both readings went to the end of the file: the lines stored are the ones checked
      // only when the two took the same bytes.
      if (n - 1 != numero_ || segunda.resumo() != primeira_->resumo()) throw ArquivoAlterado();
      for (ComandoEmLote *c : {temp.get(), producao.get()}) {
        if (!c) continue;
        ParaSePedido(tela_);
        c->descarrega();
      }
      return true;
    });
  }

  struct Gauge {
    TelaImportacao &t;
    ~Gauge() { t.escondeAndamento(); }
  } gauge_;  // hidden last, after the undo
  TRUX_Data_Module &dm_;
  const EstadoTrabalho &estado_;
  const PedidoImportacao &pedido_;
  TelaImportacao &tela_;
  const TestaParada parar_;
  InicioDaExecucao inicio_;
  const qsizetype guardados_ = TamanhoMaximoRegistro();
  QByteArray cabecalho_;
  leitura_remessa::Cabecalho cab_;
  std::optional<LinhasArquivo> primeira_;  // its digest is compared with the second pass's
  std::optional<leitura_remessa::LeitorRemessa> leitor_;
  leitura_remessa::ListaRecusa recusa_;
  leitura_remessa::LinhaLida l_;
  // ExigeSeisMeses by procedure and competence.
  std::map<std::pair<QByteArray, QByteArray>, bool> seisMeses_;
  int numero_ = 0;                       // data lines read by the first pass
  std::vector<char> marcas_;             // by data line: 'N' first of its key, 'S' repeated, 'E' key in S_PRD
  bool duplicados_[2] = {false, false};  // consolidated, individualized
};

}  // namespace

bool CarregaRemessa(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoImportacao &pedido,
                    TelaImportacao &tela) {
  try {
    return Carga(dm, estado, pedido, tela).executa();
  } catch (const FalhaLeitura &) {
    MostraErro(u("Erro ao abrir o arquivo!"));
    return false;
  }
}

bool Importa(TRUX_Data_Module &dm, const EstadoTrabalho &estado, const PedidoImportacao &pedido, TelaImportacao &tela) {
  const TestaParada parar = TestaParadaDa(tela);
  const InicioDaExecucao inicio(dm, parar);
  ChamadaLonga(dm.attachment(), parar, "DELETE FROM S_PRD_TEMP", [&dm] { dm.exec("DELETE FROM S_PRD_TEMP "); });
  Confirma(dm, parar, "COMMIT de S_PRD_TEMP");
  ParaSePedido(tela);
  PedidoMensagem pergunta;
  pergunta.tipo = TipoMensagem::Confirmacao;
  pergunta.texto = u("Atenção, deseja realmente fazer importações dos dados!");
  pergunta.botoes = Botao::Ok | Botao::Cancelar;
  pergunta.padrao = Botao::Ok;
  if (Mensagem(pergunta) != Botao::Ok) return false;

  if (!CarregaRemessa(dm, estado, pedido, tela)) return false;

  // Each step starts only when no stop was asked for (the duplicates screen's own close
  // is none); a stop leaves what is not yet copied staged, for the duplicates screen's
  // "Gravar".
  bool copiou = false;
  ParaSePedido(tela);
  if (!HaDuplicados(dm, "ZOK", parar)) {
    ParaSePedido(tela);
    CopiaEExcluiOrigem(dm, "ZOK", parar);
    copiou = true;
  } else {
    tela.mostraDuplicados();
  }
  ParaSePedido(tela);
  if (!HaDuplicados(dm, "ZKI", parar)) {
    if (pedido.importarCadastros) {
      // The registers read the staged lines before they are copied: the copy commits with
      // the deletion of the staged lines, so a kill or a stop during the registers leaves
      // the lines staged and not yet in S_PRD.
      ParaSePedido(tela);
      ImportaProfissionaisRemessa(dm, tela);
      ParaSePedido(tela);
      ImportaPacientesRemessa(dm, tela);
    }
    ParaSePedido(tela);
    CopiaEExcluiOrigem(dm, "ZKI", parar);
    copiou = true;
  } else {
    tela.mostraDuplicados();
  }
  ParaSePedido(tela);
  if (copiou) MostraInformacao(u(kSucesso));
  return copiou;
}

void ImportaProfissionaisRemessa(TRUX_Data_Module &dm, TelaImportacao &tela) {
  // Each missing card once (a blank card names no professional), then each missing
  // (card, occupation, establishment) once.
  const char *const limpas =
      " FROM S_PRD_TEMP T WHERE T.PRD_ORG = 'ZKI' AND T.LINHA_DUP = 'N' AND TRIM(T.PRD_CNSMED) <> ''";
  const TestaParada parar = TestaParadaDa(tela);
  InicioDaExecucao inicio(dm, parar);
  try {
    ChamadaLonga(dm.attachment(), parar, "INSERT INTO CADMED", [&] {
      dm.exec(QByteArray("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME) SELECT DISTINCT T.PRD_CNSMED, ' '") + limpas +
              " AND NOT EXISTS (SELECT 1 FROM CADMED M WHERE M.CADMED_CNS = T.PRD_CNSMED)");
    });
    Confirma(dm, parar, "COMMIT de CADMED");
    ParaSePedido(tela);
    ChamadaLonga(dm.attachment(), parar, "INSERT INTO CADMED_CBO_CNES", [&] {
      dm.exec(QByteArray("INSERT INTO CADMED_CBO_CNES (MED_CNS, MED_CBO, MED_CNES) "
                         "SELECT DISTINCT T.PRD_CNSMED, T.PRD_CBO, T.PRD_UID") +
              limpas +
              " AND NOT EXISTS (SELECT 1 FROM CADMED_CBO_CNES C WHERE C.MED_CNS = T.PRD_CNSMED"
              " AND C.MED_CBO = T.PRD_CBO AND C.MED_CNES = T.PRD_UID)");
    });
    Confirma(dm, parar, "COMMIT de CADMED_CBO_CNES");
  } catch (const Cancelado &) {
    throw;
  } catch (const std::exception &) {
    inicio.desfaz();
    ErroCadastro();
  }
}

void ImportaPacientesRemessa(TRUX_Data_Module &dm, TelaImportacao &tela) {
  const char *const colunas[] = {
      "PRD_CNSPAC",    "PRD_NMPAC",        "PRD_DTNASC",       "PRD_SEXO",      "PRD_RACA",       "PRD_IBGE",
      "PRD_ETNIA",     "PRD_NAC",          "PRD_LOGRAD_PCNTE", "PRD_CEP_PCNTE", "PRD_END_PCNTE",  "PRD_COMPL_PCNTE",
      "PRD_NUM_PCNTE", "PRD_BAIRRO_PCNTE", "PRD_DDTEL_PCNTE",  "PRD_TEL_PCNTE", "PRD_EMAIL_PCNTE"};
  const char *const destino[] = {"CNS",    "NOME",          "DTNASC",      "SEXO",      "RACA",       "IBGE",
                                 "ETNIA",  "NACIONALIDADE", "CO_LOGRAD",   "CEPPCN",    "LOGPCN",     "CPLPCN",
                                 "NUMPCN", "BAIRRO_PCNTE",  "DDTEL_PCNTE", "TEL_PCNTE", "EMAIL_PCNTE"};
  QByteArray lista, ordem;
  for (const char *c : colunas) {
    lista += (lista.isEmpty() ? "T." : ", T.") + QByteArray(c);
    ordem += (ordem.isEmpty() ? "" : ", ") + QByteArray::number(lista.count(',') + 1);
  }
  QByteArray cols, vals;
  for (const char *d : destino) {
    cols += QByteArray(d) + ", ";
    vals += ":" + QByteArray(d) + ", ";
  }
  const QByteArray insert = "INSERT INTO CADCNS (" + cols + "ID_CADCNS) VALUES (" + vals + ":ID_CADCNS)";
  // The first eight columns are those in which two register rows count as the same
  // patient (card, name, birth date, sex, race, municipality, ethnicity, nationality).
  constexpr int kIdentidade = 8;
  const TestaParada parar = TestaParadaDa(tela);
  InicioDaExecucao inicio(dm, parar);
  try {
    // Two passes over the copied lines: the patients whose card the register lacks, then
    // those whose name it lacks (which registers the patients without a card). A patient
    // who comes with different addresses or phones on several lines is registered once,
    // with the first of them in column order.
    for (const char *falta : {"C.CNS = T.PRD_CNSPAC", "C.NOME = T.PRD_NMPAC"}) {
      ParaSePedido(tela);
      Query &q = dm.RUX_IBQuery;
      q.close();
      q.setSql("SELECT DISTINCT " + lista +
               " FROM S_PRD_TEMP T WHERE T.PRD_ORG = 'ZKI' AND T.LINHA_DUP = 'N'"
               " AND NOT EXISTS (SELECT 1 FROM CADCNS C WHERE " +
               falta + ") ORDER BY " + ordem);
      ChamadaLonga(dm.attachment(), parar, "SELECT DISTINCT dos pacientes", [&q] { q.open(); });
      std::vector<std::vector<fb::Value>> pacientes;
      std::vector<QByteArray> anterior;
      for (; !q.eof(); q.next()) {
        AtendeParada(tela);
        std::vector<QByteArray> identidade;
        for (int i = 0; i < kIdentidade; ++i) identidade.push_back(texto::TrimRight(q.field(i).asText()));
        if (!pacientes.empty() && identidade == anterior) continue;
        anterior = std::move(identidade);
        std::vector<fb::Value> p;
        for (int i = 0; i < static_cast<int>(std::size(colunas)); ++i) p.push_back(q.field(i));
        pacientes.push_back(std::move(p));
      }
      q.close();
      for (const auto &p : pacientes) {
        AtendeParada(tela);
        // GravaPacienteRemessa
        const int id = ProximoIdPaciente(dm);
        Query &ins = dm.consultaPreparada(insert);
        for (size_t i = 0; i < p.size(); ++i) ins.setParam(destino[i], p[i].isNull() ? fb::Value("") : p[i]);
        ins.setParam("ID_CADCNS", id);
        ins.execSql();
      }
    }
    ParaSePedido(tela);
    Confirma(dm, parar, "COMMIT dos pacientes");
  } catch (const Cancelado &) {
    throw;
  } catch (const std::exception &) {
    inicio.desfaz();
    ErroCadastro();
  }
}

QByteArray SqlDuplicados(const char *origem) {
  const bool zki = QByteArray(origem) == "ZKI";
  const QByteArray chave = zki ? "PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ, PRD_CNSMED, PRD_CBO"
                               : "PRD_ORG, PRD_UID, PRD_CMP, PRD_FLH, PRD_SEQ";
  return "SELECT " + chave + ", COUNT(*) AS TOTAL FROM S_PRD_TEMP WHERE PRD_ORG = :ORG AND LINHA_DUP = 'S' GROUP BY " +
         chave + " ORDER BY " + chave;
}

namespace {

// Whether S_PRD_TEMP holds a line that meets `condicao` (of `origem` too, when given).
bool HaLinhaTemp(TRUX_Data_Module &dm, const QByteArray &condicao, const char *origem = nullptr,
                 const TestaParada &parar = {}) {
  Query &q = dm.QryAux;
  q.close();
  q.setSql("SELECT FIRST 1 1 FROM S_PRD_TEMP WHERE " + condicao + (origem ? " AND PRD_ORG = :ORG" : ""));
  if (origem) q.setParam("ORG", origem);
  ChamadaLonga(dm.attachment(), parar, "SELECT FIRST 1 FROM S_PRD_TEMP", [&q] { q.open(); });
  const bool ha = !q.eof();
  q.close();
  return ha;
}

}  // namespace

bool HaLinhasPendentes(TRUX_Data_Module &dm, const TestaParada &parar) {
  return HaLinhaTemp(dm, "1 = 1", nullptr, parar);
}

bool HaLinhasLimpas(TRUX_Data_Module &dm, const TestaParada &parar) {
  return HaLinhaTemp(dm, "LINHA_DUP = 'N'", nullptr, parar);
}

bool HaDuplicados(TRUX_Data_Module &dm, const char *origem, const TestaParada &parar) {
  return HaLinhaTemp(dm, "LINHA_DUP = 'S'", origem, parar);
}

RowSet LeDuplicados(TRUX_Data_Module &dm, Query &q, const char *origem, const TestaParada &parar) {
  q.close();
  q.setSql(SqlDuplicados(origem));
  q.setParam("ORG", origem);
  try {
    // Finding the rows can take the engine long: the versions a large deletion left
    // behind are cleared as it reads.
    RowSet linhas = ChamadaLongaComValor(dm.attachment(), parar, "duplicados " + QByteArray(origem), [&q] {
      q.open();
      return q.fetchAll();
    });
    q.close();
    return linhas;
  } catch (...) {
    q.close();
    throw;
  }
}

void GravaLinhasLimpas(TRUX_Data_Module &dm, const TestaParada &parar) {
  const InicioDaExecucao inicio(dm, parar);
  CopiaEExcluiOrigem(dm, nullptr, parar);
}

}  // namespace importacao
