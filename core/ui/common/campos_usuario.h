#pragma once
// Fields of the users screens: user names and passwords are typed in upper case (the
// shared input filter, for typed and pasted text), up to their length; passwords echo "*".

class QLineEdit;

void PreparaCampoUsuario(QLineEdit *edit, int maximo, bool senha);
