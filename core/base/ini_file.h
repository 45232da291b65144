#pragma once
// INI files of the program (ZOKMAG.ini, ZOKMAG.cfg, NewVersao.ini): Windows-1252
// text, section and key names matched without regard to case. Writing a key
// changes only that key's line; every other line of the file is kept as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
 public:
  // Reads `path` if it exists; a missing file is an empty INI.
  explicit IniFile(QString path);

  const QString &path() const { return path_; }

  // The value of `key` in `section`, blanks around it removed; `fallback` when absent.
  QByteArray readString(const QByteArray &section, const QByteArray &key, const QByteArray &fallback = {}) const;
  bool hasKey(const QByteArray &section, const QByteArray &key) const;
  // Sets the value in memory; save() writes the file.
  void writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
  // Writes the file through a temporary file and a rename; throws std::runtime_error on failure.
  void save() const;

  // Shorthand: sets a value and saves at once.
  static void write(const QString &path, const QByteArray &section, const QByteArray &key, const QByteArray &value);

 private:
  struct Line {
    QByteArray text;  // without the line break
  };
  int findSection(const QByteArray &section) const;
  int findKey(int sectionLine, const QByteArray &key) const;

  QString path_;
  std::vector<Line> lines_;
  QByteArray eol_ = "\r\n";
  bool finalEol_ = true;
};

// The entry of `folder` whose name equals `name` without regard to case, or
// folder + "/" + name when there is none.
QString ArquivoSemCaixa(const QString &folder, const QString &name);
