// The national register client: the request document byte for byte, the reading of
// answers and faults, and the whole query against a real HTTPS service on 127.0.0.1.

#include "registers/consulta_base_federal.h"

#include <gtest/gtest.h>

#include "core/base/texto.h"
#include "tests/support/fixtures.h"
#include "tests/support/servico_nubrel.h"
#include "tests/support/servico_teste.h"

using namespace nubrel;

namespace {

// The account whose values the request document tests expect byte for byte; ContaDo copies it and
// replaces url and certificado before anything is sent to a service.
ConfiguracaoNubrel Conta() {
  ConfiguracaoNubrel c;
  c.url = "https://127.0.0.1:1/nubrel";
  c.cnes = "1234567";
  c.usuario = "ZOKUSER";
  c.senha = "s3nh@";
  c.host = "servicos.nubrel.teste";
  return c;
}

// Points a copy of the account at the local test service and gives it the service's certificate
// file so the HTTPS connection can be set up.
ConfiguracaoNubrel ContaDo(const ServicoNubrel &s) {
  ConfiguracaoNubrel c = Conta();
  c.url = s.url();
  c.certificado = s.certificado().toLocal8Bit();
  return c;
}

// Wraps a body in a SOAP envelope under the prefix e; ns defaults to the SOAP 1.2 namespace, and
// FormasDaResposta passes the SOAP 1.1 one instead.
QByteArray Envelope(const QByteArray &corpo, const QByteArray &ns = "http://www.w3.org/2003/05/soap-envelope") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e:Envelope xmlns:e=\"" + ns + "\"><e:Body>" + corpo +
         "</e:Body></e:Envelope>";
}

// Wraps the content in responseConsultar and UsuarioYUQ, the shape LeResposta turns into a person
// record.
QByteArray Pessoa(const QByteArray &conteudo) {
  return Envelope("<r:responseConsultar xmlns:r=\"http://x/nubrel/v5r0/nubrelservice\"><r:UsuarioYUQ>" + conteudo +
                  "</r:UsuarioYUQ></r:responseConsultar>");
}

// The message of the ErroConsulta that `f` throws ("<none>" when it throws none).
template <class F>
std::string ErroDe(F f) {
  // An ErroConsulta gives its text as is; an EZJFalhaException gets the "falha:" prefix so a
  // service fault is never taken for a query error; any other exception leaves the helper and
  // fails the test.
  try {
    f();
  } catch (const ErroConsulta &e) {
    return e.what();
  } catch (const EZJFalhaException &e) {
    return std::string("falha:") + e.what();
  }
  return "<none>";
}

// What ConsultaBaseFederal did, in order: "espera 1", "preenche <name>|nada", "espera 0".
struct TelaGravada {
  // Each step is appended as it happens, so the order of wait and fill calls can be compared as
  // one list.
  QStringList passos;
  std::optional<UsuarioYUQType> recebido;
  // The first callback is the wait indicator (true when shown), the second the fill method, called
  // with null when the answer has no person. Both lambdas capture this, so the TelaGravada must
  // outlive the query call; the record is copied because only a pointer is passed.
  TelaConsulta tela() {
    return {[this](bool v) { passos << QStringLiteral("espera %1").arg(v ? 1 : 0); },
            [this](const UsuarioYUQType *u) {
              passos << (u ? QStringLiteral("preenche ") + texto::paraQString(u->NomeCompleto->Nome)
                           : QStringLiteral("preenche nada"));
              if (u) recebido = *u;
            }};
  }
};

}  // namespace

