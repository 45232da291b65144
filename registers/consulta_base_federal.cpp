/*
 * Runs one card lookup against the register for a screen and turns its failures into warning
 * boxes. Both ConsultaBaseFederal overloads go through Executa. Without given settings it reads
 * the NUBREL section at call time, then wraps Consultar between showing and hiding the wait
 * indicator. It processes events after each of these steps so the indicator paints. Aviso is the
 * only route to the message service for both error displays.
 */
#include "registers/consulta_base_federal.h"

#include <QCoreApplication>

#include "core/base/configuracao.h"
#include "core/base/encerramento.h"
#include "core/base/mensagem.h"
#include "core/base/texto.h"

namespace nubrel {
namespace {

void Aviso(const QString &texto) {
  PedidoMensagem p;
  p.tipo = TipoMensagem::Aviso;
  p.texto = texto;
  p.titulo = QStringLiteral("AVISO");
  Mensagem(p);
}

void ProcessaEventos() {
  // With no application instance, for example in tests, no events are processed.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

ConfiguracaoNubrel ConfiguracaoNubrel::DoCfg() {
  ConfiguracaoNubrel c;
  c.url = configuracao::LeCfg("NUBREL", "URL", {});
  c.cnes = configuracao::LeCfg("NUBREL", "CNES", {});
  c.usuario = configuracao::LeCfg("NUBREL", "USUARIO", {});
  c.senha = configuracao::LeCfg("NUBREL", "SENHA", {});
  c.host = configuracao::LeCfg("NUBREL", "NAMESPACE", {});
  c.certificado = configuracao::LeCfg("NUBREL", "CERTIFICADO", {});
  return c;
}

std::optional<UsuarioYUQType> Consultar(const ConfiguracaoNubrel &cfg, const QByteArray &cartao) {
  return LeResposta(EnviaRequisicao(cfg, MontaRequisicao(cfg, cartao)));
}

namespace {

void Executa(const ConfiguracaoNubrel *dado, const QByteArray &cartao, const TelaConsulta &tela) {
  if (tela.espera) tela.espera(true);
  ProcessaEventos();
  // The program's end, asked for among those events, sends no query.
  if (!EncerramentoPedido()) {
    try {
      // The settings are read inside the try, so a failure while reading them is shown like a
      // query error.
      const ConfiguracaoNubrel cfg = dado ? *dado : ConfiguracaoNubrel::DoCfg();
      const std::optional<UsuarioYUQType> usuario = Consultar(cfg, cartao);
      if (tela.preenche) tela.preenche(usuario ? &*usuario : nullptr);
    } catch (const EZJFalhaException &falha) {
      MostraFalhaServico(falha);
    } catch (const std::exception &erro) {
      MostraErroConsulta(erro);
    }
  }
  // Runs after success and after a caught error alike, so the indicator is always hidden.
  if (tela.espera) tela.espera(false);
  ProcessaEventos();
}

}  // namespace

void ConsultaBaseFederal(const QByteArray &cartao, const TelaConsulta &tela) { Executa(nullptr, cartao, tela); }

void ConsultaBaseFederal(const ConfiguracaoNubrel &cfg, const QByteArray &cartao, const TelaConsulta &tela) {
  Executa(&cfg, cartao, tela);
}

void MostraFalhaServico(const EZJFalhaException &falha) {
  QByteArray ultima;
  // Each message overwrites the one before it, across all fault items, so only the last
  // description is shown.
  for (const ZJFalhaType &item : falha.falhas())
    for (const MensagemType &m : item.Mensagem) ultima = m.descricao;
  Aviso(ultima.isEmpty() ? QString::fromUtf8("ERRO AO REALIZAR A OPERAÇÃO!") : texto::paraQString(ultima));
}

void MostraErroConsulta(const std::exception &erro) {
  const QString t = TextoDoErro(erro);
  if (t.isEmpty()) {
    Aviso(QStringLiteral("Erro ao realizar consulta!"));
  } else if (t.startsWith(QString::fromUtf8("O nome ou o endereço do servidor não pôde ser resolvido - URL"))) {
    Aviso(QString::fromUtf8("Consulta ao cartão inacessível!"));
  } else {
    Aviso(t);
  }
}

}  // namespace nubrel
