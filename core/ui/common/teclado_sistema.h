#pragma once
// Keyboard simulation and key state inside this program. Nothing here reaches
// beyond the program: the simulated keys are queued Qt key events for the widget
// that has the focus, delivered when the event loop next runs.

#include <Qt>
#include <QtGlobal>

// Queues, for the focused widget: a press of each modifier present in `shift`, in the
// order Ctrl, Shift, Alt; a press and a release of `key` (a Qt::Key) carrying those
// modifiers, plus Qt::KeypadModifier when `extended` is true (the keypad form of the
// key, such as the keypad Enter); then a release of each modifier in the order Alt,
// Shift, Ctrl. Nothing is queued when no widget has the focus.
void SimulaTecla(int key, Qt::KeyboardModifiers shift, bool extended);

// State of a key as a 16-bit value: bit 15 set while the key is down, bit 0 its
// toggle state, bits 1 to 7 always clear. The window system tells the state of the
// modifier keys only (Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta);
// every other key reads 0.
qint16 EstadoTecla(int key);
