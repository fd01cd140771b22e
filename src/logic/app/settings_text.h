// The bytes of the settings file "ZELPO.ADJ": two lines of two comma-separated fields,
// "<editor name>,Editor" and "<start count>,Programstarted", each ending CR CR LF. Only the
// first field of each line is read back. Standard library only, so that the reader can be
// fuzzed on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SettingsText {
  std::optional<std::string> editorName;  // none when the first line holds only commas
  int32_t startCount = 0;
};

// The values as the program reads them: each line is read as fgets reads it into a 40-byte
// buffer, with CR LF taken as one LF (at most 39 characters, a longer line's rest read as the
// next line, a read at the end of the bytes leaving the buffer as it was), and its first run
// of characters other than commas is taken; the count as atol reads it, clamped to 32 bits.
// The editor name has at most 39 bytes.
SettingsText parseSettingsText(std::string_view bytes);

// The file's bytes for these values: "<editor name>,Editor" and "<count>,Programstarted",
// each line ending CR CR LF.
std::string settingsFileText(const std::string& editorName, int32_t startCount);
