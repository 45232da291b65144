#pragma once
// Password digest of SYSUAF.SENHA: Base64 of the SHA-256 of the upper-cased
// password's Windows-1252 bytes (44 characters). A stored value of at most 6
// characters is a plain password of an earlier version.

#include <QByteArray>

QByteArray DigestoSenha(const QByteArray &senha);
// True when `digitada` matches `armazenada` (digest, or plain text when the stored
// value has at most 6 characters after trimming).
bool SenhaConfere(const QByteArray &digitada, const QByteArray &armazenada);
// True when the stored value is a plain password to be replaced by its digest.
bool SenhaEmTextoPlano(const QByteArray &armazenada);