// The document for a known card and account, byte for byte.
TEST(RequisicaoNubrel, DocumentoExato) {
  // The account's CNES and user appear twice: joined by a dot in the header's Username and as
  // separate elements in the body; the host fills the three namespace URIs, and the card block
  // always carries manual false.
  const QByteArray esperado =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Header>"
      "<NS1:Security xmlns:NS1=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">"
      "<NS1:UsernameToken Id=\"Id-0001-0123456789abcdef-0123456789abc\">"
      "<NS1:Username>1234567.ZOKUSER</NS1:Username>"
      "<NS1:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
      "oasis-200401-wss-username-token-profile-1.0#PasswordText\">s3nh@</NS1:Password>"
      "</NS1:UsernameToken></NS1:Security></SOAP-ENV:Header>"
      "<SOAP-ENV:Body xmlns:NS2=\"http://servicos.nubrel.teste/nubrel/v5r0/nubrelservice\""
      " xmlns:NS3=\"http://servicos.nubrel.teste/wsdl/mensageria/v5r0/cnesusuario\""
      " xmlns:NS4=\"http://servicos.nubrel.teste/schema/nubrel/v5r0/cns\">"
      "<NS2:requestConsultar>"
      "<NS3:CNESUsuario><NS3:CNES>1234567</NS3:CNES><NS3:Usuario>ZOKUSER</NS3:Usuario>"
      "<NS3:Senha>s3nh@</NS3:Senha></NS3:CNESUsuario>"
      "<NS4:CNS><NS4:numeroCNS>898001160660007</NS4:numeroCNS><NS4:manual>false</NS4:manual></NS4:CNS>"
      "</NS2:requestConsultar></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  // Compared as std::string so that on a mismatch the test output prints both documents as text.
  EXPECT_EQ(MontaRequisicao(Conta(), "898001160660007").toStdString(), esperado.toStdString());
  // The same token Id in every request.
  EXPECT_EQ(MontaRequisicao(Conta(), "898001160660007"), MontaRequisicao(Conta(), "898001160660007"));
}

TEST(RequisicaoNubrel, TextosEscapadosEVazios) {
  // A pasted card goes exactly as passed (blanks kept), escaped by the writer.
  const QByteArray doc = MontaRequisicao(Conta(), " 12<3>&\"4' ");
  // The card's blanks and the apostrophe stay as typed, while <, >, & and the double quote are
  // written as entities.
  EXPECT_TRUE(doc.contains("<NS4:numeroCNS> 12&lt;3&gt;&amp;&quot;4' </NS4:numeroCNS>")) << doc.toStdString();
  // Account values from the file cannot change the document either.
  ConfiguracaoNubrel c = Conta();
  // A password that would close its element is escaped in both places it goes: the body's Senha
  // and the header's Password.
  c.senha = "a</NS3:Senha><x>";
  const QByteArray doc2 = MontaRequisicao(c, "1");
  EXPECT_TRUE(doc2.contains("<NS3:Senha>a&lt;/NS3:Senha&gt;&lt;x&gt;</NS3:Senha>")) << doc2.toStdString();
  EXPECT_TRUE(doc2.contains("#PasswordText\">a&lt;/NS3:Senha&gt;&lt;x&gt;</NS1:Password>")) << doc2.toStdString();
  // The namespace host goes where the writer escapes nothing: only host characters.
  for (const char *host : {"h\"o", "h o", "h/x", "h>", ""}) {
    c = Conta();
    c.host = host;
    EXPECT_EQ(ErroDe([&] { MontaRequisicao(c, "1"); }),
              "O host dos namespaces da base federal (ZOKMAG.cfg, seção NUBREL, chave NAMESPACE) é inválido.")
        << host;
  }
  c = Conta();
  c.host = "10.0.0.1:8080";
  EXPECT_TRUE(MontaRequisicao(c, "1").contains("xmlns:NS2=\"http://10.0.0.1:8080/nubrel/v5r0/nubrelservice\""));
  // Windows-1252 text leaves as UTF-8.
  c = Conta();
  // "É" is one byte in Windows-1252 and becomes the two UTF-8 bytes C3 89 in the document.
  c.usuario = texto::cp("JOSÉ");
  EXPECT_TRUE(MontaRequisicao(c, "1").contains("<NS3:Usuario>JOS\xC3\x89</NS3:Usuario>"));
  // Empty properties produce no element; the credential block left empty goes too,
  // while the card block keeps `manual`.
  c = Conta();
  // With CNES, user and password all empty the CNESUsuario block disappears; with an empty card
  // numeroCNS disappears too, so requestConsultar opens straight on the CNS block holding only
  // manual.
  c.cnes.clear();
  c.usuario.clear();
  c.senha.clear();
  const QByteArray doc3 = MontaRequisicao(c, "");
  EXPECT_FALSE(doc3.contains("CNESUsuario")) << doc3.toStdString();
  EXPECT_TRUE(doc3.contains("<NS2:requestConsultar><NS4:CNS><NS4:manual>false</NS4:manual></NS4:CNS>"))
      << doc3.toStdString();
  // Checked on doc, the first document of this test: none of these elements or attributes is ever
  // written.
  for (const char *nunca : {"dataAtribuicao", "tipoCartao", "justificativaManual", "xsi:type", "encodingStyle"})
    EXPECT_FALSE(doc.contains(nunca)) << nunca;
  // A control character cannot travel in XML at all.
  EXPECT_EQ(ErroDe([] { MontaRequisicao(Conta(), QByteArray("12\x01", 3)); }),
            "O cartão informado contém um caractere inválido.");
}

