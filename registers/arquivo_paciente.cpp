#include "registers/arquivo_paciente.h"

#include <QFile>
#include <stdexcept>

#include "core/base/arquivo_saida.h"
#include "core/base/divisor_linhas.h"
#include "core/base/funcoes_padrao.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "core/db/inicio_execucao.h"
#include "core/db/paciente_id.h"

namespace {

// The file's columns in file order: the Paciente member, its width.
struct Campo {
  QByteArray Paciente::*membro;
  int largura;
};
constexpr Campo kCampos[] = {
    {&Paciente::CNS, 15},         {&Paciente::NOME, 30},         {&Paciente::DTNASC, 8},      {&Paciente::SEXO, 1},
    {&Paciente::IBGE, 6},         {&Paciente::NACIONALIDADE, 3}, {&Paciente::RACA, 2},        {&Paciente::ETNIA, 4},
    {&Paciente::CEPPCN, 8},       {&Paciente::CO_LOGRAD, 3},     {&Paciente::LOGPCN, 30},     {&Paciente::CPLPCN, 10},
    {&Paciente::NUMPCN, 5},       {&Paciente::BAIRRO_PCNTE, 30}, {&Paciente::DDTEL_PCNTE, 2}, {&Paciente::TEL_PCNTE, 9},
    {&Paciente::EMAIL_PCNTE, 40},
};
// The columns of CADCNS read for the file, in file order.
constexpr const char *kColunasArquivo =
    "CNS, NOME, DTNASC, SEXO, IBGE, NACIONALIDADE, RACA, ETNIA, CEPPCN, CO_LOGRAD, LOGPCN, CPLPCN, NUMPCN, "
    "BAIRRO_PCNTE, DDTEL_PCNTE, TEL_PCNTE, EMAIL_PCNTE";

// Appends the value trimmed (bytes <= 0x20 at either end) and padded with blanks to
// the width: after it for the name, before it for every other column. Never cuts.
// True when the trimmed value is not empty.
bool AcrescentaCampo(QByteArray &linha, const QByteArray &valor, int largura, bool aDireita) {
  const char *ini = valor.constData();
  const char *fim = ini + valor.size();
  while (ini < fim && static_cast<unsigned char>(*ini) <= 0x20) ++ini;
  while (fim > ini && static_cast<unsigned char>(fim[-1]) <= 0x20) --fim;
  const qsizetype falta = largura - (fim - ini);
  if (!aDireita && falta > 0) linha.append(falta, ' ');
  linha.append(ini, fim - ini);
  if (aDireita && falta > 0) linha.append(falta, ' ');
  return fim > ini;
}

bool TemControle(const QByteArray &linha) {
  for (const char c : linha)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

bool Existe(TRUX_Data_Module &dm, const Paciente &p) {
  const bool porCns = !Vazio(p.CNS);
  Query &q = dm.consultaPreparada(porCns ? "SELECT FIRST 1 ID_CADCNS FROM CADCNS WHERE CNS = :VALOR"
                                         : "SELECT FIRST 1 ID_CADCNS FROM CADCNS WHERE NOME = :VALOR");
  q.close();
  q.setParam("VALOR", porCns ? p.CNS : p.NOME);
  q.open();
  const bool achou = !q.eof();
  q.close();
  return achou;
}

bool Inclui(TRUX_Data_Module &dm, const Paciente &p, const std::function<int()> &proximoId) {
  if (Existe(dm, p)) return false;
  Paciente novo = p;
  novo.CHK_SUM.clear();
  IncluiPacienteComId(dm, novo, proximoId());
  dm.commit();
  return true;
}

}  // namespace

QByteArray LinhaPaciente(const Paciente &p) {
  QByteArray linha;
  linha.reserve(kTamanhoLinhaPaciente);
  for (const Campo &c : kCampos) AcrescentaCampo(linha, p.*(c.membro), c.largura, c.membro == &Paciente::NOME);
  return linha;
}

Paciente CortaLinhaPaciente(const QByteArray &linha) {
  Paciente p;
  qsizetype inicio = 0;
  for (const Campo &c : kCampos) {
    p.*(c.membro) = linha.mid(inicio, c.largura);
    inicio += c.largura;
  }
  return p;
}

QByteArray SqlExportaPacientes() {
  return QByteArray("SELECT DISTINCT ") + kColunasArquivo + " FROM CADCNS ORDER BY " + kColunasArquivo;
}

int ExportaPacientes(TRUX_Data_Module &dm, const QString &arquivo, const TestaParada &parar) {
  Query &q = dm.consultaPreparada(SqlExportaPacientes());
  q.close();
  q.open();
  // Line by line into the file, which appears only once whole.
  ArquivoSaida saida(arquivo);
  QByteArray linha;
  linha.reserve(kTamanhoLinhaPaciente + 2);
  QByteArray valor;  // each column read into the same buffer
  int linhas = 0;
  for (; !q.eof(); q.next()) {
    VerificaParada(parar);
    linha.resize(0);
    int i = 0;
    bool preenchida = false;
    for (const Campo &c : kCampos) {
      q.fieldText(i++, valor);
      if (AcrescentaCampo(linha, valor, c.largura, c.membro == &Paciente::NOME)) preenchida = true;
    }
    if (!preenchida) continue;  // a line that came out blank is left out
    linha += "\r\n";
    saida.escreve(linha);
    ++linhas;
  }
  q.close();
  saida.conclui();
  return linhas;
}

bool IncluiPacienteArquivo(TRUX_Data_Module &dm, const Paciente &p) {
  return Inclui(dm, p, [&dm] { return ProximoIdPaciente(dm); });
}

ResultadoImportacao ImportaPacientes(TRUX_Data_Module &dm, const QString &arquivo,
                                     const std::function<void()> &antesDaLinha) {
  ResultadoImportacao r;
  if (!QFile::exists(arquivo)) return r;
  // Of each line only its columns are kept; the reader tells what lies past them.
  QByteArray linha;
  auto emBranco = [&linha](const LeitorLinhas &l) { return Vazio(linha) && !l.textoAlem(); };
  auto recusaControle = [&](const LeitorLinhas &l, qint64 numero) {
    if (!emBranco(l) && (TemControle(linha) || l.controleAlem()))
      throw std::runtime_error(
          QStringLiteral("O arquivo %1 não foi importado: a linha %2 contém um caractere de controle.")
              .arg(arquivo)
              .arg(numero)
              .toStdString());
  };
  // Its texts go unchanged into fixed-column files: a first reading checks every line,
  // so that the whole file is refused before the first patient is stored.
  {
    LeitorLinhas leitor(arquivo, kTamanhoLinhaPaciente);
    for (qint64 numero = 1; leitor.proxima(linha); ++numero) recusaControle(leitor, numero);
  }
  const InicioDaExecucao inicio(dm);
  NumeradorPaciente numerador(dm);
  const std::function<int()> proximoId = [&numerador] { return numerador.proximo(); };
  LeitorLinhas leitor(arquivo, kTamanhoLinhaPaciente);
  while (leitor.proxima(linha)) {
    if (antesDaLinha) antesDaLinha();
    ++r.lidas;
    recusaControle(leitor, r.lidas);  // the file changed after the first reading
    if (emBranco(leitor)) continue;
    if (Inclui(dm, CortaLinhaPaciente(linha), proximoId)) ++r.incluidas;
  }
  return r;
}
