#pragma once
// Client of the national patient register (NUBREL): one SOAP 1.2 operation,
// `consultar`, that looks a person up by the national health card number.
//
// Screens call ConsultaBaseFederal with their wait indicator and their fill method;
// the lower functions are the steps it runs (request, exchange, answer) and are
// public for the tests.

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "registers/nubrel_tipos.h"

namespace nubrel {

// The service account and endpoint: ZOKMAG.cfg, section NUBREL. Texts are the
// file's bytes (Windows-1252). The password is never logged or shown.
struct ConfiguracaoNubrel {
  QByteArray url;      // URL: the endpoint; must be https. Empty: no register.
  QByteArray cnes;     // CNES: establishment code of the account
  QByteArray usuario;  // USUARIO
  QByteArray senha;    // SENHA
  QByteArray host;     // NAMESPACE: host part of every namespace URI of the service
  // CERTIFICADO: a file of the certificate authorities that verify the server, in
  // place of the system's store (a register behind a private authority). Empty: the
  // system's store.
  QByteArray certificado;
  // Seconds the exchange may go on without receiving a byte before it is given up
  // (connecting has its own limit of 30 seconds). Not a setting of the file.
  int esperaMaxima = 60;

  // Reads the section now (nothing is kept between queries).
  static ConfiguracaoNubrel DoCfg();
};

// The request document of `consultar` for `cartao` (Windows-1252 bytes, sent exactly
// as passed), as UTF-8 bytes. Every text is escaped by the XML writer.
QByteArray MontaRequisicao(const ConfiguracaoNubrel &cfg, const QByteArray &cartao);

// Reads an answer document. Returns the person record (nullopt when the answer holds
// no UsuarioYUQ element). Throws EZJFalhaException for a fault and ErroConsulta for
// anything else it cannot read. A DTD or an entity reference is refused, never
// expanded.
std::optional<UsuarioYUQType> LeResposta(const QByteArray &xml);

// POSTs `requisicao` to cfg.url (Content-Type text/xml, no SOAPAction, the server's
// certificate verified) and returns the answer body. Throws ErroConsulta on a
// transport failure ("<text> - URL:<url> - SOAPAction:") and for an HTTP status other
// than 200 and 500 (a SOAP fault comes with status 500 and is returned to be read).
QByteArray EnviaRequisicao(const ConfiguracaoNubrel &cfg, const QByteArray &requisicao);

// The three steps above: request, exchange, answer.
std::optional<UsuarioYUQType> Consultar(const ConfiguracaoNubrel &cfg, const QByteArray &cartao);

// What ConsultaBaseFederal needs of the calling screen.
struct TelaConsulta {
  // Shows (true) or hides (false) the screen's wait indicator. The operation
  // processes pending events after each call so that it paints.
  std::function<void(bool)> espera;
  // The screen's fill method: the person record of the answer, or nullptr when the
  // answer holds none. The pointer is valid only during the call. An exception it
  // throws is shown like a query error.
  std::function<void(const UsuarioYUQType *)> preenche;
};

// The query operation of a screen: shows the wait indicator, reads the settings,
// queries the register, hands the answer to the fill method, hides the indicator. A
// fault is shown by MostraFalhaServico, any other error by MostraErroConsulta; no
// error leaves the operation. Runs on the calling (user-interface) thread and blocks
// it while the exchange runs.
void ConsultaBaseFederal(const QByteArray &cartao, const TelaConsulta &tela);
// The same with given settings.
void ConsultaBaseFederal(const ConfiguracaoNubrel &cfg, const QByteArray &cartao, const TelaConsulta &tela);

// Message boxes of the operation: caption "AVISO", warning icon, OK.
// The last `descricao` of the fault's messages, or "ERRO AO REALIZAR A OPERAÇÃO!".
void MostraFalhaServico(const EZJFalhaException &falha);
// The error's text; "Erro ao realizar consulta!" when empty; "Consulta ao cartão
// inacessível!" when the register's host could not be resolved.
void MostraErroConsulta(const std::exception &erro);

}  // namespace nubrel