TEST(RespostaNubrel, PessoaLida) {
  // Besides the fields read, the answer holds elements the reader skips (dataAtribuicao,
  // Documentos, vivo), an empty RacaCor, an uppercase ENDERECO item next to a non-item child, and
  // a second phone whose DDD is not a number.
  const QByteArray xml = Pessoa(
      "<r:Cartoes><r:cns><numeroCNS>1</numeroCNS><dataAtribuicao>xx</dataAtribuicao></r:cns></r:Cartoes>"
      "<NomeCompleto><Nome>JOS\xC3\x89 \xE2\x82\xAC \xE4\xB8\x80</Nome></NomeCompleto>"
      "<dataNascimento>1980-07-05T00:00:00</dataNascimento>"
      "<Sexo><codigoSexo>M</codigoSexo><descricaoSexo>MASCULINO</descricaoSexo></Sexo>"
      "<RacaCor/>"
      "<DadosNacionalidade><nacionalidade>1</nacionalidade><PaisNascimento><codigoPais>010</codigoPais>"
      "</PaisNascimento></DadosNacionalidade>"
      "<Documentos><Identidade><identificador>nao-numero</identificador></Identidade></Documentos>"
      "<Enderecos><Outro>x</Outro><ENDERECO><nomeLogradouro>PRIMEIRA</nomeLogradouro>"
      "<TipoLogradouro><codigoTipoLogradouro>81</codigoTipoLogradouro></TipoLogradouro>"
      "<Bairro><descricaoBairro>CENTRO</descricaoBairro></Bairro><CEP><numeroCEP>70000000</numeroCEP></CEP>"
      "<Municipio><codigoMunicipio>530010</codigoMunicipio></Municipio></ENDERECO>"
      "<Endereco><nomeLogradouro>SEGUNDA</nomeLogradouro></Endereco></Enderecos>"
      "<Telefones><Telefone><DDD>61</DDD><numeroTelefone>32221234</numeroTelefone></Telefone>"
      "<Telefone><DDD>nao</DDD></Telefone></Telefones>"
      "<vivo>talvez</vivo>");
  // Text is converted from UTF-8 to Windows-1252 as it is read.
  const std::optional<UsuarioYUQType> u = LeResposta(xml);
  ASSERT_TRUE(u);
  ASSERT_TRUE(u->NomeCompleto);
  // "€" is one byte of 1252; a character 1252 cannot hold becomes "?".
  EXPECT_EQ(u->NomeCompleto->Nome, QByteArray("JOS\xC9 \x80 ?"));
  ASSERT_TRUE(u->dataNascimento);
  // Only the date part of the dateTime value is used.
  EXPECT_EQ(XSDateParaData(*u->dataNascimento), QDate(1980, 7, 5));
  ASSERT_TRUE(u->Sexo);
  EXPECT_EQ(u->Sexo->codigoSexo, "M");
  // An empty element still gives an object; a missing one gives none.
  ASSERT_TRUE(u->RacaCor);
  EXPECT_TRUE(u->RacaCor->codigoRacaCor.isEmpty());
  EXPECT_FALSE(u->EtniaIndigena);
  ASSERT_TRUE(u->DadosNacionalidade && u->DadosNacionalidade->PaisNascimento);
  EXPECT_EQ(u->DadosNacionalidade->PaisNascimento->codigoPais, "010");
  // Items are matched by name ignoring case; other children are not items; only the
  // first address and phone are read, so the second phone's bad DDD fails nothing.
  ASSERT_EQ(u->Enderecos.size(), 1u);
  // ENDERECO matches the item name despite its case, Outro is not taken as an item, and the second
  // Endereco is left unread.
  const Endereco &e = u->Enderecos[0];
  EXPECT_EQ(e.nomeLogradouro, "PRIMEIRA");
  EXPECT_EQ(e.TipoLogradouro->codigoTipoLogradouro, "81");
  EXPECT_EQ(e.Bairro->descricaoBairro, "CENTRO");
  EXPECT_EQ(e.CEP->numeroCEP, "70000000");
  EXPECT_EQ(e.Municipio->codigoMunicipio, "530010");
  EXPECT_TRUE(e.numero.isEmpty());
  ASSERT_EQ(u->Telefones.size(), 1u);
  // DDD and the phone number are read as integers.
  EXPECT_EQ(u->Telefones[0].DDD, 61);
  EXPECT_EQ(u->Telefones[0].numeroTelefone, 32221234);
}

