/*
 * Keeps an INI file as its list of lines, so an edit touches only one line. The constructor splits
 * the file and records its line-end style. Look-ups find a section header, then a key before the
 * next header. writeString edits or inserts one line in memory, and save joins the lines back.
 * Names match after trimming and upper-casing, and the first matching section and key win.
 */
#include "core/base/ini_file.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/base/arquivo_saida.h"
#include "core/base/texto.h"

namespace {

bool mesmoNome(const QByteArray &a, const QByteArray &b) {
  return texto::Maiuscula(texto::Trim(a)) == texto::Maiuscula(texto::Trim(b));
}

// "[name]" -> name, or empty when the line is not a section header.
bool secaoDaLinha(const QByteArray &line, QByteArray *name) {
  QByteArray t = texto::Trim(line);
  // Text after the first "]" is ignored, so "[Geral] ;x" gives "Geral"; a "[" with no "]" is
  // neither a header nor a key.
  if (t.size() < 2 || t.front() != '[') return false;
  qsizetype close = t.indexOf(']');
  if (close < 0) return false;
  *name = t.mid(1, close - 1);
  return true;
}

bool chaveDaLinha(const QByteArray &line, QByteArray *key, QByteArray *value) {
  QByteArray t = texto::TrimLeft(line);
  // Comment lines (";") and lines opening with "[" are never keys; the value is everything after
  // the first "=", so "a=b=c" reads "b=c".
  if (t.isEmpty() || t.front() == ';' || t.front() == '[') return false;
  qsizetype eq = line.indexOf('=');
  if (eq < 0) return false;
  *key = texto::Trim(line.left(eq));
  if (value) *value = texto::Trim(line.mid(eq + 1));
  return true;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray all = f.readAll();
  // Any CR LF makes the file CR LF, bare LF alone makes it LF, and a file with no line end keeps
  // the CR LF default.
  if (all.contains("\r\n"))
    eol_ = "\r\n";
  else if (all.contains('\n'))
    eol_ = "\n";
  // Records a final line break, counting an empty file as having one, so save writes it back; that
  // break adds no empty line because the loop stops at the end.
  finalEol_ = all.isEmpty() || all.endsWith('\n');
  qsizetype start = 0;
  while (start < all.size()) {
    qsizetype nl = all.indexOf('\n', start);
    qsizetype end = nl < 0 ? all.size() : nl;
    QByteArray line = all.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    lines_.push_back({line});
    if (nl < 0) break;
    start = nl + 1;
  }
}

int IniFile::findSection(const QByteArray &section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    QByteArray name;
    if (secaoDaLinha(lines_[i].text, &name) && mesmoNome(name, section)) return static_cast<int>(i);
  }
  return -1;
}

int IniFile::findKey(int sectionLine, const QByteArray &key) const {
  for (size_t i = static_cast<size_t>(sectionLine) + 1; i < lines_.size(); ++i) {
    QByteArray name;
    // The scan stops at the next header, and lines above the first header belong to no section and
    // are never found.
    if (secaoDaLinha(lines_[i].text, &name)) break;
    QByteArray k;
    if (chaveDaLinha(lines_[i].text, &k, nullptr) && mesmoNome(k, key)) return static_cast<int>(i);
  }
  return -1;
}

bool IniFile::hasKey(const QByteArray &section, const QByteArray &key) const {
  int s = findSection(section);
  return s >= 0 && findKey(s, key) >= 0;
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key, const QByteArray &fallback) const {
  int s = findSection(section);
  if (s < 0) return fallback;
  int k = findKey(s, key);
  if (k < 0) return fallback;
  QByteArray name, value;
  chaveDaLinha(lines_[static_cast<size_t>(k)].text, &name, &value);
  return value;
}

void IniFile::writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value) {
  const QByteArray clean = texto::SemControles(value);
  int s = findSection(section);
  if (s < 0) {
    // A new section is parted from a non-blank last line by one empty line and keeps the caller's
    // spelling of the section and key.
    if (!lines_.empty() && !texto::Trim(lines_.back().text).isEmpty()) lines_.push_back({{}});
    lines_.push_back({"[" + section + "]"});
    lines_.push_back({key + "=" + clean});
    return;
  }
  int k = findKey(s, key);
  if (k >= 0) {
    QByteArray &line = lines_[static_cast<size_t>(k)].text;
    // Keeps the line up to and including its "=", with the stored key spelling and spacing, and
    // replaces only the value: "Key = 1" becomes "Key =2".
    line = line.left(line.indexOf('=') + 1) + clean;
    return;
  }
  // After the last non-blank line of the section.
  size_t insertAt = static_cast<size_t>(s) + 1;
  // Blank lines after the last entry stay after the new key: with "[A]", "x=1", "", "[B]" the key
  // goes in at index 2.
  for (size_t i = insertAt; i < lines_.size(); ++i) {
    QByteArray name;
    if (secaoDaLinha(lines_[i].text, &name)) break;
    if (!texto::Trim(lines_[i].text).isEmpty()) insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{key + "=" + clean});
}

void IniFile::save() const {
  ArquivoSaida f(path_, ArquivoSaida::Acesso::Comum);
  QByteArray all;
  for (size_t i = 0; i < lines_.size(); ++i) {
    all += lines_[i].text;
    // A line end is written between lines, and after the last one only when the file that was read
    // ended with one.
    if (i + 1 < lines_.size() || finalEol_) all += eol_;
  }
  f.escreve(all);
  f.conclui();
}

void IniFile::write(const QString &path, const QByteArray &section, const QByteArray &key, const QByteArray &value) {
  IniFile ini(path);
  ini.writeString(section, key, value);
  ini.save();
}

QString ArquivoSemCaixa(const QString &folder, const QString &name) {
  QDir dir(folder);
  const QStringList entries =
      dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // An exact spelling never enters this branch; when one is present the loop breaks and the exact
  // name is returned.
  for (const QString &e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0 && e != name) {
      // Prefer an exact match when both spellings exist.
      if (entries.contains(name)) break;
      return dir.filePath(e);
    }
  return dir.filePath(name);
}
