/*
 * Drives the fake register service through files in its folder: the test side writes the answer,
 * HTTP status and delay as files there, and reads back the request body, header lines and request
 * count. One Servico per test program starts the python3 process through UnicoDoPrograma and
 * builds the URL from the port the process prints as its first line. Each ServicoNubrel takes that
 * folder and URL, removes the files of the last request and sets the answer with no person, so
 * every test starts from the same state. The static Resposta* functions build the SOAP bodies that
 * tests hand to responde.
 */
#include "tests/support/servico_nubrel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "core/base/ini_file.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"
#include "tests/support/servico_teste.h"

namespace {

// A missing or unreadable file gives an empty array; this is how requisicao() and cabecalhos() are
// empty before the first request and pedidos() gives 0.
QByteArray LeArquivo(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// QSaveFile writes to a temporary file and renames it on commit, so the service never reads a
// half-written answer. A failed write is recorded as a test failure rather than thrown.
void GravaArquivo(const QString &path, const QByteArray &dados) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    ADD_FAILURE() << "could not write " << path.toStdString();
}

// TAB, LF and CR as character references: the XML reader would turn a literal CR into LF.
QString Escapa(const QString &s) {
  // toHtmlEscaped runs first so the '&' of the references added below is not escaped again; for
  // example "A\tB" becomes "A&#9;B".
  QString e = s.toHtmlEscaped();
  e.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
  e.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
  e.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
  return e;
}

// Uses the SOAP 1.2 envelope namespace, while RespostaFalha builds its own SOAP 1.1 envelope.
QByteArray Envelope(const QString &corpo) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                         "<soap:Body>") +
          corpo + QStringLiteral("</soap:Body></soap:Envelope>"))
      .toUtf8();
}

// The service's process and folder, one for the whole test program.
struct Servico {
  // The folder is declared before processo because processo's initializer passes dir.path() to the
  // script, and members are built in declaration order. url likewise comes after processo.
  QTemporaryDir dir;
  ProcessoServico processo{QStringLiteral("the register service (python3 servico_nubrel.py)"),
                           QStringLiteral("python3"),
                           {QStringLiteral(ZOK_TEST_SUPPORT_DIR "/servico_nubrel.py"), dir.path()}};
  QByteArray url = "https://127.0.0.1:" + processo.pronto() + "/nubrel";
};

}  // namespace

// Both calls return the same object. The first call in the program may start the process and
// throw; after a failed start, every later call throws the same text.
ServicoNubrel::ServicoNubrel() : dir_(UnicoDoPrograma<Servico>().dir.path()), url_(UnicoDoPrograma<Servico>().url) {
  // Removing these files clears the request, headers and count left by the previous test, so
  // pedidos() is 0 again.
  for (const char *nome : {"requisicao.bin", "cabecalhos.txt", "pedidos.txt"}) QFile::remove(arquivo(nome));
  responde(RespostaSemPessoa());
}

QString ServicoNubrel::arquivo(const char *nome) const { return dir_ + QLatin1Char('/') + QLatin1String(nome); }

// Status and delay are written as decimal text; each file is replaced separately.
void ServicoNubrel::responde(const QByteArray &corpo, int status, int atrasoSegundos) {
  GravaArquivo(arquivo("resposta.bin"), corpo);
  GravaArquivo(arquivo("status.txt"), QByteArray::number(status));
  GravaArquivo(arquivo("atraso.txt"), QByteArray::number(atrasoSegundos));
}

QString ServicoNubrel::certificado() const { return arquivo("cert.pem"); }

QByteArray ServicoNubrel::requisicao() const { return LeArquivo(arquivo("requisicao.bin")); }

QByteArray ServicoNubrel::cabecalhos() const { return LeArquivo(arquivo("cabecalhos.txt")); }

// trimmed() drops a trailing line end before toInt(); no file or non-numeric text gives 0.
int ServicoNubrel::pedidos() const { return LeArquivo(arquivo("pedidos.txt")).trimmed().toInt(); }