TEST(RespostaNubrel, FormasDaResposta) {
  // SOAP 1.1 namespace read like 1.2; an item typed by xsi:type; several Body
  // elements with a "Return"; an answer without the person record.
  const QByteArray soap11 = Envelope(
      "<responseConsultar><UsuarioYUQ><Enderecos xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<item xsi:type=\"t:Endereco\"><numero>7</numero></item></Enderecos></UsuarioYUQ></responseConsultar>",
      "http://schemas.xmlsoap.org/soap/envelope/");
  // Prefix-free SOAP 1.1 elements are read; an item typed as Endereco through xsi:type counts as
  // an address, and missing fields give empty values.
  const std::optional<UsuarioYUQType> u = LeResposta(soap11);
  ASSERT_TRUE(u);
  ASSERT_EQ(u->Enderecos.size(), 1u);
  EXPECT_EQ(u->Enderecos[0].numero, "7");
  EXPECT_FALSE(u->NomeCompleto);
  EXPECT_TRUE(u->Telefones.empty());

  // The comment, the text between elements, a and b (even holding a UsuarioYUQ) are passed over;
  // the record read is the one inside RETURN, so NomeSocial is "S".
  const QByteArray varios = Envelope(
      "<!-- c --> <a/><b><UsuarioYUQ/></b><RETURN><UsuarioYUQ><NomeSocial>S</NomeSocial></UsuarioYUQ></RETURN>");
  const std::optional<UsuarioYUQType> v = LeResposta(varios);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->NomeSocial, "S");

  // A body with no person record is no error: LeResposta returns an empty optional.
  EXPECT_FALSE(LeResposta(Envelope("<qualquer><outra/></qualquer>")));
  // A header entry is skipped unless it must be understood.
  EXPECT_FALSE(LeResposta("<Envelope><Header><x mustUnderstand=\"0\"/></Header><Body><r/></Body></Envelope>"));
}

TEST(RespostaNubrel, RespostasRecusadas) {
  // One hundred nested a elements, deep enough to be refused before any of it is read as data.
  const QByteArray profundo = QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100);
  // Each document with the exact message it must raise; an empty erro means an ErroConsulta with
  // an empty text.
  const struct {
    QByteArray xml;
    std::string erro;
  } casos[] = {
      {"", "Invalid SOAP Response"},
      {"<?xml version=\"1.0\"?>", "Invalid SOAP Response"},
      {"<s:Envelop xmlns:s=\"urn:x\"/>",
       "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, urn:x:Envelop found"},
      {"<Envelope> </Envelope>", "Invalid SOAP request"},
      {"<Envelope><Body/><Body/></Envelope>", "Invalid SOAP response"},
      {"<Envelope><Header/><s:Header xmlns:s=\"urn:y\"/><Body/></Envelope>", "Invalid SOAP response"},
      {"<Envelope><Header><e:Seg xmlns:e=\"urn:z\" e:mustUnderstand=\"true\"/></Header><Body><r/></Body></Envelope>",
       "Soap header Seg with attribute 'mustUnderstand' set to true was not handled"},
      // No element to read as the result: an error without text of its own.
      {"<Envelope><Body> </Body></Envelope>", ""},
      {"<Envelope><Header/></Envelope>", ""},
      {"<Envelope><Body><a/><b/></Body></Envelope>", ""},
      // Wrong types in what is read.
      {Pessoa("<Telefones><Telefone><DDD/></Telefone></Telefones>"), "'' não é um valor inteiro válido"},
      {Pessoa("<Telefones><Telefone><DDD>6 1</DDD></Telefone></Telefones>"), "'6 1' não é um valor inteiro válido"},
      {Pessoa("<Telefones><Telefone><numeroTelefone>99999999999</numeroTelefone></Telefone></Telefones>"),
       "'99999999999' não é um valor inteiro válido"},
      {Pessoa("<dataNascimento>1980-7-5</dataNascimento>"), "'7-' não é um valor inteiro válido"},
      {Pessoa("<dataNascimento>19a0-07-05</dataNascimento>"), "'19a0' não é um valor inteiro válido"},
      {Pessoa("<dataNascimento/>"), "'' não é um valor inteiro válido"},
      {Pessoa("<Telefones><Telefone><DDD>" + QByteArray(100, '9') + "</DDD></Telefone></Telefones>"),
       "'" + std::string(60, '9') + "...' não é um valor inteiro válido"},
      // A DTD is refused before anything is expanded.
      {"<?xml version=\"1.0\"?><!DOCTYPE Envelope [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
       "<Envelope><Body><r>&b;</r></Body></Envelope>",
       "Resposta da base federal recusada: o documento traz uma DTD."},
      {profundo, "Resposta da base federal recusada: elementos aninhados demais."},
  };
  // Only the first 200 bytes of the document are printed on a failure.
  for (const auto &c : casos) EXPECT_EQ(ErroDe([&] { LeResposta(c.xml); }), c.erro) << c.xml.left(200).toStdString();

  // Malformed text and undeclared entities are XML errors, with the place.
  for (const QByteArray &xml : {QByteArray("<Envelope><Body>"), QByteArray("<Envelope><Body>&x;</Body></Envelope>"),
                                QByteArray("HTTP/1.1 502 Bad Gateway"), QByteArray("\xff\xfe<a")}) {
    // Only the fixed prefix is compared; the line and column that follow depend on where each
    // document breaks.
    const std::string erro = ErroDe([&] { LeResposta(xml); });
    EXPECT_EQ(erro.rfind("Resposta da base federal não é um XML válido (linha ", 0), 0u) << erro;
  }
}

