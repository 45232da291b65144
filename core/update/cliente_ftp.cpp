#include "core/update/cliente_ftp.h"

#include <QIODevice>
#include <QtGlobal>
#include <QUrl>
#include <curl/curl.h>
#include <algorithm>
#include <mutex>

#include "core/base/memoria_limitada.h"

namespace {

constexpr long kEsperaConexaoS = 20;
// The longest wait for any one reply of the server.
constexpr long kEsperaRespostaS = 20;
// The wait hook runs at least this often.
constexpr int kFatiaMs = 100;
// A transfer that stops is given up after as long as any other wait for the server.
constexpr long kTempoSemDadosS = kEsperaRespostaS;

// DefineTempoSemDadosFtp's wait; 0: kTempoSemDadosS.
long tempoSemDadosDefinido = 0;

long TempoSemDadosS() { return tempoSemDadosDefinido > 0 ? tempoSemDadosDefinido : kTempoSemDadosS; }

// Far above any listing of the update server's folders (some thousand names).
constexpr qsizetype kListagemMaxima = 4 * 1024 * 1024;

CURL *h(void *p) { return static_cast<CURL *>(p); }

void IniciaCurl() {
  static std::once_flag feito;
  std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ftp://host[:port]/ followed by the parts of `caminho`, each percent-encoded.
QByteArray Url(const QByteArray &host, const QByteArray &caminho, bool pasta) {
  QUrl base;
  base.setScheme(QStringLiteral("ftp"));
  const qsizetype dois = host.lastIndexOf(':');
  bool temPorta = false;
  int porta = dois > 0 ? host.mid(dois + 1).toInt(&temPorta) : 0;
  base.setHost(QString::fromLatin1(temPorta ? host.left(dois) : host), QUrl::StrictMode);
  if (temPorta) base.setPort(porta);
  if (!base.isValid() || base.host().isEmpty())
    throw ErroFtp("Servidor de atualização inválido: " + host.toStdString());
  QByteArray url = base.toEncoded() + '/';
  for (const QByteArray &parte : caminho.split('/')) {
    if (parte.isEmpty()) continue;
    url += parte.toPercentEncoding() + '/';
  }
  if (!pasta && url.endsWith('/')) url.chop(1);
  return url;
}

size_t EscreveArquivo(char *dados, size_t, size_t n, void *destino) {
  if (static_cast<QIODevice *>(destino)->write(dados, static_cast<qint64>(n)) == static_cast<qint64>(n)) return n;
  return 0;  // libcurl ends the transfer with an error
}

}  // namespace

void DefineTempoSemDadosFtp(int segundos) { tempoSemDadosDefinido = std::max(segundos, 0); }

ClienteFtp::ClienteFtp() { IniciaCurl(); }

ClienteFtp::~ClienteFtp() { Desconecta(); }

void ClienteFtp::Desconecta() {
  if (curl_) curl_easy_cleanup(h(curl_));
  if (multi_) curl_multi_cleanup(static_cast<CURLM *>(multi_));
  curl_ = nullptr;
  multi_ = nullptr;
  conectado_ = false;
}

void ClienteFtp::prepara(const QByteArray &caminho, bool pasta) {
  if (!curl_) curl_ = curl_easy_init();
  if (!multi_) multi_ = curl_multi_init();
  if (!curl_ || !multi_) throw ErroFtp("Não foi possível iniciar o cliente FTP");
  CURL *c = h(curl_);
  curl_easy_reset(c);  // keeps the open connection
  const QByteArray url = Url(host_, caminho, pasta);
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, usuario_.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, senha_.constData());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kEsperaConexaoS);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kEsperaRespostaS);
  if (!prazo_.isForever())
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<qint64>(prazo_.remainingTime(), 1)));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, TempoSemDadosS());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro_);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ClienteFtp::progresso);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  erro_[0] = 0;
  cancelado_ = false;
  informaProgresso_ = false;
}