// Each IniFile::write sets one key of section NUBREL; the certificate path is written in the local
// 8-bit encoding.
void ServicoNubrel::escreveCfg(const PastaTeste &pasta) const {
  const QString cfg = pasta.arquivo(QStringLiteral("ZOKMAG.cfg"));
  IniFile::write(cfg, "NUBREL", "URL", url_);
  IniFile::write(cfg, "NUBREL", "CNES", "1234567");
  IniFile::write(cfg, "NUBREL", "USUARIO", "ZOKUSER");
  IniFile::write(cfg, "NUBREL", "SENHA", "s3nh@");
  IniFile::write(cfg, "NUBREL", "NAMESPACE", "servicos.nubrel.teste");
  IniFile::write(cfg, "NUBREL", "CERTIFICADO", certificado().toLocal8Bit());
}

QByteArray ServicoNubrel::RespostaPessoa(const PessoaNubrel &p) {
  QString e;
  // With semEndereco the list element stays but is empty, which is a different case from an
  // address whose fields are empty strings.
  if (!p.semEndereco)
    e = QStringLiteral(
            "<Enderecos><Endereco><TipoLogradouro><codigoTipoLogradouro>%1</codigoTipoLogradouro>"
            "</TipoLogradouro><nomeLogradouro>%2</nomeLogradouro><numero>%3</numero>"
            "<complemento>%4</complemento><Bairro><descricaoBairro>%5</descricaoBairro></Bairro>"
            "<CEP><numeroCEP>%6</numeroCEP></CEP><Municipio><codigoMunicipio>%7</codigoMunicipio>"
            "</Municipio></Endereco></Enderecos>")
            .arg(Escapa(p.codigoTipoLogradouro), Escapa(p.nomeLogradouro), Escapa(p.numero), Escapa(p.complemento),
                 Escapa(p.descricaoBairro), Escapa(p.numeroCEP), Escapa(p.codigoMunicipio));
  else
    e = QStringLiteral("<Enderecos/>");
  QString t;
  if (!p.semTelefone)
    t = QStringLiteral("<Telefones><Telefone><DDD>%1</DDD><numeroTelefone>%2</numeroTelefone></Telefone></Telefones>")
            .arg(Escapa(p.DDD), Escapa(p.numeroTelefone));
  else
    t = QStringLiteral("<Telefones/>");
  // The multi-argument arg() replaces %1 to %6 in one pass, so a value holding "%2" is not
  // replaced again. The address and phone parts are appended after arg() for the same reason.
  const QString pessoa = QStringLiteral(
                             "<responseConsultar xmlns=\"http://servicos.nubrel.teste/nubrel/v5r0/nubrelservice\">"
                             "<UsuarioYUQ><NomeCompleto><Nome>%1</Nome></NomeCompleto>"
                             "<dataNascimento>%2</dataNascimento><Sexo><codigoSexo>%3</codigoSexo></Sexo>"
                             "<RacaCor><codigoRacaCor>%4</codigoRacaCor></RacaCor>"
                             "<EtniaIndigena><codigoEtniaIndigena>%5</codigoEtniaIndigena></EtniaIndigena>"
                             "<DadosNacionalidade><PaisNascimento><codigoPais>%6</codigoPais></PaisNascimento>"
                             "</DadosNacionalidade>")
                             .arg(Escapa(p.nome), Escapa(p.dataNascimento), Escapa(p.codigoSexo),
                                  Escapa(p.codigoRacaCor), Escapa(p.codigoEtniaIndigena), Escapa(p.codigoPais)) +
                         e + t + QStringLiteral("</UsuarioYUQ></responseConsultar>");
  return Envelope(pessoa);
}

// An empty, self-closing responseConsultar with no UsuarioYUQ inside, which stands for a register
// with no person.
QByteArray ServicoNubrel::RespostaSemPessoa() {
  return Envelope(
      QStringLiteral("<responseConsultar xmlns=\"http://servicos.nubrel.teste/nubrel/v5r0/nubrelservice\"/>"));
}

// The fault code and faultstring are fixed; only `descricao` varies, and it is escaped into the
// single message.
QByteArray ServicoNubrel::RespostaFalha(const QString &descricao) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                         "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Falha</faultstring><detail>"
                         "<ZJFalha><Identificador>1</Identificador><Mensagem><codigo>E1</codigo>"
                         "<descricao>%1</descricao></Mensagem></ZJFalha></detail></soap:Fault>"
                         "</soap:Body></soap:Envelope>")
              .arg(Escapa(descricao)))
      .toUtf8();
}
