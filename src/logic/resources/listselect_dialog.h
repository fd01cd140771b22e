// The LISTSELECT dialog: the variable list and its OK button.
#pragma once

#include "platform/dialog_template.h"

inline constexpr int kSelectListId = 101;  // the list box
inline constexpr int kSelectOkId = 1;      // OK
inline constexpr int kSelectCancelId = 2;  // Cancel, also Escape and the close box

// The dialog's layout: a multi-column list with extended selection, its lines kept in the
// order they are added, above an OK button.
DialogTemplate listSelectDialog();
