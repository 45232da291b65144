/*
 * Runs one FTP server per test program and controls it through a JSON settings file and its stderr
 * log. Servidor starts the script with the root folder, user, password and settings path, and
 * reads the port from the first stdout line; Unico rejects a port that is not positive. Each
 * ServidorFtpTeste empties the root, recreates the two update folders, writes its still-empty
 * settings and notes how long the log is, so that its reads of the log cover only its own test.
 * lista, corta, segura and emudece add keys to config_ and rewrite the whole file.
 */
#include "tests/support/servidor_ftp.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>
#include <string>

#include "core/base/configuracao.h"
#include "core/base/ini_file.h"

// Always 64 lower-case hexadecimal characters, whatever the length of the input, including an
// empty one.
QByteArray Sha256Hex(const QByteArray &dados) {
  return QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex();
}

namespace {

// The server's process, its root and its settings file, one for the whole test program.
struct Servidor {
  // raiz and aux come before processo because its initializer uses both. config.json is kept in
  // aux because each test empties raiz.
  QTemporaryDir raiz;
  QTemporaryDir aux;
  // Debian's own python3, the one its pyftpdlib package is installed for.
  ProcessoServico processo{QStringLiteral("the test FTP server (/usr/bin/python3 servidor_ftp.py)"),
                           QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral(ZOK_TEST_SUPPORT_DIR "/servidor_ftp.py"), raiz.path(), QStringLiteral("zok"),
                            QStringLiteral("guestuser"), config()}};
  // A first line that is not a number gives 0, which Unico turns into an error.
  int porta = processo.pronto().toInt();

  QString config() const { return aux.filePath(QStringLiteral("config.json")); }
};

// Checked at every use, so a server with no port fails every test that uses it.
Servidor &Unico() {
  Servidor &s = UnicoDoPrograma<Servidor>();
  if (s.porta <= 0) throw std::runtime_error("the test FTP server gave no port: " + s.processo.pronto().toStdString());
  return s;
}

}  // namespace