TEST(RespostaNubrel, Falhas) {
  // Returns the fault LeResposta throws; when none is thrown it records a failure and returns an
  // empty fault so the caller can go on.
  auto falha = [](const QByteArray &xml) -> EZJFalhaException {
    try {
      LeResposta(xml);
    } catch (const EZJFalhaException &f) {
      return f;
    }
    ADD_FAILURE() << "no fault";
    return EZJFalhaException({}, {});
  };
  // SOAP 1.1: faultstring is the message; two items, the second without messages.
  const EZJFalhaException f11 =
      falha(Envelope("<e:Fault><faultcode>e:Server</faultcode><FaultString>Erro interno</FaultString><detail>"
                     "<z:ZJFalha xmlns:z=\"urn:f\"><z:Identificador>7</z:Identificador>"
                     "<z:Mensagem><z:codigo>1</z:codigo><z:descricao>CNS INVALIDO</z:descricao></z:Mensagem>"
                     "<m xsi:type=\"Mensagem\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                     "<descricao>CNS NAO ENCONTRADO</descricao></m><outro><descricao>nao</descricao></outro>"
                     "</z:ZJFalha><ZJFalha><Identificador>8</Identificador></ZJFalha></detail></e:Fault>",
                     "http://schemas.xmlsoap.org/soap/envelope/"));
  // The element spelled FaultString is matched despite its case and gives the message text.
  EXPECT_EQ(f11.mensagem(), QStringLiteral("Erro interno"));
  // Two ZJFalha items in detail: the first holds two messages, z:Mensagem and m typed as Mensagem
  // by xsi:type, while outro is not a message; the second holds none.
  ASSERT_EQ(f11.falhas().size(), 2u);
  EXPECT_EQ(f11.falhas()[0].Identificador, "7");
  ASSERT_EQ(f11.falhas()[0].Mensagem.size(), 2u);
  EXPECT_EQ(f11.falhas()[0].Mensagem[0].codigo, "1");
  EXPECT_TRUE(f11.falhas()[1].Mensagem.empty());
  // SOAP 1.2: Reason is no faultstring, Detail is a detail.
  const EZJFalhaException f12 = falha(Envelope(
      "<e:Fault><e:Code><e:Value>e:Receiver</e:Value></e:Code><e:Reason><e:Text>x</e:Text></e:Reason>"
      "<e:Detail><ZJFalha><Mensagem><descricao>USUARIO SEM PERMISSAO</descricao></Mensagem></ZJFalha></e:Detail>"
      "</e:Fault>"));
  // The SOAP 1.2 Reason text is not taken as the message, but the Detail element is still read for
  // its items.
  EXPECT_TRUE(f12.mensagem().isEmpty());
  ASSERT_EQ(f12.falhas().size(), 1u);

  // Records each message box instead of showing it, so the texts can be compared.
  MensagensGravadas mensagens;
  MostraFalhaServico(f11);
  MostraFalhaServico(f12);
  MostraFalhaServico(falha(Envelope("<Fault><faultstring>so isto</faultstring></Fault>")));
  MostraFalhaServico(
      falha(Envelope("<Fault><detail><ZJFalha><Mensagem><descricao>A</descricao></Mensagem>"
                     "<Mensagem><descricao/></Mensagem></ZJFalha></detail></Fault>")));
  // The box shows the descricao of the last message listed: for f11 the second of its first item;
  // for the faultstring-only fault and for the one whose last descricao is empty the generic
  // operation error appears instead.
  EXPECT_EQ(mensagens.textos(),
            QStringList({QStringLiteral("CNS NAO ENCONTRADO"), QStringLiteral("USUARIO SEM PERMISSAO"),
                         QString::fromUtf8("ERRO AO REALIZAR A OPERAÇÃO!"),
                         QString::fromUtf8("ERRO AO REALIZAR A OPERAÇÃO!")}));
  // Every box is a warning titled AVISO with only the OK button.
  for (const PedidoMensagem &p : mensagens.pedidos()) {
    EXPECT_EQ(p.titulo, QStringLiteral("AVISO"));
    EXPECT_EQ(p.tipo, TipoMensagem::Aviso);
    EXPECT_EQ(p.botoes, static_cast<Botoes>(Botao::Ok));
  }
}