void ClienteFtp::executa() {
  // A deadline with only a few milliseconds left is spent: the transfer library's own
  // clock may end a call that used it up a millisecond before ours does.
  if (!prazo_.isForever() && prazo_.remainingTime() < 20)
    throw ErroFtp("Tempo esgotado na comunicação com o servidor de atualização");
  auto *m = static_cast<CURLM *>(multi_);
  CURL *c = h(curl_);
  if (curl_multi_add_handle(m, c) != CURLM_OK) throw ErroFtp("Não foi possível iniciar o cliente FTP");
  // The call runs in slices: between them the wait hook keeps the window alive.
  CURLcode r = CURLE_OK;
  // Once data arrives, the call ends when none has come for TempoSemDadosS(). The
  // library's own low-speed check (prepara) covers a transfer that never sends a byte,
  // but after a burst it finds the speed low only some seconds late: it measures the
  // speed over its last few seconds.
  const qint64 semDadosMs = TempoSemDadosS() * 1000;
  curl_off_t recebidos = 0;
  QDeadlineTimer semDados(semDadosMs);
  bool parou = false;
  for (bool fim = false; !fim;) {
    int ativos = 0;
    CURLMcode mr = curl_multi_perform(m, &ativos);
    if (mr == CURLM_OK && ativos > 0) mr = curl_multi_poll(m, nullptr, 0, kFatiaMs, nullptr);
    if (mr != CURLM_OK) {
      curl_multi_remove_handle(m, c);
      throw ErroFtp(curl_multi_strerror(mr));
    }
    int resta = 0;
    while (CURLMsg *msg = curl_multi_info_read(m, &resta)) {
      if (msg->msg != CURLMSG_DONE || msg->easy_handle != c) continue;
      r = msg->data.result;
      fim = true;
    }
    if (!fim && Espera && !Espera()) {
      cancelado_ = true;
      r = CURLE_ABORTED_BY_CALLBACK;
      fim = true;
    }
    curl_off_t agora = 0;
    if (!fim && curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &agora) == CURLE_OK && agora != recebidos) {
      recebidos = agora;
      semDados.setRemainingTime(semDadosMs);
    } else if (!fim && recebidos > 0 && semDados.hasExpired()) {
      parou = true;
      r = CURLE_OPERATION_TIMEDOUT;
      fim = true;
    }
  }
  curl_multi_remove_handle(m, c);
  if (r == CURLE_OK) return;
  if (cancelado_) throw ErroFtp("Transferência cancelada");
  if (parou) throw ErroFtp("O servidor de atualização parou de enviar dados");
  throw ErroFtp(erro_[0] ? erro_ : curl_easy_strerror(r));
}

int ClienteFtp::progresso(void *cliente, long long dltotal, long long dlnow, long long, long long) {
  auto *self = static_cast<ClienteFtp *>(cliente);
  if (!self->informaProgresso_ || !self->Progresso) return 0;
  if (self->Progresso(dlnow, dltotal > 0 ? dltotal : -1)) return 0;
  self->cancelado_ = true;
  return 1;
}

void ClienteFtp::Conecta(const QByteArray &host, const QByteArray &usuario, const QByteArray &senha) {
  Desconecta();
  host_ = host;
  usuario_ = usuario;
  senha_ = senha;
  prepara({}, true);
  // Logging in and nothing more: no listing, no transfer.
  curl_easy_setopt(h(curl_), CURLOPT_NOBODY, 1L);
  try {
    executa();
  } catch (...) {
    Desconecta();
    throw;
  }
  conectado_ = true;
}

QList<QByteArray> ClienteFtp::ListaNomes(const QByteArray &pasta) {
  if (!conectado_) throw ErroFtp("Não conectado ao servidor de atualização");
  prepara(pasta, true);
  // The server decides the listing's size: one past the bound ends the call.
  MemoriaLimitada lista(kListagemMaxima);
  curl_easy_setopt(h(curl_), CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(h(curl_), CURLOPT_WRITEFUNCTION, &MemoriaLimitada::Recebe);
  curl_easy_setopt(h(curl_), CURLOPT_WRITEDATA, &lista);
  try {
    executa();
  } catch (const ErroFtp &) {
    if (lista.grandeDemais) throw ErroFtp("A listagem do servidor de atualização passa de 4 MB");
    throw;
  }
  QList<QByteArray> nomes;
  for (QByteArray linha : lista.dados.split('\n')) {
    if (linha.endsWith('\r')) linha.chop(1);
    if (!linha.isEmpty()) nomes << linha;
  }
  return nomes;
}

void ClienteFtp::Baixa(const QByteArray &caminho, QIODevice &destino) {
  if (!conectado_) throw ErroFtp("Não conectado ao servidor de atualização");
  prepara(caminho, false);
  informaProgresso_ = true;
  curl_easy_setopt(h(curl_), CURLOPT_WRITEFUNCTION, &EscreveArquivo);
  curl_easy_setopt(h(curl_), CURLOPT_WRITEDATA, &destino);
  executa();
}

QByteArray ClienteFtp::Le(const QByteArray &caminho, qint64 maximo) {
  if (!conectado_) throw ErroFtp("Não conectado ao servidor de atualização");
  prepara(caminho, false);
  MemoriaLimitada dados(maximo);
  curl_easy_setopt(h(curl_), CURLOPT_WRITEFUNCTION, &MemoriaLimitada::Recebe);
  curl_easy_setopt(h(curl_), CURLOPT_WRITEDATA, &dados);
  executa();
  return dados.dados;
}
