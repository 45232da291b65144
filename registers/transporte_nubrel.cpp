// The HTTPS exchange with the register, over libcurl.

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/base/memoria_limitada.h"
#include "core/base/texto.h"
#include "registers/consulta_base_federal.h"

namespace nubrel {
namespace {

// Far above any answer of the service (a person record with photographs).
constexpr qsizetype kRespostaMaxima = 16 * 1024 * 1024;

// Deleter for the easy handle, so every throw after curl_easy_init still frees it.
struct LiberaCurl {
  void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Trailing CR/LF characters are chopped, for example a libcurl message ending in "\n". The text is
// then thrown as ErroConsulta with the configured URL appended; this function never returns.
[[noreturn]] void Falha(const QString &texto, const ConfiguracaoNubrel &cfg) {
  QString t = texto;
  while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r'))) t.chop(1);
  throw ErroConsulta(QStringLiteral("%1 - URL:%2 - SOAPAction:%3").arg(t, texto::paraQString(cfg.url), QString()));
}

}  // namespace

// POSTs the document and returns the answer's body for HTTP 200 or 500. Every other outcome throws
// ErroConsulta.
QByteArray EnviaRequisicao(const ConfiguracaoNubrel &cfg, const QByteArray &requisicao) {
  if (texto::EmBranco(cfg.url))
    throw ErroConsulta(
        QString::fromUtf8("O endereço da base federal não está configurado (ZOKMAG.cfg, seção NUBREL, chave URL)."));
  // The password travels in the document: never over plain HTTP or another protocol.
  if (!cfg.url.trimmed().toLower().startsWith("https://"))
    Falha(QString::fromUtf8("A base federal só é consultada por https"), cfg);
  static std::once_flag iniciado;
  // curl_global_init runs once per process, even with concurrent callers, and before any
  // curl_easy_init.
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
  if (!curl) throw ErroConsulta(QString::fromUtf8("Não foi possível iniciar a conexão com a base federal."));
  CURL *c = curl.get();
  // No SOAPAction header, and no "Expect: 100-continue" that some servers answer badly.
  curl_slist *lista = curl_slist_append(nullptr, "Content-Type: text/xml");
  lista = curl_slist_append(lista, "Expect:");
  std::unique_ptr<curl_slist, LiberaLista> cabecalhos(lista);
  // Zero-filled so that erro[0] tells whether libcurl wrote a message.
  char erro[CURL_ERROR_SIZE] = {};
  MemoriaLimitada recebido(kRespostaMaxima);
  const QByteArray url = cfg.url;
  const QByteArray certificado = cfg.certificado;

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  // Only https is allowed, for the request and for any redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty certificate path leaves libcurl's default CA bundle in use.
  if (!certificado.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, certificado.constData());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // CURLOPT_POSTFIELDS does not copy the data, so requisicao must stay unchanged until
  // curl_easy_perform returns.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, requisicao.constData());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requisicao.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &MemoriaLimitada::Recebe);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &recebido);
  // No signals from libcurl, as other threads may be running.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer below 1 byte/s for esperaMaxima seconds is aborted: with 60, a full minute without
  // data ends it. There is no total time limit.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(cfg.esperaMaxima));

  const CURLcode r = curl_easy_perform(c);
  if (r == CURLE_COULDNT_RESOLVE_HOST || r == CURLE_COULDNT_RESOLVE_PROXY)
    Falha(QString::fromUtf8("O nome ou o endereço do servidor não pôde ser resolvido"), cfg);
  // This is checked before the generic failure, so an oversized answer gets its own message rather
  // than a transfer error.
  if (recebido.grandeDemais) Falha(QString::fromUtf8("A resposta da base federal passa de 16 MB"), cfg);
  if (r != CURLE_OK)
    Falha(QString::fromUtf8("Falha na comunicação com a base federal: ") +
              QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(r)),
          cfg);

  long status = 0;
  // The status stays 0 when no response code was received, and 0 is refused below.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A SOAP fault comes with status 500; its document is read like any answer.
  if (status != 200 && status != 500) Falha(QStringLiteral("HTTP %1").arg(status), cfg);
  return recebido.dados;
}

}  // namespace nubrel
