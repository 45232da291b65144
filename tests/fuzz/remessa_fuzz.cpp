// libFuzzer target of the remittance reader: every input is read as the import reads a
// file (line splitter, header, each data line cut and checked, the refusal list), under
// the working competence the header names and under a fixed one. Any crash or sanitizer
// report is a fault; the reader has no error of its own to throw.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "core/base/divisor_linhas.h"
#include "core/base/funcoes_padrao.h"
#include "exchange/leitor_remessa.h"

namespace {

void Le(QByteArrayView texto, const QByteArray &atual) {
  using namespace leitura_remessa;
  DivisorLinhas d(texto);
  QByteArrayView linha;
  const Cabecalho cab = LeCabecalho(d.proxima(linha) ? linha : QByteArrayView(), atual);
  if (!cab.aceito) return;
  const LeitorRemessa leitor(cab, atual, [](const QByteArray &pa, const QByteArray &) { return pa.endsWith('2'); });
  ListaRecusa recusa;
  std::unordered_set<std::string> chaves;
  LinhaLida l;
  while (d.proxima(linha)) {
    leitor.le(linha, l);
    if (l.situacao == Situacao::ForaDaJanela) recusa.adiciona(l.bruta);
    if (l.situacao == Situacao::Aceita) {
      const remessa::LinhaRemessa &v = l.valores;
      chaves.insert((v.uid + v.cmp + v.cnsmed + v.cbo + v.flh + v.seq).toStdString());
      // The accepted line is written again in its layout: the writer meets what the reader
      // left, whatever the length of the line it was cut from.
      remessa::LinhaRemessa outra = v;
      outra.qtP = QByteArray::number(l.quantidade);
      if (remessa::RegistroLinha(outra, leitor.layout(), false).size() !=
          remessa::TamanhoRegistro(leitor.layout(), l.individualizada))
        __builtin_trap();
    }
  }
  (void)recusa.texto();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArrayView texto(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  Le(texto, "201512");
  // The competence the header names, when it has six digits, so that most inputs get past it.
  for (const qsizetype pos : {qsizetype(7), qsizetype(5)}) {
    if (texto.size() >= pos + 6) {
      const QByteArray cmp = texto.sliced(pos, 6).toByteArray();
      if (CompetenciaValida(cmp)) Le(texto, cmp);
    }
  }
  return 0;
}
