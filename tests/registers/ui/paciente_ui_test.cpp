/*
 * These tests drive the patient screens through their object names: the entry screen typed field
 * by field, loading a registered patient by card or name, filling from a fake register service,
 * the list's search, sort, insert, alteration and delete, and the export and import of the patient
 * file. The TelasPaciente fixture gives each test a fresh database holding two nationalities in
 * table "31" and one ethnicity in table "58". guarda stores patients directly, and abre shows an
 * entry screen. Modal screens and file dialogs are answered by handlers registered with
 * quandoAberto before the call that opens them. Message boxes are recorded in b.mensagens, and the
 * next answer is set beforehand with responde.
 */
#include "registers/ui/frm_cad_paciente.h"
#include "registers/ui/frm_imp_paciente.h"
#include "registers/ui/frm_lst_paciente.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "core/base/hora_de_eventos.h"
#include "core/base/texto.h"
#include "core/db/data_module.h"
#include "registers/arquivo_paciente.h"
#include "registers/cadastro_paciente.h"
#include "core/ui/frm_localizar.h"
#include "registers/ui/ordena_por_coluna.h"
#include "tests/support/estado.h"
#include "tests/support/fixtures.h"
#include "tests/support/servico_nubrel.h"
#include "tests/support/telas.h"

// These overloads sit in Qt's namespace so gtest finds them by argument-dependent lookup and
// prints failing QString and QStringList values as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '{' << l.join(" | ").toStdString() << '}'; }
QT_END_NAMESPACE

