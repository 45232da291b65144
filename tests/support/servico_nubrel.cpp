#include "tests/support/servico_nubrel.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include "core/base/ini_file.h"
#include "core/base/texto.h"
#include "tests/support/fixtures.h"

namespace {

// The service: answers every POST with the files of its folder (resposta.bin,
// status.txt, atraso.txt, read at each request) and keeps the request it got
// (requisicao.bin, cabecalhos.txt, pedidos.txt). Files are replaced whole, so the
// test never reads half of one.
const char *const kServidor = R"PY(
import http.server, os, ssl, sys, time

pasta = sys.argv[1]

def le(nome, padrao):
    try:
        with open(os.path.join(pasta, nome), 'rb') as f:
            return f.read()
    except OSError:
        return padrao

def grava(nome, dados):
    tmp = os.path.join(pasta, nome + '.tmp')
    with open(tmp, 'wb') as f:
        f.write(dados)
    os.replace(tmp, os.path.join(pasta, nome))

class Servico(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_POST(self):
        tamanho = int(self.headers.get('Content-Length', '0'))
        corpo = self.rfile.read(tamanho)
        linhas = ''.join('%s: %s\n' % (k, v) for k, v in self.headers.items())
        grava('requisicao.bin', corpo)
        grava('cabecalhos.txt', linhas.encode('utf-8'))
        grava('pedidos.txt', str(int(le('pedidos.txt', b'0')) + 1).encode())
        time.sleep(float(le('atraso.txt', b'0')))
        resposta = le('resposta.bin', b'')
        try:
            self.send_response(int(le('status.txt', b'200')))
            self.send_header('Content-Type', 'text/xml; charset=utf-8')
            self.send_header('Content-Length', str(len(resposta)))
            self.end_headers()
            self.wfile.write(resposta)
        except OSError:
            pass

servidor = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Servico)
servidor.daemon_threads = True
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(os.path.join(pasta, 'cert.pem'), os.path.join(pasta, 'key.pem'))
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
grava('porta.txt', str(servidor.server_address[1]).encode())
servidor.serve_forever()
)PY";

QByteArray LeArquivo(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void GravaArquivo(const QString &path, const QByteArray &dados) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    ADD_FAILURE() << "could not write " << path.toStdString();
}

QString Escapa(const QString &s) { return s.toHtmlEscaped(); }

QByteArray Envelope(const QString &corpo) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                         "<soap:Body>") +
          corpo + QStringLiteral("</soap:Body></soap:Envelope>"))
      .toUtf8();
}

}  // namespace

ServicoNubrel::ServicoNubrel() {
  if (!dir_.isValid()) {
    ADD_FAILURE() << "no temporary folder for the register service";
    return;
  }
  const QString cert = dir_.filePath(QStringLiteral("cert.pem"));
  const QString key = dir_.filePath(QStringLiteral("key.pem"));
  QProcess openssl;
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                 key, QStringLiteral("-out"), cert});
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
    ADD_FAILURE() << "openssl failed: " << openssl.readAll().toStdString();
    return;
  }
  responde(RespostaSemPessoa());
  GravaArquivo(dir_.filePath(QStringLiteral("servidor.py")), kServidor);

  processo_ = std::make_unique<QProcess>();
  processo_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  processo_->start(QStringLiteral("python3"), {dir_.filePath(QStringLiteral("servidor.py")), dir_.path()});
  if (!processo_->waitForStarted(10000)) {
    ADD_FAILURE() << "python3 did not start";
    processo_.reset();
    return;
  }
  const QString porta = dir_.filePath(QStringLiteral("porta.txt"));
  QDeadlineTimer prazo(15000);
  while (!QFile::exists(porta) && !prazo.hasExpired() && processo_->state() == QProcess::Running) QThread::msleep(20);
  const QByteArray numero = LeArquivo(porta).trimmed();
  if (numero.isEmpty()) {
    ADD_FAILURE() << "the register service did not start";
    return;
  }
  url_ = "https://127.0.0.1:" + numero + "/nubrel";
}

ServicoNubrel::~ServicoNubrel() {
  if (!processo_) return;
  processo_->kill();
  processo_->waitForFinished(5000);
}

void ServicoNubrel::responde(const QByteArray &corpo, int status, int atrasoSegundos) {
  GravaArquivo(dir_.filePath(QStringLiteral("resposta.bin")), corpo);
  GravaArquivo(dir_.filePath(QStringLiteral("status.txt")), QByteArray::number(status));
  GravaArquivo(dir_.filePath(QStringLiteral("atraso.txt")), QByteArray::number(atrasoSegundos));
}

QString ServicoNubrel::certificado() const { return dir_.filePath(QStringLiteral("cert.pem")); }

QByteArray ServicoNubrel::requisicao() const { return LeArquivo(dir_.filePath(QStringLiteral("requisicao.bin"))); }

QByteArray ServicoNubrel::cabecalhos() const { return LeArquivo(dir_.filePath(QStringLiteral("cabecalhos.txt"))); }

int ServicoNubrel::pedidos() const { return LeArquivo(dir_.filePath(QStringLiteral("pedidos.txt"))).trimmed().toInt(); }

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

QByteArray ServicoNubrel::RespostaSemPessoa() {
  return Envelope(
      QStringLiteral("<responseConsultar xmlns=\"http://servicos.nubrel.teste/nubrel/v5r0/nubrelservice\"/>"));
}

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
