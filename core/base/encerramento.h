#pragma once
// Whether the end of the program has been asked for (SIGTERM, SIGINT, the main window's
// close). From then on nothing new starts: no update check, download or other network
// step, and no screen or run that would have followed the one the end closed. The
// program's run is its main window's: the window clears the mark when it is made.

void MarcaEncerramento(bool pedido = true);
bool EncerramentoPedido();
