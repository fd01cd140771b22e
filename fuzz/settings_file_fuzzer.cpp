// libFuzzer target for the reader of the settings file ZELPO.ADJ: any bytes give an editor
// name of at most 39 bytes without a comma or a NUL, and what was read, written back, reads
// back the same whenever the written lines stay within one read each (a name of up to 30
// bytes without a line feed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SettingsText values =
      parseSettingsText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!values.editorName) return 0;
  const std::string& name = *values.editorName;
  if (name.empty() || name.size() > 39) std::abort();
  if (name.find(',') != std::string::npos || name.find('\0') != std::string::npos) std::abort();
  if (name.size() <= 30 && name.find('\n') == std::string::npos) {
    const SettingsText again = parseSettingsText(settingsFileText(name, values.startCount));
    if (again.editorName != values.editorName || again.startCount != values.startCount)
      std::abort();
  }
  return 0;
}
