// The Qt version, for programs that must not include Qt themselves.
#pragma once

#include <string>

// The version of the Qt library the program runs with ("6.4.2"), and, when it differs, the
// one it was built with: "6.4.2 (built with 6.4.1)".
std::string qtVersionText();
