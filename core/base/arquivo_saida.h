#pragma once
// A file the program writes whole (remittance files, reports): an earlier file of the
// name is deleted first, every write is checked, and a file that was not completed
// (a failed write, or an error of the caller before conclui) is deleted, so that no
// file is left looking whole. Every failure raises std::runtime_error naming the path.

#include <QFile>
#include <QString>

class ArquivoSaida {
 public:
  explicit ArquivoSaida(const QString &caminho);
  ~ArquivoSaida();
  ArquivoSaida(const ArquivoSaida &) = delete;
  ArquivoSaida &operator=(const ArquivoSaida &) = delete;

  void escreve(const char *dados, qsizetype tamanho);
  void escreve(const QByteArray &dados) { escreve(dados.constData(), dados.size()); }
  // Closes the file complete; without this call it is deleted.
  void conclui();

 private:
  [[noreturn]] void falha(const char *acao);

  QFile f_;
  bool concluido_ = false;
};
