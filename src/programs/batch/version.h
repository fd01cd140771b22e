// The version text of velmora-batch (--version on the tool and on every command).
#pragma once

#include <string>

// "velmora-batch 1.2" on its first line (the form help2man reads), then the build date, the
// source revision and the Qt version.
std::string batchVersionText();
