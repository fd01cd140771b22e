// A dialog described as data: every control with its id, kind, text, place and style.
// The window-system layer builds real dialogs from these tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ControlKind {
  PushButton,     // ends nothing by itself: it notifies the dialog procedure
  DefaultButton,  // a push button that Enter presses
  CheckBox,       // auto check box
  RadioButton,    // auto radio button
  Edit,           // single-line edit field
  StaticText,     // a centred label
  GroupFrame,     // a recessed (or raised) frame, optionally titled
  Divider,        // a horizontal dividing line
  ListBox,        // multi-column list with extended multiple selection
  Icon,           // the program icon
};

// Style bits that matter to the layer.
namespace ControlStyle {
inline constexpr uint32_t kUpperCase = 1u << 0;         // edit: forces upper case
inline constexpr uint32_t kAutoHScroll = 1u << 1;       // edit: scrolls horizontally
inline constexpr uint32_t kRaised = 1u << 2;            // frame: raised instead of recessed
inline constexpr uint32_t kTabStop = 1u << 3;
inline constexpr uint32_t kMultiColumn = 1u << 4;       // list box
inline constexpr uint32_t kExtendedSelect = 1u << 5;    // list box
inline constexpr uint32_t kMultiLine = 1u << 6;         // static text spanning lines
}  // namespace ControlStyle

struct ControlSpec {
  int id = -1;  // -1 for decoration without an id
  ControlKind kind = ControlKind::StaticText;
  std::string text;  // with '&' before the accelerator letter
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  uint32_t style = 0;
  int textLimit = 0;  // edit: most characters the user may enter; 0: the toolkit's limit
};

struct DialogTemplate {
  std::string name;       // resource name, for example "KNOPPEN"
  std::string className;  // dialog class
  std::string caption;    // empty: no caption bar
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::string fontFace;   // empty: the toolkit's dialog font
  int fontSize = 0;
  bool acceptsDroppedFiles = false;  // a file dropped on it reaches the procedure (DropFile)
  // The owner and the program's other windows stay in use while the dialog is open (the
  // main window's menus, the Results and Data windows); the dialog still keeps its caller
  // waiting until it ends.
  bool ownerStaysInUse = false;
  // The dialog takes a large part of the screen when its list has more lines than it shows,
  // its list box growing with it; the user may resize it.
  bool growsWithScreen = false;
  std::vector<ControlSpec> controls;
};