TEST(RespostaNubrel, MensagensDeErro) {
  MensagensGravadas mensagens;
  // An empty message gives the generic query error, a resolution failure gives the "inacessível"
  // text, any other ErroConsulta is shown as is, and another exception shows its what().
  MostraErroConsulta(ErroConsulta(QString()));
  MostraErroConsulta(ErroConsulta(
      QString::fromUtf8("O nome ou o endereço do servidor não pôde ser resolvido - URL:https://x - SOAPAction:")));
  MostraErroConsulta(ErroConsulta(QStringLiteral("Connection refused - URL:https://x - SOAPAction:")));
  MostraErroConsulta(std::runtime_error("outro"));
  EXPECT_EQ(
      mensagens.textos(),
      QStringList({QStringLiteral("Erro ao realizar consulta!"), QString::fromUtf8("Consulta ao cartão inacessível!"),
                   QStringLiteral("Connection refused - URL:https://x - SOAPAction:"), QStringLiteral("outro")}));
}

// The whole query from the settings file, against the service.
TEST(ConsultaNubrel, PessoaEncontrada) {
  // The service writes its settings file into the test folder; ConsultaBaseFederal with only card
  // and screen reads the account from that file.
  PastaTeste pasta;
  MensagensGravadas mensagens;
  ServicoNubrel servico;
  servico.escreveCfg(pasta);
  PessoaNubrel p;
  p.nome = QString::fromUtf8("JOÃO D'ÁVILA & FILHOS");
  p.codigoEtniaIndigena = QStringLiteral("0001");
  servico.responde(ServicoNubrel::RespostaPessoa(p));

  TelaGravada tela;
  // No message box appears, and the steps run in order: wait shown, the person filled in, wait
  // hidden.
  ConsultaBaseFederal("898001160660007", tela.tela());
  EXPECT_TRUE(mensagens.textos().isEmpty()) << mensagens.textos().join('|').toStdString();
  EXPECT_EQ(tela.passos, QStringList({QStringLiteral("espera 1"), QString::fromUtf8("preenche JOÃO D'ÁVILA & FILHOS"),
                                      QStringLiteral("espera 0")}));
  ASSERT_TRUE(tela.recebido);
  const UsuarioYUQType &u = *tela.recebido;
  EXPECT_EQ(XSDateParaData(*u.dataNascimento), QDate(1980, 7, 5));
  EXPECT_EQ(u.Sexo->codigoSexo, "F");
  EXPECT_EQ(u.EtniaIndigena->codigoEtniaIndigena, "0001");
  EXPECT_EQ(u.Enderecos.at(0).complemento, "CASA 2");
  EXPECT_EQ(u.Telefones.at(0).DDD, 61);

  // What went over the wire: exactly the document, as text/xml, with no SOAPAction
  // and no Expect.
  ConfiguracaoNubrel conta = ContaDo(servico);
  // The body that reached the service equals MontaRequisicao with the same account and card.
  EXPECT_EQ(servico.requisicao(), MontaRequisicao(conta, "898001160660007"));
  EXPECT_TRUE(servico.requisicao().contains("<NS4:numeroCNS>898001160660007</NS4:numeroCNS>"));
  // Headers are lowercased so that names compare whatever case the client sends them in.
  const QByteArray cab = servico.cabecalhos().toLower();
  EXPECT_TRUE(cab.contains("content-type: text/xml\n")) << cab.toStdString();
  EXPECT_FALSE(cab.contains("soapaction")) << cab.toStdString();
  EXPECT_FALSE(cab.contains("expect")) << cab.toStdString();

  // An answer without a person record reaches the fill method as nothing.
  servico.responde(ServicoNubrel::RespostaSemPessoa());
  TelaGravada vazia;
  // This query takes the account directly instead of reading the settings file.
  ConsultaBaseFederal(conta, "1", vazia.tela());
  EXPECT_EQ(vazia.passos,
            QStringList({QStringLiteral("espera 1"), QStringLiteral("preenche nada"), QStringLiteral("espera 0")}));
  EXPECT_TRUE(mensagens.textos().isEmpty());

  // An error of the fill method is shown like a query error.
  servico.responde(ServicoNubrel::RespostaPessoa());
  // The fill method's exception is shown as a message box with its what(); the service counted one
  // request for each of the three queries.
  TelaConsulta falha{[](bool) {}, [](const UsuarioYUQType *) { throw std::runtime_error("falhou o preenchimento"); }};
  ConsultaBaseFederal(conta, "1", falha);
  EXPECT_EQ(mensagens.textos(), QStringList({QStringLiteral("falhou o preenchimento")}));
  EXPECT_EQ(servico.pedidos(), 3);
}

