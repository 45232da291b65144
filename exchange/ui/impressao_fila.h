#pragma once
// The print jobs of every screen that prints: the check of a job handed to a CUPS
// queue, and a job the print dialog sends to a file.

#include <QString>

class QPrinter;

// Called right after the painter on `impressora` ended: when that sent a job to a CUPS
// queue (not a file, not the pages of a print preview), raises std::runtime_error with
// "Não foi possível imprimir em " + the queue + ": " + the scheduler's text if the
// queue did not take it.
void ConfereEnvioFila(QPrinter &impressora);

// A job the print dialog sends to a file ("Imprimir para arquivo (PDF)") is written as
// every report file of the program: while this lives, the printer writes a hidden
// temporary file beside the chosen one, created readable by the operator only, and
// conclui puts it in the chosen file's place (a file it replaces keeps its mode).
// Without conclui (a failure) the temporary file is deleted and an earlier file of
// the name stays whole. A job for a queue, or the pages of a print preview, are left
// as they are. Create it before the painter begins on `impressora` and let it go
// after the painter ended; it raises std::runtime_error naming the chosen file when
// the temporary file cannot be created or put in place.
class ImpressaoEmArquivo {
 public:
  explicit ImpressaoEmArquivo(QPrinter &impressora);
  ~ImpressaoEmArquivo();
  ImpressaoEmArquivo(const ImpressaoEmArquivo &) = delete;
  ImpressaoEmArquivo &operator=(const ImpressaoEmArquivo &) = delete;
  // After the painter ended: a job that drew nothing leaves no file.
  void conclui();

 private:
  QPrinter &impressora_;
  QString arquivo_, temporario_;
  int fd_ = -1;
};
