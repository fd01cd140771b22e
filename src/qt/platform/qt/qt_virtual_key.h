// Keys as the program knows them: Windows virtual-key codes.
#pragma once

#include <Qt>

// The virtual-key code of a Qt key: Escape 27, Enter 13, letters and digits their upper-case
// ASCII codes, keypad digits 96..105, F1.. 112.., the arrows, editing and modifier keys their
// usual codes. A key that has no such code gives 0.
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