// Answers of the service that end in a message box; the fill method is never called
// and the wait indicator is hidden again.
TEST(ConsultaNubrel, RespostasComAviso) {
  ServicoNubrel servico;
  const ConfiguracaoNubrel conta = ContaDo(servico);
  // Each case gives the service's body and HTTP status and a text the single message must contain;
  // %1 stands for the service URL.
  const struct {
    QByteArray corpo;
    int status;
    QString aviso;
  } casos[] = {
      {ServicoNubrel::RespostaFalha(QStringLiteral("CNS NAO CADASTRADO")), 500, QStringLiteral("CNS NAO CADASTRADO")},
      {"<html>not here</html>", 404, QStringLiteral("HTTP 404 - URL:%1 - SOAPAction:")},
      {"<html><body>erro</body>", 500, QStringLiteral("Resposta da base federal não é um XML válido")},
      {"", 200, QStringLiteral("Invalid SOAP Response")},
  };
  MensagensGravadas mensagens;
  for (const auto &c : casos) {
    servico.responde(c.corpo, c.status);
    // Cleared for each case so exactly one message box per answer is checked.
    mensagens.limpa();
    TelaGravada tela;
    ConsultaBaseFederal(conta, "898001160660007", tela.tela());
    const QString esperado = c.aviso.contains(QLatin1String("%1")) ? c.aviso.arg(servico.url()) : c.aviso;
    ASSERT_EQ(mensagens.textos().size(), 1) << esperado.toStdString();
    EXPECT_TRUE(mensagens.textos()[0].contains(QString::fromUtf8(esperado.toUtf8())))
        << mensagens.textos()[0].left(300).toStdString() << " / " << esperado.toStdString();
    // Only the wait indicator moves: shown, then hidden, with no fill call.
    EXPECT_EQ(tela.passos, QStringList({QStringLiteral("espera 1"), QStringLiteral("espera 0")}));
  }
}

// An answer of 16 MB is read whole; one byte more is refused.
TEST(ConsultaNubrel, RespostaDeAte16MB) {
  ServicoNubrel servico;
  const ConfiguracaoNubrel conta = ContaDo(servico);
  const QByteArray pessoa = ServicoNubrel::RespostaPessoa();
  // Exactly 16*1024*1024 bytes: the person answer followed by blanks.
  const QByteArray limite = pessoa + QByteArray(16 * 1024 * 1024 - pessoa.size(), ' ');
  MensagensGravadas mensagens;

  servico.responde(limite);
  TelaGravada inteira;
  ConsultaBaseFederal(conta, "1", inteira.tela());
  EXPECT_TRUE(mensagens.textos().isEmpty()) << mensagens.textos().join('|').left(300).toStdString();
  EXPECT_EQ(inteira.passos, QStringList({QStringLiteral("espera 1"), QStringLiteral("preenche MARIA DA SILVA"),
                                         QStringLiteral("espera 0")}));

  // One byte past the limit, refused with a message giving the limit and the URL.
  servico.responde(limite + ' ');
  TelaGravada grande;
  ConsultaBaseFederal(conta, "1", grande.tela());
  EXPECT_EQ(mensagens.textos(),
            QStringList({QStringLiteral("A resposta da base federal passa de 16 MB - URL:%1 - SOAPAction:")
                             .arg(QString::fromLatin1(servico.url()))}));
  EXPECT_EQ(grande.passos, QStringList({QStringLiteral("espera 1"), QStringLiteral("espera 0")}));
}

