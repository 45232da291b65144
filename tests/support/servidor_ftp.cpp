#include "tests/support/servidor_ftp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

#include "core/base/ini_file.h"
#include "core/base/configuracao.h"

QByteArray Sha256Hex(const QByteArray &dados) {
  return QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex();
}

ServidorFtpTeste::ServidorFtpTeste() {
  if (!raiz_.isValid() || !aux_.isValid()) throw std::runtime_error("no temporary folder");
  QDir(raiz_.path()).mkpath(QStringLiteral("RUXYUQ/ZOK"));
  QDir(raiz_.path()).mkpath(QStringLiteral("RUXYUQ/RUX"));
  gravaConfig();
  processo_.setProgram(QStringLiteral("/usr/bin/python3"));
  processo_.setArguments({QStringLiteral(ZOK_TEST_SUPPORT_DIR "/servidor_ftp.py"), raiz_.path(), QStringLiteral("zok"),
                          QStringLiteral("guestuser"), aux_.filePath(QStringLiteral("config.json"))});
  processo_.start();
  if (!processo_.waitForStarted(10000)) throw std::runtime_error("cannot start the test FTP server");
  QByteArray linha;
  while (!linha.contains('\n') && processo_.waitForReadyRead(30000)) linha += processo_.readAllStandardOutput();
  porta_ = linha.trimmed().toInt();
  if (porta_ <= 0)
    throw std::runtime_error("the test FTP server gave no port: " + processo_.readAllStandardError().toStdString());
  processo_.setReadChannel(QProcess::StandardError);
}

ServidorFtpTeste::~ServidorFtpTeste() {
  processo_.terminate();
  if (!processo_.waitForFinished(5000)) {
    processo_.kill();
    processo_.waitForFinished(5000);
  }
}

QByteArray ServidorFtpTeste::host() const { return "127.0.0.1:" + QByteArray::number(porta_); }

void ServidorFtpTeste::poe(const QString &caminho, const QByteArray &conteudo) {
  const QString alvo = QDir(raiz_.path()).filePath(caminho);
  QDir().mkpath(QFileInfo(alvo).absolutePath());
  QFile f(alvo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
    throw std::runtime_error("cannot write a file of the test FTP server");
}

void ServidorFtpTeste::poeSetup(const QString &nome, const QByteArray &conteudo, const QByteArray &digestoDe) {
  poe(QStringLiteral("RUXYUQ/ZOK/") + nome, conteudo);
  poe(QStringLiteral("RUXYUQ/ZOK/") + nome + QStringLiteral(".sha256"),
      Sha256Hex(digestoDe.isEmpty() ? conteudo : digestoDe) + "  " + nome.toUtf8() + "\n");
}

void ServidorFtpTeste::lista(const QString &pasta, const QStringList &nomes) {
  QJsonObject l = config_.value(QStringLiteral("listagens")).toObject();
  l.insert(pasta, QJsonArray::fromStringList(nomes));
  config_.insert(QStringLiteral("listagens"), l);
  gravaConfig();
}

void ServidorFtpTeste::corta(const QString &caminho, qint64 bytes) {
  QJsonObject c = config_.value(QStringLiteral("cortes")).toObject();
  c.insert(caminho, bytes);
  config_.insert(QStringLiteral("cortes"), c);
  gravaConfig();
}

void ServidorFtpTeste::emudece(const QStringList &comandos) {
  config_.insert(QStringLiteral("mudos"), QJsonArray::fromStringList(comandos));
  gravaConfig();
}

void ServidorFtpTeste::configura(const QByteArray &senha) const {
  IniFile cfg(configuracao::CaminhoCfg());
  cfg.writeString("FTP", "HOST", host());
  cfg.writeString("FTP", "USUARIO", "zok");
  cfg.writeString("FTP", "SENHA", senha);
  cfg.save();
}

QByteArray ServidorFtpTeste::registro() {
  // The server serves its clients one event after another and logs each session as it
  // opens: once a session of our own shows in the log, every client that came before it
  // has been logged.
  QTcpSocket sonda;
  sonda.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(porta_));
  if (!sonda.waitForConnected(30000)) throw std::runtime_error("cannot reach the test FTP server");
  const QByteArray marca = "127.0.0.1:" + QByteArray::number(sonda.localPort()) + "-";
  sondas_ << marca;
  QDeadlineTimer prazo(60000);
  while (!registro_.contains(marca + "[] FTP session opened")) {
    if (prazo.hasExpired()) throw std::runtime_error("the test FTP server never logged its probe");
    processo_.waitForReadyRead(100);
    registro_ += processo_.readAllStandardError();
  }
  sonda.abort();
  QByteArray sem;
  for (const QByteArray &linha : registro_.split('\n')) {
    bool daSonda = false;
    for (const QByteArray &s : sondas_) daSonda = daSonda || linha.contains(s);
    if (!daSonda && !linha.isEmpty()) sem += linha + '\n';
  }
  return sem;
}

void ServidorFtpTeste::gravaConfig() {
  QFile f(aux_.filePath(QStringLiteral("config.json")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QJsonDocument(config_).toJson()) < 0)
    throw std::runtime_error("cannot write the test FTP server's settings");
}