namespace {

// Literals with accents are written as UTF-8 and converted here.
QString u(const char *s) { return QString::fromUtf8(s); }

// Types into the focused field, then Enter when asked.
void digita(const QString &s, bool enter = true) {
  // The focus is looked up again before Enter, which reaches the next field when a full field has
  // moved on by itself.
  QTest::keyClicks(QApplication::focusWidget(), s);
  if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}
// Gives "-" without a focused widget, so focus checks fail readably.
QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-"; }

// Answers the file dialog that `acha` finds once it is shown with `arquivo` (the whole
// path typed as the name), or cancels when it is empty.
void respondeArquivo(std::function<QFileDialog *()> acha, const QString &arquivo) {
  // acha is called to find the dialog once it shows. The second lambda then answers it inside its
  // modal run.
  quandoAberto([acha]() -> QDialog * { return acha(); },
               [arquivo](QDialog *d) {
                 auto *dlg = static_cast<QFileDialog *>(d);
                 // An empty path cancels, as an operator pressing Cancel would.
                 if (arquivo.isEmpty()) return dlg->reject();
                 // The whole path goes into the name edit of Qt's own dialog. selectFile is used
                 // only when that edit is not found.
                 if (auto *nome = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                   nome->setText(arquivo);
                 else
                   dlg->selectFile(arquivo);
                 static_cast<QDialog *>(dlg)->accept();
               });
}

class TelasPaciente : public ::testing::Test {
 protected:
  void SetUp() override {
    // Table "31" holds the nationalities 010 and 045, and table "58" holds ethnicity 0001. The
    // description labels are read from these rows.
    for (auto [tb, it, ds] : {std::tuple{"31", "010", "BRASIL"}, {"31", "045", "PARAGUAI"}, {"58", "0001", "ACONA"}})
      b.dm.exec("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES (:tb, :it, :ds)",
                {{"tb", tb}, {"it", it}, {"ds", ds}});
    b.dm.commit();
  }
  // Every stored patient has the birth date 19800102 (shown as 02/01/1980), municipality 355030
  // and street DAS FLORES. By default the race is 01, the sex F and the nationality 010.
  void guarda(int id, const char *cns, const char *nome, const char *raca = "01", const char *sexo = "F",
              const char *nac = "010") {
    b.insere("CADCNS", {{"ID_CADCNS", id},
                        {"CNS", cns},
                        {"NOME", nome},
                        {"DTNASC", "19800102"},
                        {"SEXO", sexo},
                        {"RACA", raca},
                        {"NACIONALIDADE", nac},
                        {"IBGE", "355030"},
                        {"LOGPCN", "DAS FLORES"},
                        {"CEPPCN", "01001000"}});
    b.dm.commit();
  }
  // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
  // returning void.
  std::unique_ptr<TFrmCadPaciente> abre() {
    auto t = std::make_unique<TFrmCadPaciente>(b.dm, estado);
    EXPECT_TRUE(MostraAtiva(t.get()));
    return t;
  }
  template <class W = QLineEdit>
  static W *campo(QWidget *t, const char *nome) {
    return filho<W>(t, nome);
  }
  BancoAtualizado b;
  EstadoTrabalho estado = EstadoTeste();
};

}  // namespace

TEST_F(TelasPaciente, RegistersANewPatientWithTheKeyboardAndStaysForTheNext) {
  auto t = abre();
  campo(t.get(), "EdtCnsPaciente")->setFocus();
  // The letter is dropped, and the 15 digits fill the field, which moves the focus to the name
  // without waiting for Enter.
  digita("898001234567890a");  // only digits, a full field moves on by itself
  EXPECT_EQ(campo(t.get(), "EdtCnsPaciente")->text(), "898001234567890");
  EXPECT_EQ(foco(), "EdtNome");
  // Leaving the empty name with the down arrow is refused, and the focus stays.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // a blank name is refused
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Nome do Paciente Obrigatório!")});
  EXPECT_EQ(foco(), "EdtNome");
  b.mensagens.limpa();
  campo(t.get(), "EdtNome")->insert(u("maria josé"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(campo(t.get(), "EdtNome")->text(), u("MARIA JOSÉ"));
  // "x" is refused with the sex message and not kept. The following "f" is accepted as the sex.
  digita("x");  // refused and dropped
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Sexo do Paciente deve ser M ou F!"});
  b.mensagens.limpa();
  digita("f");
  EXPECT_EQ(foco(), "EdtDtNascimento");
  // 31/02/1980 is not a day, so the field keeps the focus without any message.
  digita("31021980");  // not a day: the focus stays, no message
  EXPECT_EQ(foco(), "EdtDtNascimento");
  EXPECT_TRUE(b.mensagens.textos().isEmpty());
  campo(t.get(), "EdtDtNascimento")->clear();
  // Typing restarts at the first position of the emptied field.
  campo(t.get(), "EdtDtNascimento")->setCursorPosition(0);
  digita("05071980");
  EXPECT_EQ(foco(), "EdtNacionalidade");
  // The nationality starts as 010. Enter shows BRASIL from table "31".
  EXPECT_EQ(campo(t.get(), "EdtNacionalidade")->text(), "010");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(campo<QLabel>(t.get(), "NacionalidadeDesc_Label")->text(), "BRASIL");
  auto *raca = campo<QComboBox>(t.get(), "CmbRacaCor");
  EXPECT_EQ(foco(), "CmbRacaCor");
  // Enter with no race chosen is refused.
  QTest::keyClick(raca, Qt::Key_Return);  // no race chosen
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Escolha uma opção valida na tela!")});
  b.mensagens.limpa();
  raca->setCurrentIndex(4);  // "5 Indígena " with nationality 010 asks for the ethnicity
  QTest::keyClick(raca, Qt::Key_Return);
  EXPECT_EQ(foco(), "EdtEtnia");
  // Leaving it for "Gravar" or the race list checks nothing; for another field it does.
  digita("2", false);
  campo(t.get(), "EdtNome")->setFocus();  // "0002" is not an ethnicity
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Codigo da Etnia Inválido!")});
  EXPECT_EQ(foco(), "EdtEtnia");
  b.mensagens.limpa();
  // "1" is padded to "0001" on leaving, and its description comes from table "58".
  campo(t.get(), "EdtEtnia")->setText("1");
  campo(t.get(), "EdtNome")->setFocus();
  EXPECT_EQ(campo(t.get(), "EdtEtnia")->text(), "0001");
  EXPECT_EQ(campo<QLabel>(t.get(), "Etniadesc_Label")->text(), "ACONA");
  EXPECT_TRUE(b.mensagens.textos().isEmpty());

  campo<QPushButton>(t.get(), "btnGravar")->click();
  // The typed 05071980 is stored as 19800705, and race item 4 is stored as "05".
  EXPECT_EQ(b.consultaFora("SELECT CNS, NOME, DTNASC, SEXO, NACIONALIDADE, RACA, ETNIA FROM CADCNS"),
            QStringList{u("898001234567890|MARIA JOSÉ|19800705|F|010|05|0001")});
  // Emptied for the next patient, still an inclusion.
  EXPECT_TRUE(t->isVisible());
  // Saving an inclusion keeps the screen open and empties it. The nationality goes back to 010, no
  // race is chosen and the ethnicity label is blank.
  EXPECT_EQ(t->modo, TFrmCadPaciente::Modo::Inclusao);
  EXPECT_EQ(campo(t.get(), "EdtCnsPaciente")->text(), "");
  EXPECT_EQ(campo(t.get(), "EdtNacionalidade")->text(), "010");
  EXPECT_EQ(raca->currentIndex(), -1);
  EXPECT_EQ(campo<QLabel>(t.get(), "Etniadesc_Label")->text(), "");
}

TEST_F(TelasPaciente, ATypedCardOrNameAlreadyRegisteredLoadsThePatientForAnAlteration) {
  guarda(7, "700000000000001", "ANA", "99", "F", "045");
  auto t = abre();
  campo(t.get(), "EdtCnsPaciente")->setFocus();
  // No Enter is sent. Moving the focus out of the card is what loads patient 7 and switches to
  // alteration.
  digita("700000000000001", false);
  campo(t.get(), "EdtNome")->setFocus();
  EXPECT_EQ(t->modo, TFrmCadPaciente::Modo::Alteracao);
  EXPECT_EQ(campo(t.get(), "EdtNome")->text(), "ANA");
  EXPECT_EQ(campo(t.get(), "EdtNacionalidade")->text(), "045");
  // The stored 19800102 is shown as day/month/year.
  EXPECT_EQ(campo(t.get(), "EdtDtNascimento")->text(), "02/01/1980");
  EXPECT_EQ(campo<QComboBox>(t.get(), "CmbRacaCor")->currentText(), u("99 Sem informação"));
  // EdtCodigo carries ID_CADCNS, so the save below updates row 7.
  EXPECT_EQ(campo(t.get(), "EdtCodigo")->text(), "7");
  EXPECT_EQ(campo(t.get(), "EDT_END_PCNTE")->text(), "DAS FLORES");  // the hidden fields too
  campo(t.get(), "EdtSexo")->setText("M");
  campo<QPushButton>(t.get(), "btnGravar")->click();
  // Unlike an inclusion, saving an alteration closes the screen with Accepted.
  EXPECT_FALSE(t->isVisible());
  EXPECT_EQ(t->result(), QDialog::Accepted);
  EXPECT_EQ(b.consultaFora("SELECT ID_CADCNS, CNS, NOME, SEXO, RACA, NACIONALIDADE, LOGPCN FROM CADCNS"),
            QStringList{"7|700000000000001|ANA|M|99|045|DAS FLORES"});

  // Cardless: the exact name finds the patient; a race that matches no item chooses none.
  guarda(8, "700000000000002", "BRUNO", "06", "M");
  auto t2 = abre();
  campo(t2.get(), "EdtNome")->setFocus();
  digita("BRUNO");
  EXPECT_EQ(t2->modo, TFrmCadPaciente::Modo::Alteracao);
  EXPECT_EQ(campo(t2.get(), "EdtCnsPaciente")->text(), "700000000000002");
  // Race "06" matches no item of the list, so none is chosen.
  EXPECT_EQ(campo<QComboBox>(t2.get(), "CmbRacaCor")->currentIndex(), -1);
}

TEST_F(TelasPaciente, SairLeavesAnEmptyDateAndANationalityAwayFrom010DisablesTheEthnicity) {
  auto t = abre();
  auto *etnia = campo(t.get(), "EdtEtnia");
  // The ethnicity starts disabled.
  EXPECT_FALSE(etnia->isEnabled());
  campo(t.get(), "EdtNacionalidade")->setFocus();
  campo(t.get(), "EdtNacionalidade")->clear();
  // "45" is padded to "045", which table "31" describes as PARAGUAI.
  digita("45");
  EXPECT_EQ(campo(t.get(), "EdtNacionalidade")->text(), "045");
  EXPECT_EQ(campo<QLabel>(t.get(), "NacionalidadeDesc_Label")->text(), "PARAGUAI");
  auto *raca = campo<QComboBox>(t.get(), "CmbRacaCor");
  raca->setCurrentIndex(4);
  QTest::keyClick(raca, Qt::Key_Return);
  EXPECT_FALSE(etnia->isEnabled());  // race 05 only asks for it with nationality 010
  campo(t.get(), "EdtNacionalidade")->setFocus();
  // "999" is not in table "31". It is refused and the focus stays.
  campo(t.get(), "EdtNacionalidade")->setText("999");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(b.mensagens.textos(), QStringList{u("Codigo da Nacionalidade Inválido!")});
  EXPECT_EQ(foco(), "EdtNacionalidade");
  campo(t.get(), "EdtNacionalidade")->setText("010");

  campo(t.get(), "EdtDtNascimento")->setFocus();
  // Tab out of the empty date leaves the focus in it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(foco(), "EdtDtNascimento");
  // Pending events are delivered first, so the click on BtnSair is the only focus change left.
  // BtnSair closes the screen even with the date empty, and nothing is stored.
  QApplication::processEvents();
  QTest::mouseClick(campo<QPushButton>(t.get(), "BtnSair"), Qt::LeftButton);
  EXPECT_FALSE(t->isVisible());
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"0"});
}

TEST_F(TelasPaciente, APatientFetchedFromTheRegisterFillsTheFields) {
  // escreveCfg writes the service's settings into the test folder before the screen opens.
  ServicoNubrel servico;
  servico.escreveCfg(b.pasta);
  PessoaNubrel pessoa;
  // The stored name keeps its first 30 characters: "MARIA APARECIDA DOS SANTOS DE " on screen and
  // "MARIA APARECIDA DOS SANTOS DE" in the row.
  pessoa.nome = u("MARIA APARECIDA DOS SANTOS DE OLIVEIRA");  // longer than the column
  servico.responde(ServicoNubrel::RespostaPessoa(pessoa));
  auto t = abre();
  // The count is taken after opening, so only the request sent by the button is counted.
  const int pedidos = servico.pedidos();
  campo(t.get(), "EdtCnsPaciente")->setFocus();
  digita("898001234567890");
  // The full card moves the focus to the button, and Space presses it.
  ASSERT_EQ(foco(), "BtCartaoYuq");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(servico.pedidos(), pedidos + 1);
  // The answer locked the identification: Enter moves on to "Gravar" without asking again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(foco(), "btnGravar");
  EXPECT_EQ(servico.pedidos(), pedidos + 1);
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join("|").toStdString();
  // Each field the answer filled is disabled, so the operator cannot retype it.
  EXPECT_FALSE(campo(t.get(), "EdtCnsPaciente")->isEnabled());
  EXPECT_EQ(campo(t.get(), "EdtNome")->text(), u("MARIA APARECIDA DOS SANTOS DE "));
  EXPECT_FALSE(campo(t.get(), "EdtNome")->isEnabled());
  EXPECT_EQ(campo(t.get(), "EdtDtNascimento")->text(), "05/07/1980");
  EXPECT_EQ(campo(t.get(), "EdtSexo")->text(), "F");
  EXPECT_EQ(campo(t.get(), "EdtNacionalidade")->text(), "010");
  auto *raca = campo<QComboBox>(t.get(), "CmbRacaCor");
  EXPECT_EQ(raca->currentText(), "1 Branca ");
  EXPECT_FALSE(raca->isEnabled());
  EXPECT_FALSE(campo(t.get(), "EdtEtnia")->isEnabled());
  // The hidden address and phone fields take their values from the default answer.
  EXPECT_EQ(campo(t.get(), "EDT_LOGRAD_PCNTE")->text(), "081");
  EXPECT_EQ(campo(t.get(), "EDT_END_PCNTE")->text(), "DAS FLORES");
  EXPECT_EQ(campo(t.get(), "EDT_NUM_PCNTE")->text(), "120");
  EXPECT_EQ(campo(t.get(), "EDT_CEP_PCNTE")->text(), "70000000");
  EXPECT_EQ(campo(t.get(), "EdtMunicipio")->text(), "530010");
  EXPECT_EQ(campo(t.get(), "EDT_DDTEL_PCNTE")->text(), "61");
  EXPECT_EQ(campo(t.get(), "EDT_TEL_PCNTE")->text(), "32221234");
  campo<QPushButton>(t.get(), "btnGravar")->click();
  EXPECT_EQ(b.consultaFora("SELECT NOME, DTNASC, RACA, CO_LOGRAD, IBGE, TEL_PCNTE FROM CADCNS"),
            QStringList{"MARIA APARECIDA DOS SANTOS DE|19800705|01|081|530010|32221234"});

  // An answer without addresses and phones leaves the hidden fields as they were.
  PessoaNubrel sem;
  // This answer carries no address and no phone.
  sem.semEndereco = true;
  sem.semTelefone = true;
  servico.responde(ServicoNubrel::RespostaPessoa(sem));
  auto t2 = abre();
  campo(t2.get(), "EDT_END_PCNTE")->setText("ANTERIOR");
  campo(t2.get(), "EDT_TEL_PCNTE")->setText("11112222");
  campo(t2.get(), "EdtCnsPaciente")->setText("898001234567891");
  // The card is set with setText, so the button is clicked directly instead of reaching it through
  // the focus.
  campo<QToolButton>(t2.get(), "BtCartaoYuq")->click();
  EXPECT_EQ(campo(t2.get(), "EdtNome")->text(), "MARIA DA SILVA");
  EXPECT_EQ(campo(t2.get(), "EDT_END_PCNTE")->text(), "ANTERIOR");
  EXPECT_EQ(campo(t2.get(), "EDT_TEL_PCNTE")->text(), "11112222");
}

TEST_F(TelasPaciente, ARegisterAnswerKeepsWhatItDoesNotCarryAndRefusesCodesItsFieldCannotHold) {
  ServicoNubrel servico;
  servico.escreveCfg(b.pasta);
  // Starts from the default answer and lets each case change only what it tests.
  auto pessoa = [](auto muda) {
    PessoaNubrel p;
    muda(p);
    return p;
  };
  const QString etnia = u("Codigo da Etnia Inválido!");
  const struct {
    const char *caso;
    PessoaNubrel pessoa;
    QStringList campos;  // name, birth date, sex, nationality, ethnicity, DDD, phone
    QStringList mensagens;
  } casos[] = {
      {"no name or nationality",
       pessoa([](PessoaNubrel &p) {
         // With no name or country in the answer, the typed name stays and the nationality keeps
         // 010.
         p.nome.clear();
         p.codigoPais.clear();
       }),
       {"DIGITADO", "05/07/1980", "F", "010", "", "61", "32221234"},
       {}},
      {"codes the fields cannot hold",
       pessoa([](PessoaNubrel &p) {
         // Sex "X", the four-digit country and month 13 are all refused. The typed M and
         // 01/02/1990 stay, and the messages name the sex and the nationality.
         p.codigoSexo = "X";
         p.codigoPais = "0100";
         p.dataNascimento = "1980-13-45";
       }),
       {"MARIA DA SILVA", "01/02/1990", "M", "010", "", "61", "32221234"},
       {"Sexo do Paciente deve ser M ou F!", u("Codigo da Nacionalidade Inválido!")}},
      {"an ethnicity with a letter",
       pessoa([](PessoaNubrel &p) {
         // Race 05 asks for an ethnicity, but "X01" and "01A" are refused, so the ethnicity stays
         // empty and both messages appear.
         p.codigoRacaCor = "05";
         p.codigoEtniaIndigena = "X01";
         p.codigoPais = "01A";
       }),
       {"MARIA DA SILVA", "05/07/1980", "F", "010", "", "61", "32221234"},
       {u("Codigo da Nacionalidade Inválido!"), etnia}},
      {"XML whitespace around numbers and dates",
       pessoa([](PessoaNubrel &p) {
         // The blanks around the values are dropped, and the lower-case "m" is taken as M.
         p.DDD = " 11\n";
         p.numeroTelefone = "\t987654321 ";
         p.dataNascimento = "\n 1980-07-05 ";
         p.codigoSexo = "m";
       }),
       {"MARIA DA SILVA", "05/07/1980", "M", "010", "", "11", "987654321"},
       {}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    // Each case clears the messages and opens its own screen with its own answer.
    b.mensagens.limpa();
    servico.responde(ServicoNubrel::RespostaPessoa(c.pessoa));
    auto t = abre();
    // The values typed before the click show which ones the answer replaced and which it kept.
    campo(t.get(), "EdtCnsPaciente")->setText("898001234567890");
    campo(t.get(), "EdtNome")->setText("DIGITADO");
    campo(t.get(), "EdtDtNascimento")->setText("01/02/1990");
    campo(t.get(), "EdtSexo")->setText("M");
    campo<QToolButton>(t.get(), "BtCartaoYuq")->click();
    QStringList campos;
    for (const char *nome :
         {"EdtNome", "EdtDtNascimento", "EdtSexo", "EdtNacionalidade", "EdtEtnia", "EDT_DDTEL_PCNTE", "EDT_TEL_PCNTE"})
      campos << campo(t.get(), nome)->text();
    EXPECT_EQ(campos, c.campos);
    EXPECT_EQ(b.mensagens.textos(), c.mensagens);
    // A kept or refused value leaves its field open for the operator.
    EXPECT_EQ(campo(t.get(), "EdtNome")->isEnabled(), c.campos[0] == "DIGITADO");
    EXPECT_EQ(campo(t.get(), "EdtSexo")->isEnabled(), c.mensagens.contains("Sexo do Paciente deve ser M ou F!"));
    if (c.mensagens.contains(etnia)) {
      EXPECT_TRUE(campo(t.get(), "EdtEtnia")->isEnabled());
    }
  }
}

// A TAB, LF or CR in the register's answer never reaches the stored row: each becomes a
// blank before its field takes the text, so words stay apart and the codes stay whole.
TEST_F(TelasPaciente, ControlCharactersOfTheRegistersAnswerBecomeBlanks) {
  ServicoNubrel servico;
  servico.escreveCfg(b.pasta);
  PessoaNubrel p;
  // The trailing CR adds nothing to the name: "MARIA\tDA\nSILVA\r" is shown as "MARIA DA SILVA".
  p.nome = QStringLiteral("MARIA\tDA\nSILVA\r");
  p.codigoSexo = QStringLiteral("\tF");
  p.codigoPais = QStringLiteral("010\r\n");
  p.codigoRacaCor = QStringLiteral("01\t");
  p.codigoTipoLogradouro = QStringLiteral("\n81");
  p.nomeLogradouro = QStringLiteral("DAS\tFLORES\nNOVAS");
  p.numero = QStringLiteral("12\r0");
  p.complemento = QStringLiteral("CASA\n2");
  // CR and LF each become a blank, so "VILA\r\nNOVA" is shown as "VILA  NOVA" with two blanks.
  p.descricaoBairro = QStringLiteral("VILA\r\nNOVA");
  p.numeroCEP = QStringLiteral("70000000\t");
  p.codigoMunicipio = QStringLiteral("\r530010");
  servico.responde(ServicoNubrel::RespostaPessoa(p));
  auto t = abre();
  campo(t.get(), "EdtCnsPaciente")->setText("898001234567890");
  campo<QToolButton>(t.get(), "BtCartaoYuq")->click();
  EXPECT_TRUE(b.mensagens.textos().isEmpty()) << b.mensagens.textos().join("|").toStdString();
  const struct {
    const char *campo, *texto;
  } campos[] = {{"EdtNome", "MARIA DA SILVA"},         {"EdtSexo", "F"},
                {"EdtNacionalidade", "010"},           {"EDT_LOGRAD_PCNTE", "081"},
                {"EDT_END_PCNTE", "DAS FLORES NOVAS"}, {"EDT_NUM_PCNTE", "12 0"},
                {"EDT_COMPL_PCNTE", "CASA 2"},         {"EDT_BAIRRO_PCNTE", "VILA  NOVA"},
                {"EDT_CEP_PCNTE", "70000000"},         {"EdtMunicipio", "530010"}};
  for (const auto &c : campos) EXPECT_EQ(campo(t.get(), c.campo)->text(), QString::fromLatin1(c.texto)) << c.campo;
  EXPECT_EQ(campo<QComboBox>(t.get(), "CmbRacaCor")->currentText(), "1 Branca ");
  campo<QPushButton>(t.get(), "btnGravar")->click();
  // The stored row matches the fields, blanks included.
  EXPECT_EQ(b.consultaFora("SELECT NOME, SEXO, NACIONALIDADE, RACA, CO_LOGRAD, LOGPCN, NUMPCN, BAIRRO_PCNTE, "
                           "CEPPCN, IBGE FROM CADCNS"),
            QStringList{"MARIA DA SILVA|F|010|01|081|DAS FLORES NOVAS|12 0|VILA  NOVA|70000000|530010"});
}

TEST_F(TelasPaciente, TheListSearchesSortsIncludesAltersAndDeletes) {
  // Ids 3 and 4 carry the same card and name. The delete below removes both.
  guarda(1, "898001234567890", "MARIA DA SILVA", "01", "F");
  guarda(2, "898001111111111", "JOAO SOUZA", "01", "M");
  guarda(3, "700000000000001", "ANA SILVA", "01", "F");
  guarda(4, "700000000000001", "ANA SILVA", "01", "F");
  TFrmLstPaciente l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  // Reads the trimmed names in the grid's current order.
  auto nomes = [&l] {
    QStringList r;
    for (int i = 0; i < l.pacientes().rowCount(); ++i)
      r << texto::paraQString(texto::Trim(l.pacientes().value(i, "NOME").asText()));
    return r;
  };
  auto *grade = filho<QTableView>(&l, "GrdPaciente");
  // Column 3 shows the stored 19800102 as 02/01/1980.
  EXPECT_EQ(grade->model()->headerData(3, Qt::Horizontal).toString(), "Dt. Nascimento");
  EXPECT_EQ(grade->model()->index(0, 3).data().toString(), "02/01/1980");
  EXPECT_EQ(nomes(), (QStringList{"ANA SILVA", "ANA SILVA", "JOAO SOUZA", "MARIA DA SILVA"}));
  auto *texto = filho<QLineEdit>(&l, "EdtDescricao");
  auto *tipo = filho<QComboBox>(&l, "CmbFiltro");
  EXPECT_EQ(tipo->currentText(), u("Descrição"));
  // The search text turns upper case and keeps the names containing SILVA.
  QTest::keyClicks(texto, "silva");
  EXPECT_EQ(texto->text(), "SILVA");
  EXPECT_EQ(nomes(), (QStringList{"ANA SILVA", "ANA SILVA", "MARIA DA SILVA"}));
  // Switching to "Código" empties the search and lists every patient again.
  tipo->setCurrentIndex(0);
  EXPECT_EQ(texto->text(), "");
  EXPECT_EQ(nomes().size(), 4) << "the emptied search box lists every patient";
  EXPECT_EQ(filho<QLabel>(&l, "LblFiltro")->text(), u("Código"));
  // Only the two cards beginning with 8980 match.
  QTest::keyClicks(texto, "8980");
  EXPECT_EQ(nomes(), (QStringList{"JOAO SOUZA", "MARIA DA SILVA"}));
  texto->clear();

  // Sorting by a title: by name, reversed, reversed again; a column sorted earlier keeps
  // its last direction.
  auto *titulos = grade->horizontalHeader();
  auto *modelo = qobject_cast<ModeloOrdenavel *>(grade->model());
  // The header signal is emitted directly. The first click sorts names ascending and colours that
  // title with kCorOrdem.
  titulos->sectionClicked(1);
  EXPECT_EQ(nomes().front(), "ANA SILVA");
  EXPECT_EQ(grade->model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
            ModeloOrdenavel::kCorOrdem);
  titulos->sectionClicked(1);
  EXPECT_EQ(nomes().front(), "MARIA DA SILVA");
  titulos->sectionClicked(1);
  EXPECT_EQ(nomes().front(), "ANA SILVA");
  // A fourth click on the name leaves it descending. Sexo then sorts F before M, which puts JOAO
  // last. The name title turns black but stays bold.
  titulos->sectionClicked(1);  // descending again
  titulos->sectionClicked(2);  // "Sexo"
  EXPECT_EQ(nomes().back(), "JOAO SOUZA");
  EXPECT_EQ(grade->model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
  EXPECT_TRUE(grade->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  // The name comes back descending, its last direction.
  titulos->sectionClicked(1);
  EXPECT_EQ(nomes().front(), "MARIA DA SILVA");  // the name's last order: descending
  EXPECT_FALSE(modelo->ascendente(modelo->colunaOrdem()));

  // Delete, with the search text focused: every row with the card and name goes.
  grade->setCurrentIndex(grade->model()->index(static_cast<int>(nomes().indexOf("ANA SILVA")), 0));
  texto->setFocus();
  b.mensagens.responde(Botao::Sim);
  // Delete from the numeric keypad works as well.
  QTest::keyClick(texto, Qt::Key_Delete, Qt::KeypadModifier);  // the numeric keypad's
  EXPECT_EQ(b.mensagens.textos(), QStringList{"Deseja excluir cadastro de Paciente?"});
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM CADCNS WHERE NOME = 'ANA SILVA'"), QStringList{"0"});
  EXPECT_EQ(nomes(), (QStringList{"JOAO SOUZA", "MARIA DA SILVA"}));

  // Insert opens an inclusion; the new patient is in the list afterwards.
  quandoAberto<TFrmCadPaciente>([](TFrmCadPaciente *c) {
    EXPECT_EQ(c->modo, TFrmCadPaciente::Modo::Inclusao);
    filho<QLineEdit>(c, "EdtCnsPaciente")->setText("700000000000005");
    filho<QLineEdit>(c, "EdtNome")->setText("CARLA");
    filho<QPushButton>(c, "btnGravar")->click();
    // An inclusion stays open after saving, so the handler closes it to end the modal run.
    c->reject();
  });
  // Insert pressed in the search text opens the inclusion.
  QTest::keyClick(texto, Qt::Key_Insert);
  EXPECT_TRUE(nomes().contains("CARLA"));

  // A double click opens the current row for an alteration.
  grade->setCurrentIndex(grade->model()->index(static_cast<int>(nomes().indexOf("JOAO SOUZA")), 0));
  quandoAberto<TFrmCadPaciente>([](TFrmCadPaciente *c) {
    EXPECT_EQ(c->modo, TFrmCadPaciente::Modo::Alteracao);
    EXPECT_EQ(filho<QLineEdit>(c, "EdtCnsPaciente")->text(), "898001111111111");
    EXPECT_EQ(filho<QLineEdit>(c, "EdtSexo")->text(), "M");
    filho<QLineEdit>(c, "EdtNome")->setText("JOAO SOUZA LIMA");
    filho<QPushButton>(c, "btnGravar")->click();
  });
  l.GrdPacienteDblClick();
  EXPECT_TRUE(nomes().contains("JOAO SOUZA LIMA"));
  // The alteration kept id 2 instead of adding a row.
  EXPECT_EQ(b.consultaFora("SELECT ID_CADCNS FROM CADCNS WHERE NOME = 'JOAO SOUZA LIMA'"), QStringList{"2"});
}

TEST_F(TelasPaciente, TheListExportsTheFileAndTheImportScreenReadsItBack) {
  guarda(1, "898001234567890", "MARIA DA SILVA");
  guarda(2, "700000000000001", "ANA");
  // The file goes into a subfolder, while the dialog is expected to open in the test folder
  // itself.
  const QString arquivo = b.pasta.arquivo("saida/ExpPaciente.txt");
  QDir(b.pasta.path()).mkdir("saida");
  {
    TFrmLstPaciente l(b.dm, estado);
    ASSERT_TRUE(MostraAtiva(&l));
    // Cancelling the confirmation writes no file.
    b.mensagens.responde(Botao::Cancelar);
    filho<QPushButton>(&l, "BitBtn1")->click();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(b.mensagens.textos(), QStringList{u("Atenção, deseja realmente fazer exportações dos dados!")});
    QString pasta;
    // The handler records the directory the dialog starts in, then types the whole path.
    quandoAberto([&l]() -> QDialog * { return l.SavePaciente(); },
                 [&pasta, arquivo](QDialog *d) {
                   auto *dlg = static_cast<QFileDialog *>(d);
                   pasta = dlg->directory().absolutePath();
                   dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(arquivo);
                   static_cast<QDialog *>(dlg)->accept();
                 });
    filho<QPushButton>(&l, "BitBtn1")->click();
    EXPECT_EQ(pasta, QDir(b.pasta.path()).absolutePath());
  }
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray conteudo = f.readAll();
  // Two patients of 208 bytes each give 416 bytes. ANA's card, 700000000000001, comes first.
  EXPECT_EQ(conteudo.size(), 2 * 208);
  EXPECT_TRUE(conteudo.startsWith("700000000000001ANA "));

  // A second database, so the import fills empty tables.
  BancoAtualizado outro;
  TFrmImpPaciente imp(outro.dm);
  ASSERT_TRUE(MostraAtiva(&imp));
  // Cancelling the file dialog makes OK do nothing and show nothing.
  respondeArquivo([&imp] { return imp.OpenDialog1(); }, {});  // no file chosen: nothing happens
  filho<QPushButton>(&imp, "OK_Button")->click();
  EXPECT_TRUE(outro.mensagens.textos().isEmpty());
  respondeArquivo([&imp] { return imp.OpenDialog1(); }, arquivo);
  filho<QPushButton>(&imp, "OK_Button")->click();
  EXPECT_EQ(outro.mensagens.textos(), QStringList{u("Importação concluida!")});
  EXPECT_EQ(outro.consultaFora("SELECT CNS FROM CADCNS ORDER BY CNS"),
            (QStringList{"700000000000001", "898001234567890"}));
  // After the run, OK is enabled again and the warning panel hidden.
  EXPECT_TRUE(filho<QPushButton>(&imp, "OK_Button")->isEnabled());
  EXPECT_FALSE(filho<QWidget>(&imp, "PnlAviso")->isVisible());
}

// Closing the list while it writes the patient file stops the export: the earlier file
// stays as it was, no temporary is left and the list closes.
TEST_F(TelasPaciente, ClosingTheListWhileItExportsLeavesTheEarlierFile) {
  // Twenty patients keep the export running long enough to be interrupted.
  for (int i = 1; i <= 20; ++i) guarda(i, QByteArray::number(700000000000000LL + i).constData(), "ANA");
  b.pasta.escreve("ExpPaciente.txt", "ANTERIOR\r\n");
  // The listing includes hidden files, so a temporary left behind would change it.
  const QStringList antes = QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden);
  const QString arquivo = b.pasta.arquivo("ExpPaciente.txt");
  TFrmLstPaciente l(b.dm, estado);
  ASSERT_TRUE(MostraAtiva(&l));
  // "Ok" answers the export question.
  b.mensagens.responde(Botao::Ok);
  quandoAberto([&l]() -> QDialog * { return l.SavePaciente(); },
               [&l, arquivo](QDialog *d) {
                 d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(arquivo);
                 // The export looks at its stop request once its interval has passed; the
                 // operator closes the list as soon as it does.
                 QThread::msleep(kIntervaloEventosMs + 20);
                 d->QDialog::accept();  // past the dialog's question on replacing the file
                 // A zero timer fires the next time events are delivered, which happens while the
                 // export runs, so the list is closed mid-export.
                 QTimer::singleShot(0, &l, [&l] {
                   EXPECT_TRUE(l.emExecucao());
                   l.close();
                 });
               });
  filho<QPushButton>(&l, "BitBtn1")->click();
  EXPECT_FALSE(l.isVisible());
  EXPECT_FALSE(l.emExecucao());
  // Only the export question was recorded. No error box followed the stop.
  EXPECT_EQ(b.mensagens.textos().size(), 1);  // the question alone: no error box
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The earlier content is unchanged.
  EXPECT_EQ(f.readAll(), "ANTERIOR\r\n");
  EXPECT_EQ(QDir(b.pasta.path()).entryList(QDir::Files | QDir::Hidden), antes);
}

TEST_F(TelasPaciente, ClosingTheImportWhileItRunsStopsItBeforeTheNextLine) {
  QByteArray conteudo;
  // Fifty lines built with LinhaPaciente, each ending with CRLF.
  for (int i = 0; i < 50; ++i) {
    Paciente p;
    p.CNS = QByteArray::number(700000000000000LL + i);
    p.NOME = "P" + QByteArray::number(i);
    conteudo += LinhaPaciente(p) + "\r\n";
  }
  b.pasta.escreve("ExpPaciente.txt", conteudo);
  TFrmImpPaciente imp(b.dm);
  ASSERT_TRUE(MostraAtiva(&imp));
  const QString arquivo = b.pasta.arquivo("ExpPaciente.txt");
  quandoAberto([&imp]() -> QDialog * { return imp.OpenDialog1(); },
               [&imp, arquivo](QDialog *d) {
                 d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(arquivo);
                 d->accept();
                 // The operator closes the screen as soon as the run has started.
                 QTimer::singleShot(0, &imp, [&imp] {
                   EXPECT_TRUE(imp.importando());
                   imp.close();
                 });
               });
  filho<QPushButton>(&imp, "OK_Button")->click();
  EXPECT_FALSE(imp.isVisible());
  EXPECT_FALSE(imp.importando());
  EXPECT_TRUE(b.mensagens.textos().isEmpty());  // no "Importação concluida!"
  // No row was stored before the stop took effect.
  EXPECT_EQ(b.consultaFora("SELECT COUNT(*) FROM CADCNS"), QStringList{"0"});
}

TEST_F(TelasPaciente, F1LooksTheNationalityUp) {
  auto t = abre();
  auto *nac = campo(t.get(), "EdtNacionalidade");
  nac->setFocus();
  // The search screen selects the row whose first column reads 045, and F2 chooses it.
  quandoAberto<TFrm_Localizar>([](TFrm_Localizar *l) {
    auto *grade = filho<QTableView>(l, "Dbg_Procurar");
    for (int r = 0; r < grade->model()->rowCount(); ++r)
      if (grade->model()->index(r, 0).data().toString().trimmed() == "045")
        grade->setCurrentIndex(grade->model()->index(r, 0));
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_F2);
  });
  // F1 in the nationality field opens the search. The chosen code ends up in the field.
  QTest::keyClick(nac, Qt::Key_F1);
  EXPECT_EQ(nac->text(), "045");
}