// A service that takes the request and sends nothing back is given up once it has been
// silent for the limit (here 1 s; 10 s would pass before it answers).
TEST(ConsultaNubrel, ServicoEmSilencio) {
  ServicoNubrel servico;
  ConfiguracaoNubrel conta = ContaDo(servico);
  conta.esperaMaxima = 1;
  servico.responde(ServicoNubrel::RespostaPessoa(), 200, 10);
  MensagensGravadas mensagens;
  TelaGravada tela;
  // The message is the transport's own text for a one-second silence, followed by the URL and
  // SOAPAction suffix.
  ConsultaBaseFederal(conta, "1", tela.tela());
  ASSERT_EQ(mensagens.textos().size(), 1);
  EXPECT_EQ(mensagens.textos()[0], QString::fromUtf8("Falha na comunicação com a base federal: Operation too slow. "
                                                     "Less than 1 bytes/sec transferred the last 1 seconds - URL:%1 - "
                                                     "SOAPAction:")
                                       .arg(QString::fromLatin1(servico.url())));
  EXPECT_EQ(tela.passos, QStringList({QStringLiteral("espera 1"), QStringLiteral("espera 0")}));
}

TEST(ConsultaNubrel, FalhasDeTransporte) {
  ServicoNubrel servico;
  // A local port with nothing listening, so the connection is refused.
  const SoqueteLocal fechada = SoqueteLocal::SemEscuta();
  const QByteArray recusado = "https://127.0.0.1:" + QByteArray::number(fechada.porta()) + "/nubrel";

  // A name no resolver sends out, whatever the machine's network: a label of more than
  // 63 characters (the C library refuses to make a query of it), under the reserved TLD.
  ConfiguracaoNubrel sem_resolver = ContaDo(servico);
  sem_resolver.url = "https://" + QByteArray(64, 'n') + ".invalid/nubrel";
  ConfiguracaoNubrel porta_fechada = ContaDo(servico);
  porta_fechada.url = recusado;
  // The service's certificate is not trusted without its authority.
  ConfiguracaoNubrel sem_certificado = ContaDo(servico);
  sem_certificado.certificado.clear();
  ConfiguracaoNubrel http = ContaDo(servico);
  // Plain http is refused with its own message before any request is made.
  http.url.replace("https:", "http:");
  ConfiguracaoNubrel vazio = ContaDo(servico);
  // An empty URL is refused with the message saying the address is not configured.
  vazio.url.clear();

  // For each account, how the single message must begin and end.
  const struct {
    ConfiguracaoNubrel conta;
    QString comeco;
    QString fim;
  } casos[] = {
      {sem_resolver, QString::fromUtf8("Consulta ao cartão inacessível!"), {}},
      {porta_fechada, QString::fromUtf8("Falha na comunicação com a base federal: "),
       QStringLiteral(" - URL:") + QString::fromLatin1(recusado) + QStringLiteral(" - SOAPAction:")},
      {sem_certificado, QString::fromUtf8("Falha na comunicação com a base federal: "),
       QStringLiteral(" - URL:") + servico.url() + QStringLiteral(" - SOAPAction:")},
      {http, QString::fromUtf8("A base federal só é consultada por https - URL:http://"),
       QStringLiteral(" - SOAPAction:")},
      {vazio, QString::fromUtf8("O endereço da base federal não está configurado"), {}},
  };
  MensagensGravadas mensagens;
  for (const auto &c : casos) {
    mensagens.limpa();
    TelaGravada tela;
    ConsultaBaseFederal(c.conta, "1", tela.tela());
    ASSERT_EQ(mensagens.textos().size(), 1);
    const QString t = mensagens.textos()[0];
    EXPECT_TRUE(t.startsWith(c.comeco) && t.endsWith(c.fim)) << t.toStdString();
    // A message equal to the URL suffix alone would mean the transport's text is missing.
    EXPECT_NE(t, c.fim) << "the transport's own text comes first";
    // The password from Conta must never appear in the message shown.
    EXPECT_FALSE(t.contains(QLatin1String("s3nh@"))) << t.toStdString();
    EXPECT_EQ(tela.passos, QStringList({QStringLiteral("espera 1"), QStringLiteral("espera 0")}));
  }
  // None of these reached the service with the password.
  EXPECT_EQ(servico.pedidos(), 0);
}
