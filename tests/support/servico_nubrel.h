#pragma once
// A fake national patient register (NUBREL) for tests: a python3 HTTPS service on
// 127.0.0.1 (servico_nubrel.py) with a certificate made by `openssl` for this run,
// answering every POST with the answer last given to it and keeping the last request it
// received. One process serves all the tests of a test program; each ServicoNubrel
// clears it for its test: no request seen, the answer RespostaSemPessoa().
//
//   PastaTeste pasta;
//   ServicoNubrel servico;
//   servico.responde(ServicoNubrel::RespostaPessoa({.nome = "MARIA DA SILVA"}));
//   servico.escreveCfg(pasta);   // ZOKMAG.cfg [NUBREL] points at the service
//   ... click BtCartaoYuq ...
//   EXPECT_TRUE(servico.requisicao().contains("<NS4:numeroCNS>..."));

#include <QByteArray>
#include <QString>

#include "tests/support/servico_teste.h"

class PastaTeste;

// Fields of a person answer; the defaults are a complete record. An empty text
// leaves its element empty; `semEndereco`/`semTelefone` drop the lists' items.
struct PessoaNubrel {
  QString nome = QStringLiteral("MARIA DA SILVA");
  QString dataNascimento = QStringLiteral("1980-07-05");
  QString codigoSexo = QStringLiteral("F");
  QString codigoPais = QStringLiteral("010");
  QString codigoRacaCor = QStringLiteral("01");
  QString codigoEtniaIndigena;
  QString codigoTipoLogradouro = QStringLiteral("81");
  QString nomeLogradouro = QStringLiteral("DAS FLORES");
  QString numero = QStringLiteral("120");
  QString complemento = QStringLiteral("CASA 2");
  QString descricaoBairro = QStringLiteral("CENTRO");
  QString numeroCEP = QStringLiteral("70000000");
  QString codigoMunicipio = QStringLiteral("530010");
  QString DDD = QStringLiteral("61");
  QString numeroTelefone = QStringLiteral("32221234");
  bool semEndereco = false;
  bool semTelefone = false;
};

class ServicoNubrel {
 public:
  // Starts the service at the program's first use; throws std::runtime_error, with the
  // service's own output, when it cannot. The proxy variables are cleared while it lives.
  ServicoNubrel();
  ServicoNubrel(const ServicoNubrel &) = delete;
  ServicoNubrel &operator=(const ServicoNubrel &) = delete;

  // The answer to every following request: HTTP `status`, `corpo` as the body
  // (Content-Type text/xml), sent after `atrasoSegundos` seconds.
  void responde(const QByteArray &corpo, int status = 200, int atrasoSegundos = 0);

  // https://127.0.0.1:<port>/nubrel
  QByteArray url() const { return url_; }
  // The certificate the service presents (its own authority), PEM.
  QString certificado() const;
  // Body and header lines (one "Name: value" a line) of the last request; empty
  // before the first.
  QByteArray requisicao() const;
  QByteArray cabecalhos() const;
  // Number of requests received so far.
  int pedidos() const;

  // Writes ZOKMAG.cfg of `pasta` with section NUBREL pointing at this service
  // (URL, CNES "1234567", USUARIO "ZOKUSER", SENHA "s3nh@", NAMESPACE
  // "servicos.nubrel.teste", CERTIFICADO); other sections of the file stay.
  void escreveCfg(const PastaTeste &pasta) const;

  // Answers: a person; a Body with no person record; a SOAP 1.1 fault whose detail
  // holds one ZJFalha item with one message of `descricao`.
  static QByteArray RespostaPessoa(const PessoaNubrel &p = {});
  static QByteArray RespostaSemPessoa();
  static QByteArray RespostaFalha(const QString &descricao);

 private:
  QString arquivo(const char *nome) const;

  SemProxy semProxy_;
  QString dir_;
  QByteArray url_;
};
