/*
 * Checks against a table how a Qt key and its modifiers become one Windows virtual-key code, with
 * 0 for a key that has none.
 */
#include "platform/qt/qt_virtual_key.h"

#include <gtest/gtest.h>

namespace {

TEST(QtVirtualKeyTest, QtKeysBecomeTheirVirtualKeyCodes) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int expected;  // Windows virtual-key code table
  };
  // The keypad modifier matters for digits: Key_9 without it gives the character code '9', while
  // Key_7 with it gives 0x67. Both Enter keys share 13, and Shift does not change the code of a
  // letter.
  const Case cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, 27},      {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},   {Qt::Key_Space, Qt::NoModifier, 32},
      {Qt::Key_A, Qt::NoModifier, 'A'},          {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
      {Qt::Key_0, Qt::NoModifier, '0'},          {Qt::Key_9, Qt::NoModifier, '9'},
      {Qt::Key_7, Qt::KeypadModifier, 0x67},     {Qt::Key_F1, Qt::NoModifier, 0x70},
      {Qt::Key_F12, Qt::NoModifier, 0x7B},       {Qt::Key_Left, Qt::NoModifier, 37},
      {Qt::Key_Down, Qt::NoModifier, 40},        {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_Shift, Qt::ShiftModifier, 16},    {Qt::Key_Comma, Qt::NoModifier, 0xBC},
      {Qt::Key_Question, Qt::ShiftModifier, 0xBF}, {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(virtualKeyOf(c.key, c.modifiers), c.expected) << "Qt key " << c.key;
}

}  // namespace
