// The About box as a dialog table.
#pragma once

#include "platform/dialog_template.h"

inline constexpr int kAboutOkId = 1;

const DialogTemplate& aboutDialog();
