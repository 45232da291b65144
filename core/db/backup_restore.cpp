#include "core/db/backup_restore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include <firebird/Interface.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>
#include <utility>

#include "core/base/arquivo_saida.h"
#include "core/base/configuracao.h"
#include "core/base/mensagem.h"
#include "core/db/data_module.h"
#include "core/base/pasta_programa.h"

namespace {

// Service parameter blocks: a tag byte, then a 2-byte length and the bytes of a
// string, or 4 bytes of a number, little-endian.
void poeTexto(QByteArray &spb, unsigned char tag, const QByteArray &v) {
  if (v.size() > 0xFFFF) throw std::runtime_error("Caminho longo demais para o serviço do banco de dados");
  const auto n = static_cast<unsigned>(v.size());
  spb.append(static_cast<char>(tag));
  spb.append(static_cast<char>(n & 0xFF));
  spb.append(static_cast<char>((n >> 8) & 0xFF));
  spb.append(v);
}

void poeNumero(QByteArray &spb, unsigned char tag, unsigned v) {
  spb.append(static_cast<char>(tag));
  for (int k = 0; k < 4; ++k) spb.append(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// A verbose backup or restore request between a database and a backup file.
QByteArray pedido(unsigned char acao, const QByteArray &banco, const QByteArray &arquivo) {
  QByteArray spb;
  spb.append(static_cast<char>(acao));
  poeTexto(spb, isc_spb_dbname, banco);
  poeTexto(spb, isc_spb_bkp_file, arquivo);
  spb.append(static_cast<char>(isc_spb_verbose));
  return spb;
}

unsigned doisBytes(const QByteArray &a, qsizetype at) {
  if (at + 1 >= a.size()) throw std::runtime_error("Resposta inválida do serviço do banco de dados");
  return static_cast<unsigned>(static_cast<unsigned char>(a[at])) |
         (static_cast<unsigned>(static_cast<unsigned char>(a[at + 1])) << 8);
}

// Hands the service's text to `saida` line by line (one answer may hold several lines).
void entregaLinhas(const QByteArray &texto, const SaidaServico &saida) {
  if (!saida) return;
  for (const QByteArray &linha : texto.split('\n')) {
    QByteArray l = linha;
    while (!l.isEmpty() && (l.endsWith('\r') || l.endsWith(' ') || l.endsWith('\t'))) l.chop(1);
    if (!l.isEmpty()) saida(QString::fromLocal8Bit(l));
  }
}

// Removes the scratch database of the route. On this machine only what a cut restore of
// this folder leaves, a regular file with no other name, is dropped through an
// attachment (or removed when it does not open as a database). Anything else under the
// name, a symbolic link or a second name of another file, is removed as a name and never
// opened: the file it reaches stays whole. A folder is left for the restore to fail on.
// On a server elsewhere the database is dropped when it opens.
void removeRascunho(const RotaServico &rota, const QByteArray &caminho) {
  if (rota.local()) {
    struct stat st {};
    if (::lstat(caminho.constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) return;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
      ::unlink(caminho.constData());
      return;
    }
  }
  try {
    fb::Attachment att =
        fb::Attachment::attach(rota.nome(caminho), configuracao::UsuarioBanco(), configuracao::SenhaBanco());
    att.dropDatabase();
  } catch (const fb::Error &) {
    // Not openable (a partly restored database stays shut down): the file itself goes.
    if (rota.local()) ::unlink(caminho.constData());
  }
}

// While the embedded engine restores, its standard input reads from /dev/null: a
// truncated backup makes the engine ask for "the next volume" on stdin, which would
// otherwise freeze the program when it was started from a terminal. Reading at end
// of file makes the restore fail at once, as it does through the server.
class EntradaNula {
 public:
  EntradaNula() {
    salva_ = ::dup(STDIN_FILENO);
    const int nulo = ::open("/dev/null", O_RDONLY);
    if (nulo >= 0) {
      ::dup2(nulo, STDIN_FILENO);
      ::close(nulo);
    }
  }
  ~EntradaNula() {
    if (salva_ >= 0) {
      ::dup2(salva_, STDIN_FILENO);
      ::close(salva_);
    }
  }
  EntradaNula(const EntradaNula &) = delete;
  EntradaNula &operator=(const EntradaNula &) = delete;

 private:
  int salva_ = -1;
};

// Today's kept copy of the database file: a second name of the same file (a hard link,
// which never replaces a file), or a copy where the file system or the file's owner
// refuses the link; the copy keeps the file's permissions.
void mantemCopia(const QByteArray &banco, const QString &copia) {
  const QByteArray nome = QFile::encodeName(copia);
  // The tests' hook stands for a file system that refuses the link.
  if (!ArquivoSaida::FalhaDeTeste || ArquivoSaida::FalhaDeTeste("link") == 0) {
    if (::link(banco.constData(), nome.constData()) == 0) return;
    if (errno == EEXIST) throw std::runtime_error("A cópia do banco de dados de hoje já existe");
  }
  ArquivoSaida::Copia(QFile::decodeName(banco), copia);
  QFile::setPermissions(copia, QFile::permissions(QFile::decodeName(banco)));
}

// On this machine the engine creates the scratch database as a new file, which it never
// does through a link (the name was cleared by removeRascunho); a server elsewhere
// replaces whatever its disk holds under the name, out of our reach.
ServicoBanco::Destino destinoDoRascunho(const RotaServico &rota) {
  return rota.local() ? ServicoBanco::Destino::Novo : ServicoBanco::Destino::Substitui;
}

}  // namespace

RotaServico RotaDoBanco(const QByteArray &databaseName) {
  RotaServico r;
  const QString nome = QFile::decodeName(databaseName);
  if (RotaServidor(nome)) {
    const qsizetype colon = databaseName.indexOf(':');
    r.prefixo = databaseName.left(colon + 1);
    r.caminho = databaseName.mid(colon + 1);
    r.gerenciador = r.prefixo + "service_mgr";
  } else {
    r.caminho = databaseName;
    r.gerenciador = "service_mgr";
  }
  return r;
}

// ---------------------------------------------------------------------------- ServicoBanco

ServicoBanco::ServicoBanco(RotaServico rota)
    : rota_(std::move(rota)),
      svc_(fb::Service::attach(rota_.gerenciador, configuracao::UsuarioBanco(), configuracao::SenhaBanco())) {}

namespace {

// An attachment of its own to the database a backup reads, made just before the service
// starts: the service's attachment comes after it, and on a stop it is cut off through the
// monitoring tables (the engine ends the backup at once and removes its file). Only an
// attachment made since then by the engine itself counts: a workstation's names its
// program and process.
class CorteDoBackup {
 public:
  CorteDoBackup(const RotaServico &rota, const QByteArray &banco)
      : att_(fb::Attachment::attach(rota.nome(banco), configuracao::UsuarioBanco(), configuracao::SenhaBanco())) {}
  void corta() {
    fb::Transaction tra = fb::Transaction::start(att_);
    fb::Statement st =
        fb::Statement::prepare(att_, tra,
                               "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID > CURRENT_CONNECTION "
                               "AND MON$SYSTEM_FLAG = 0 AND MON$REMOTE_PROCESS IS NULL AND MON$REMOTE_PID IS NULL");
    st.execute(tra);
    st.free();
    tra.commit();
  }

 private:
  fb::Attachment att_;
};

}  // namespace

void ServicoBanco::Backup(const QByteArray &banco, const QByteArray &arquivo, const SaidaServico &saida,
                          const TestaParada &parar) {
  // A server on another machine writes the file on its own disk, out of our reach.
  const bool local = rota_.local();
  const QString final = QFile::decodeName(arquivo);
  if (local) ArquivoSaida::RemoveSobras(final);
  const QString temporario = local ? ArquivoSaida::NomeTemporario(final) : final;
  QByteArray spb = pedido(isc_action_svc_backup, banco, QFile::encodeName(temporario));
  poeNumero(spb, isc_spb_options, isc_spb_bkp_ignore_limbo | isc_spb_bkp_non_transportable);
  std::optional<CorteDoBackup> corte;
  if (parar) corte.emplace(rota_, banco);
  const auto interrompe = [&] {
    if (corte) corte->corta();
  };
  if (!local) {
    if (executa(spb, saida, parar, nullptr, interrompe)) throw Cancelado();
    return;
  }
  try {
    // The embedded engine writes into a file created readable by the operator only;
    // the local server creates its own, owned by the server's user.
    if (rota_.prefixo.isEmpty()) {
      const int fd = ::open(QFile::encodeName(temporario).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) throw std::runtime_error(("Não foi possível criar o arquivo " + final).toStdString());
      ::close(fd);
    }
    if (executa(spb, saida, parar, nullptr, interrompe)) throw Cancelado();
    ArquivoSaida::Publica(temporario, final, ArquivoSaida::Acesso::SoOperador);
  } catch (...) {
    QFile::remove(temporario);
    throw;
  }
}

void ServicoBanco::Restore(const QByteArray &arquivo, const QByteArray &banco, const SaidaServico &saida,
                           Destino destino, const TestaParada &parar) {
  // On this machine the program reads the backup file and hands it to the service: the
  // service then needs no right to the operator's file, and a stop ends the file there.
  const bool entregue = rota_.local();
  QByteArray spb = pedido(isc_action_svc_restore, banco, entregue ? QByteArray("stdin") : arquivo);
  poeNumero(spb, isc_spb_options,
            (destino == Destino::Substitui ? isc_spb_res_replace : isc_spb_res_create) | isc_spb_res_use_all_space);
  poeNumero(spb, isc_spb_res_buffers, 3000);
  poeNumero(spb, isc_spb_res_page_size, 4096);
  QFile entrada(QFile::decodeName(arquivo));
  if (entregue && !entrada.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        ("Não foi possível ler o arquivo " + entrada.fileName() + ": " + entrada.errorString()).toStdString());
  bool parado = false;
  {
    std::optional<EntradaNula> nula;
    if (rota_.prefixo.isEmpty()) nula.emplace();
    parado = executa(spb, saida, entregue ? parar : TestaParada{}, entregue ? &entrada : nullptr, {});
  }
  if (parado) throw Cancelado();
  conferePronto(banco);
}

namespace {

// The answer's bytes from `at` as a number of 4 bytes, little-endian.
unsigned quatroBytes(const QByteArray &a, qsizetype at) {
  if (at + 3 >= a.size()) throw std::runtime_error("Resposta inválida do serviço do banco de dados");
  return doisBytes(a, at) | (doisBytes(a, at + 2) << 16);
}

}  // namespace

bool ServicoBanco::executa(const QByteArray &spb, const SaidaServico &saida, const TestaParada &parar, QFile *entrada,
                           const std::function<void()> &interrompe) {
  if (!svc_.isOpen()) throw std::runtime_error("Serviço do banco de dados não está ativo");
  svc_.start(spb);
  QByteArray itens;
  if (entrada) itens.append(static_cast<char>(isc_info_svc_stdin));
  itens.append(static_cast<char>(isc_info_svc_line));
  bool parado = false;
  unsigned pedidoEntrada = 0;  // bytes of the backup file the service asked for
  try {
    bool entregou = false;  // output lines went to `saida`, which may have let a stop request through
    for (;;) {
      if (!parado && parar && (entregou || HoraDeVerEventos()) && parar()) {
        parado = true;
        if (interrompe) interrompe();
      }
      // What the service asked of its input goes with the next question: the file's next
      // bytes, or none (its end) after a stop or at the end of the file.
      QByteArray dados;
      const bool entrega = pedidoEntrada > 0;
      if (entrega) {
        if (!parado) {
          dados = entrada->read(std::min<qint64>(pedidoEntrada, fb::Service::kMaximoEntrada));
          if (entrada->error() != QFileDevice::NoError)
            throw std::runtime_error(
                ("Não foi possível ler o arquivo " + entrada->fileName() + ": " + entrada->errorString())
                    .toStdString());
        }
        pedidoEntrada = 0;
      }
      // The service's error status comes back through this query and is raised by it.
      const QByteArray a = svc_.query(itens, 1, entrega ? &dados : nullptr);
      bool esperando = false;
      bool recebeu = false;
      qsizetype i = 0;
      while (i < a.size()) {
        const auto tag = static_cast<unsigned char>(a[i++]);
        if (tag == isc_info_svc_line) {
          const unsigned n = doisBytes(a, i);
          i += 2;
          if (n > 0) {
            entregaLinhas(a.mid(i, n), saida);
            recebeu = true;
          }
          i += n;
        } else if (tag == isc_info_svc_stdin) {
          pedidoEntrada = quatroBytes(a, i);
          i += 4;
        } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
          esperando = true;
        } else if (tag == isc_info_end || tag == isc_info_truncated) {
          break;
        } else {
          throw std::runtime_error("Resposta inválida do serviço do banco de dados");
        }
      }
      entregou = recebeu && saida;
      // An empty line that is not a time-out, with nothing asked of the input, is the end
      // of the output.
      if (!recebeu && !esperando && pedidoEntrada == 0) {
        esperaFim();
        return parado;
      }
    }
  } catch (const fb::Error &) {
    esperaFim();
    // The service ended on the stop's cut: the stop is what the caller reports.
    if (parado) return true;
    throw;
  }
}

void ServicoBanco::esperaFim() {
  // The end of the output, or its error, can come while the service still lets its
  // database go: until then a restored database reads as shut down by an administrator,
  // and a scratch one cannot be dropped. The service says when it no longer runs.
  const QByteArray item(1, static_cast<char>(isc_info_svc_running));
  for (int vez = 0; vez < 1000; ++vez) {
    QByteArray a;
    try {
      a = svc_.query(item, 0);
    } catch (const fb::Error &) {
      return;  // the service manager no longer answers for it: it has ended
    }
    if (a.size() < 5 || static_cast<unsigned char>(a[0]) != isc_info_svc_running || quatroBytes(a, 1) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ServicoBanco::conferePronto(const QByteArray &banco) {
  fb::Attachment att =
      fb::Attachment::attach(rota_.nome(banco), configuracao::UsuarioBanco(), configuracao::SenhaBanco());
  const qint64 modo = ModoDesligamento(att);
  att.detach();
  if (modo != 0)
    throw std::runtime_error("A restauração não terminou: o arquivo de backup está danificado ou incompleto.");
}

void ServicoBanco::Desativa() { svc_.detach(); }

// ---------------------------------------------------------------------------- operations

bool ProducaoVazia(TRUX_Data_Module &dm) {
  Query &q = dm.RUX_IBQuery;
  q.close();
  q.clearSql();
  q.addSql("SELECT PRD_UID FROM S_PRD ");
  q.addSql("GROUP BY PRD_UID");
  q.open();
  const bool vazia = q.isEmpty();
  q.close();
  return vazia;
}

int OutrasConexoes(TRUX_Data_Module &dm) {
  if (!dm.connected()) return 0;
  fb::TransactionOptions leitura;
  leitura.write = false;
  // A transaction of its own: the monitoring tables keep one picture per transaction.
  fb::Transaction tra = fb::Transaction::start(dm.attachment(), leitura);
  fb::Statement st = fb::Statement::prepare(dm.attachment(), tra,
                                            "SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                            "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
  fb::ResultSet rs = st.open(tra);
  const qint64 n = rs.fetch() ? rs.value(0).asIntegerOr(0) : 0;
  rs.close();
  st.free();
  tra.commit();
  return static_cast<int>(n);
}

void RestauraBanco(TRUX_Data_Module &dm, ServicoBanco &servico, const QString &arquivo, const SaidaServico &saida,
                   const TestaParada &parar) {
  const RotaServico rota = RotaDoBanco(dm.databaseName());
  const QByteArray banco = rota.caminho;
  const QByteArray rascunho = banco + ".tmp";
  const QByteArray backup = QFile::encodeName(arquivo);
  try {
    if (!dm.DesconectaBanco()) throw std::runtime_error(dm.ultimoErro().toStdString());
    // A scratch database left by an interrupted run goes first.
    removeRascunho(rota, rascunho);
    try {
      servico.Restore(backup, rascunho, saida, destinoDoRascunho(rota), parar);
    } catch (...) {
      removeRascunho(rota, rascunho);
      throw;
    }
    if (rota.local()) {
      // The restored and checked copy takes the database's place in one rename: at
      // every moment the name holds the old database or the new one, whole.
      try {
        ArquivoSaida::Publica(QFile::decodeName(rascunho), QFile::decodeName(banco));
      } catch (...) {
        removeRascunho(rota, rascunho);
        throw;
      }
    } else {
      // Only the server can write its files: the backup, now known good, is restored
      // over the database. A run cut short leaves it shut down, which the next
      // connection reports (TRUX_Data_Module::ConectaBanco).
      removeRascunho(rota, rascunho);
      servico.Restore(backup, banco, saida);
    }
  } catch (...) {
    dm.ConectaBanco();
    throw;
  }
  dm.ConectaBanco();
}

bool BancoIntegro(const RotaServico &rota, const QByteArray &caminho) {
  try {
    fb::Attachment att =
        fb::Attachment::attach(rota.nome(caminho), configuracao::UsuarioBanco(), configuracao::SenhaBanco());
    const qint64 modo = ModoDesligamento(att);
    att.detach();
    return modo == 0;
  } catch (const fb::Error &) {
    return false;
  }
}

namespace {

// The newest file of `pasta` whose name matches `padrao` (a regular expression, any case).
QString maisRecente(const QString &pasta, const QString &padrao) {
  const QRegularExpression re(QStringLiteral("^") + padrao + QStringLiteral("$"),
                              QRegularExpression::CaseInsensitiveOption);
  QFileInfo melhor;
  for (const QFileInfo &fi : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (!re.match(fi.fileName()).hasMatch()) continue;
    if (!melhor.exists() || fi.lastModified() > melhor.lastModified()) melhor = fi;
  }
  return melhor.exists() ? melhor.absoluteFilePath() : QString();
}

// Kept copies of maintenance runs beside the database at `caminho`, newest first.
QString copiaMantida(const QString &caminho) {
  const QFileInfo fi(caminho);
  const QString base = fi.fileName().left(fi.fileName().size() - 4);
  return maisRecente(fi.absolutePath(), QRegularExpression::escape(base) + QStringLiteral("[0-9]{8}\\.GDB"));
}

}  // namespace

bool BancoDeixadoDeLado(const QByteArray &databaseName) {
  const RotaServico rota = RotaDoBanco(databaseName);
  if (!rota.local()) return false;
  const QString banco = QFile::decodeName(rota.caminho);
  if (QFileInfo::exists(banco)) return false;
  return QFileInfo::exists(banco + ".tmp") || !copiaMantida(banco).isEmpty();
}

QString DescreveBancoIncompleto(const QByteArray &databaseName, DefeitoBanco defeito, const QString &detalhe) {
  const RotaServico rota = RotaDoBanco(databaseName);
  const QString banco = QFile::decodeName(databaseName);
  const QString copia = rota.local() ? copiaMantida(QFile::decodeName(rota.caminho)) : QString();
  const QString backup = maisRecente(PastaPrograma(), QStringLiteral("BCKZOK[0-9]{8}\\.bak"));
  QString texto = QString::fromUtf8("O banco de dados ") + banco;
  switch (defeito) {
    case DefeitoBanco::Interrompido:
      texto += QString::fromUtf8(" está incompleto: uma restauração ou manutenção do banco foi interrompida.");
      break;
    case DefeitoBanco::Desligado:
      texto += QString::fromUtf8(
          " está fora de uso: foi desligado por um administrador do banco (gfix -shut). Peça que seja religado "
          "(gfix -online).");
      break;
    case DefeitoBanco::Danificado:
      texto += QString::fromUtf8(" está danificado: há páginas do arquivo que o Firebird não consegue ler.");
      break;
  }
  QString alvo;
  if (!copia.isEmpty() && !backup.isEmpty())
    alvo = QString::fromUtf8("a cópia mantida ") + copia + QString::fromUtf8(" ou o backup ") + backup;
  else if (!copia.isEmpty())
    alvo = QString::fromUtf8("a cópia mantida ") + copia;
  else if (!backup.isEmpty())
    alvo = QString::fromUtf8("o backup ") + backup;
  else
    alvo = QString::fromUtf8("o último backup do banco de dados");
  texto += QString::fromUtf8("\rO sistema não pode trabalhar com ele. ") +
           (defeito == DefeitoBanco::Desligado ? QString::fromUtf8("Se ele não puder ser religado, restaure ")
                                               : QStringLiteral("Restaure ")) +
           alvo + QStringLiteral(".");
  if (!detalhe.isEmpty()) texto += QStringLiteral("\r") + detalhe;
  return texto;
}

ArquivosManutencao ArquivosDaManutencao(const QByteArray &caminho, const QDate &dia) {
  const QString d = dia.toString(QStringLiteral("ddMMyyyy"));
  const QString p = QFile::decodeName(caminho);
  return {PastaPrograma() + "/BCKZOK" + d + ".bak", p.left(p.size() - 4) + d + ".GDB"};
}

void PrintTo(const ResultadoDaManutencao &r, std::ostream *os) {
  static const char *const nomes[] = {"Concluida",   "JaRealizada",        "FalhaEtapa1",
                                      "FalhaEtapa2", "FalhaEtapa2Intacto", "Interrompida"};
  *os << nomes[static_cast<int>(r.resultado)];
  if (!r.motivo.isEmpty()) *os << " (" << r.motivo.toStdString() << ")";
}

namespace {

// One step of the maintenance: what it does, in the operator's words, for the message of
// a failure; the step's error is raised with that name before the engine's or the
// system's text.
class PassoDaManutencao : public std::runtime_error {
 public:
  PassoDaManutencao(const QString &passo, const QString &erro)
      : std::runtime_error((passo + QStringLiteral(": ") + erro).toStdString()) {}
};

template <class F>
void passo(const QString &nome, F &&f) {
  try {
    f();
  } catch (const Cancelado &) {
    throw;
  } catch (const PassoDaManutencao &) {
    throw;
  } catch (const std::exception &e) {
    throw PassoDaManutencao(nome, TextoDoErro(e));
  }
}

// A connection step of the data module, which reports its failure by its answer.
void passoDaConexao(TRUX_Data_Module &dm, const QString &nome, bool ok) {
  if (!ok) throw PassoDaManutencao(nome, dm.ultimoErro());
}

// The cleaning up after a failed stage 2 may fail too: its error follows the step's.
void reconecta(TRUX_Data_Module &dm, QString &motivo) {
  if (!dm.ConectaBanco() && !dm.ultimoErro().isEmpty())
    motivo += QString::fromUtf8("\rReabrir o banco de dados: ") + dm.ultimoErro();
}

}  // namespace

ResultadoDaManutencao ExecutaManutencao(TRUX_Data_Module &dm, const QDate &dia, const SaidaServico &saida,
                                        const TestaParada &parar) {
  const RotaServico rota = RotaDoBanco(dm.databaseName());
  const ArquivosManutencao arq = ArquivosDaManutencao(rota.caminho, dia);
  const QString banco = QFile::decodeName(rota.caminho);
  const QByteArray copia = QFile::encodeName(arq.copia);

  // Today's kept copy ends the day's runs, before any service is attached, unless the
  // run that made it was cut short: with the database missing or damaged and the kept
  // copy whole, the kept copy is the source of a run that puts a rebuilt database back
  // in place.
  bool retomada = false;
  QByteArray origem = rota.caminho;
  if (QFileInfo::exists(arq.copia)) {
    const bool bancoBom = dm.connected() || BancoIntegro(rota, rota.caminho);
    if (bancoBom || !BancoIntegro(rota, copia)) return {ResultadoManutencao::JaRealizada, {}};
    retomada = true;
    origem = copia;
  }

  // Stage 1: the backup. Nothing is changed when it fails or is stopped.
  try {
    ServicoBanco svc(rota);
    if (retomada) dm.DesconectaBanco();
    if (OutrasConexoes(dm) > 0) throw std::runtime_error("Outros usuários conectados ao banco de dados");
    if (QFileInfo::exists(arq.backup) && !QFile::remove(arq.backup))
      throw std::runtime_error("Não foi possível excluir o backup anterior");
    svc.Backup(origem, QFile::encodeName(arq.backup), saida, parar);
    svc.Desativa();
  } catch (const Cancelado &) {
    if (retomada) dm.ConectaBanco();
    return {ResultadoManutencao::Interrompida, {}};
  } catch (const std::exception &e) {
    // The stage message is the report the operator gets; the database is untouched.
    if (retomada) dm.ConectaBanco();
    return {ResultadoManutencao::FalhaEtapa1, TextoDoErro(e)};
  }

  const QString restaurar = QString::fromUtf8("Restaurar o backup ") + arq.backup + QString::fromUtf8(" em ");
  const QString fecharConexao = QString::fromUtf8("Fechar a conexão com o banco de dados");
  const QString reabrir = QString::fromUtf8("Reabrir o banco de dados");
  if (rota.local()) {
    // Stage 2: the backup restored into a scratch database and checked; the old file
    // becomes today's kept copy (mantemCopia) and the scratch takes the database's name
    // by rename. ZOKMAG.GDB holds a whole database at every moment.
    const QByteArray rascunho = rota.caminho + ".tmp";
    bool mantida = false;
    bool substituido = false;
    try {
      std::optional<ServicoBanco> svc;
      passo(QString::fromUtf8("Conectar ao serviço do banco de dados"), [&] { svc.emplace(rota); });
      passoDaConexao(dm, fecharConexao, dm.DesconectaBanco());
      removeRascunho(rota, rascunho);
      passo(restaurar + QFile::decodeName(rascunho), [&] {
        svc->Restore(QFile::encodeName(arq.backup), rascunho, saida, destinoDoRascunho(rota), parar);
        svc->Desativa();
      });
      if (!retomada) {
        passo(QString::fromUtf8("Manter a cópia do banco de hoje em ") + arq.copia,
              [&] { mantemCopia(rota.caminho, arq.copia); });
        mantida = true;
      }
      passo(QString::fromUtf8("Pôr o banco restaurado no lugar de ") + banco,
            [&] { ArquivoSaida::Publica(QFile::decodeName(rascunho), banco); });
      substituido = true;
      passoDaConexao(dm, reabrir, dm.ConectaBanco());
      return {ResultadoManutencao::Concluida, {}};
    } catch (const std::exception &e) {
      const bool parado = dynamic_cast<const Cancelado *>(&e) != nullptr;
      QString motivo = parado ? QString() : TextoDoErro(e);
      dm.DesconectaBanco();
      if (!substituido) removeRascunho(rota, rascunho);
      // The database was not replaced: its second name is no kept copy of today.
      if (mantida && !substituido) QFile::remove(arq.copia);
      reconecta(dm, motivo);
      // Before the rename the database is the one the run started from.
      if (parado && !substituido) return {ResultadoManutencao::Interrompida, motivo};
      return {substituido || retomada ? ResultadoManutencao::FalhaEtapa2 : ResultadoManutencao::FalhaEtapa2Intacto,
              motivo};
    }
  }

  // A server on another machine: the file renamed aside and the backup restored under
  // the database's name, both by the server's own services; a stop no longer ends it.
  bool renomeado = false;
  try {
    std::optional<ServicoBanco> svc;
    passo(QString::fromUtf8("Conectar ao serviço do banco de dados"), [&] { svc.emplace(rota); });
    passoDaConexao(dm, fecharConexao, dm.DesconectaBanco());
    if (!retomada) {
      QFile antigo(banco);
      if (!antigo.rename(arq.copia))
        throw PassoDaManutencao(QString::fromUtf8("Renomear o banco de dados para ") + arq.copia, antigo.errorString());
      renomeado = true;
    }
    passo(restaurar + banco, [&] {
      svc->Restore(QFile::encodeName(arq.backup), rota.caminho, saida);
      svc->Desativa();
    });
    passoDaConexao(dm, reabrir, dm.ConectaBanco());
    return {ResultadoManutencao::Concluida, {}};
  } catch (const std::exception &e) {
    QString motivo = TextoDoErro(e);
    // Put the old database back in place; the stage message tells the operator.
    if (renomeado) {
      dm.DesconectaBanco();
      QFile::remove(banco);
      QFile::rename(arq.copia, banco);
    }
    reconecta(dm, motivo);
    return {renomeado || retomada ? ResultadoManutencao::FalhaEtapa2 : ResultadoManutencao::FalhaEtapa2Intacto, motivo};
  }
}
