#pragma once
// The operator's side of the checks: the numbered message of a production line's flag
// code, and the Yes/No question the entry screens ask after a failed check.

#include <QByteArray>

// The message of a flag key: a three-letter prefix ("PAM", "CBO", "IDA", "QTD", "ERR",
// "CAT", "MUN", "CID") followed by the one-character code stored in the matching flag
// column of S_PRD. Windows-1252 bytes. A key of fewer than 4 bytes after trimming (an
// empty flag: the line was never checked) gives "EXECUTE A CONSISTENCIA! - " followed
// by the key; a key missing from the table (they are compared exactly, case and blanks
// included) gives "ERRO DESCONHECIDO : " followed by the key. Code "0" has no message.
//
// "PAMZ" has two producers: on a consolidated line (`origem` "ZOK") it is the
// instrument reserved to the other bulletins, on any other line the missing patient
// card. No other key depends on the origin.
QByteArray MensagemErro(const QByteArray &chave, const QByteArray &origem = {});

// A confirmation with the buttons Yes and No, No the default and the answer to Esc or
// closing: "S" for Yes, "N" otherwise. The message is Windows-1252; "\r" breaks a line.
QByteArray ConfirmaNaoPadrao(const QByteArray &mensagem);