ServidorFtpTeste::ServidorFtpTeste() {
  Servidor &s = Unico();
  QDir raiz(s.raiz.path());
  // A symbolic link to a folder is removed as a file, so the folder it points to is not emptied.
  // Any entry that cannot be removed stops the constructor.
  for (const QFileInfo &f : raiz.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    if (f.isDir() && !f.isSymLink() ? !QDir(f.absoluteFilePath()).removeRecursively()
                                    : !QFile::remove(f.absoluteFilePath()))
      throw std::runtime_error("cannot empty the test FTP server's folder");
  raiz.mkpath(QStringLiteral("RUXYUQ/ZOK"));
  raiz.mkpath(QStringLiteral("RUXYUQ/RUX"));
  // config_ is empty in a new object, so this clears the listings, cuts, holds and silenced
  // commands of the previous test.
  gravaConfig();
  // A byte offset into the log; segurando and registro only look past it.
  inicioRegistro_ = s.processo.registro().size();
}

QByteArray ServidorFtpTeste::host() const { return "127.0.0.1:" + QByteArray::number(Unico().porta); }

QString ServidorFtpTeste::raiz() const { return Unico().raiz.path(); }

// Creates any missing parent folders; Truncate replaces an existing file's content.
void ServidorFtpTeste::poe(const QString &caminho, const QByteArray &conteudo) {
  const QString alvo = QDir(raiz()).filePath(caminho);
  QDir().mkpath(QFileInfo(alvo).absolutePath());
  QFile f(alvo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
    throw std::runtime_error("cannot write a file of the test FTP server");
}

// The digest file has the form "<hex>  <name>\n". Passing `digestoDe` publishes a digest that does
// not match the content.
void ServidorFtpTeste::poeSetup(const QString &nome, const QByteArray &conteudo, const QByteArray &digestoDe) {
  poe(QStringLiteral("RUXYUQ/ZOK/") + nome, conteudo);
  poe(QStringLiteral("RUXYUQ/ZOK/") + nome + QStringLiteral(".sha256"),
      Sha256Hex(digestoDe.isEmpty() ? conteudo : digestoDe) + "  " + nome.toUtf8() + "\n");
}

// Both the listing and the filler are keyed by folder, so a second call for the same folder
// replaces both.
void ServidorFtpTeste::lista(const QString &pasta, const QStringList &nomes, qint64 enchimento) {
  QJsonObject l = config_.value(QStringLiteral("listagens")).toObject();
  l.insert(pasta, QJsonArray::fromStringList(nomes));
  config_.insert(QStringLiteral("listagens"), l);
  QJsonObject e = config_.value(QStringLiteral("enchimentos")).toObject();
  e.insert(pasta, enchimento);
  config_.insert(QStringLiteral("enchimentos"), e);
  gravaConfig();
}

void ServidorFtpTeste::corta(const QString &caminho, qint64 bytes) {
  QJsonObject c = config_.value(QStringLiteral("cortes")).toObject();
  c.insert(caminho, bytes);
  config_.insert(QStringLiteral("cortes"), c);
  gravaConfig();
}

void ServidorFtpTeste::segura(const QString &caminho, qint64 bytes) {
  QJsonObject c = config_.value(QStringLiteral("seguras")).toObject();
  c.insert(caminho, bytes);
  config_.insert(QStringLiteral("seguras"), c);
  gravaConfig();
}

// Looks for the exact line "segurando <caminho>" in the log written since this object was made.
bool ServidorFtpTeste::segurando(const QString &caminho) const {
  return Unico().processo.registro().mid(inicioRegistro_).contains("segurando " + caminho.toUtf8() + '\n');
}

void ServidorFtpTeste::emudece(const QStringList &comandos) {
  config_.insert(QStringLiteral("mudos"), QJsonArray::fromStringList(comandos));
  gravaConfig();
}

// Writes to the program's configuration path from configuracao::CaminhoCfg and saves all three
// keys in a single save().
void ServidorFtpTeste::configura(const QByteArray &senha) const {
  IniFile cfg(configuracao::CaminhoCfg());
  cfg.writeString("FTP", "HOST", host());
  cfg.writeString("FTP", "USUARIO", "zok");
  cfg.writeString("FTP", "SENHA", senha);
  cfg.save();
}

QByteArray ServidorFtpTeste::registro() {
  Servidor &s = Unico();
  // The server accepts connections in the order they came and logs each as it accepts
  // it, before it reads anything from it.
  const SoqueteLocal marca = SoqueteLocal::Conectado(s.porta);
  marcas_.push_back(" 127.0.0.1:" + QByteArray::number(marca.porta()) + "-[");
  QDeadlineTimer prazo(kEsperaUltimoRecursoMs);
  QByteArray log;
  while (!(log = s.processo.registro()).mid(inicioRegistro_).contains(marcas_.back())) {
    // Checked before the deadline so that a server that has ended is reported at once, with its
    // log.
    if (!s.processo.ativo()) throw std::runtime_error("the test FTP server ended:\n" + log.toStdString());
    if (prazo.hasExpired())
      throw std::runtime_error("the test FTP server did not log a connection within " +
                               std::to_string(kEsperaUltimoRecursoMs / 1000) + " s:\n" + log.toStdString());
    QThread::msleep(5);
  }
  // Lines holding any marker from this call or an earlier one are dropped, along with empty lines,
  // so only the test's own connections remain.
  QByteArray r;
  for (const QByteArray &linha : log.mid(inicioRegistro_).split('\n')) {
    bool minha = false;
    for (const QByteArray &m : marcas_) minha = minha || linha.contains(m);
    if (!minha && !linha.isEmpty()) r += linha + '\n';
  }
  return r;
}

void ServidorFtpTeste::gravaConfig() {
  // Replaced whole: the server reads it at every command.
  QSaveFile f(Unico().config());
  // The whole object is written each time, so keys set by earlier calls stay in effect.
  const QByteArray json = QJsonDocument(config_).toJson();
  if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit())
    throw std::runtime_error("cannot write the test FTP server's settings");
}
