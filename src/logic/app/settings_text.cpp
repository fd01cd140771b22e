#include "app/settings_text.h"

#include <cstddef>
#include <limits>

#include "core/number_text.h"

namespace {

// One read of a settings line: at most 39 characters including the line end, as a 40-byte
// buffer holds them.
constexpr std::size_t kLineCharacters = 39;

// One line of the settings file, as fgets reads it but with CR LF taken as one LF: at most 39
// characters up to and including the line end, so a line written CR CR LF reads as its text,
// CR and LF, and that count decides where a long line is cut. Like fgets, a read that meets
// the end of the bytes at once leaves line as it was and returns false.
bool readTextLine(std::string_view bytes, std::size_t& at, std::string& line) {
  std::string read;
  while (read.size() < kLineCharacters && at < bytes.size()) {
    char c = bytes[at++];
    if (c == '\r' && at < bytes.size() && bytes[at] == '\n') {
      c = '\n';
      ++at;
    }
    read.push_back(c);
    if (c == '\n') break;
  }
  if (read.empty()) return false;
  line = std::move(read);
  return true;
}

// The first run of characters other than commas, leading commas skipped, of the buffer as a
// C string (up to its first NUL byte); false when it holds nothing else.
bool firstField(const std::string& line, std::string& field) {
  const std::string_view text(line.c_str());
  const std::size_t start = text.find_first_not_of(',');
  if (start == std::string_view::npos) return false;
  field = std::string(text.substr(start, text.find(',', start) - start));
  return true;
}

// The count as atol reads it; values outside the 32-bit range are clamped to it.
int32_t parseCount(const std::string& text) {
  return static_cast<int32_t>(leadingInteger(text, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
}

}  // namespace

SettingsText parseSettingsText(std::string_view bytes) {
  SettingsText values;
  std::size_t at = 0;
  // One buffer serves both reads: when the second read finds the end of the file it leaves
  // the buffer as it was, and the count is taken from the first line's text again.
  std::string line, field;
  if (readTextLine(bytes, at, line) && firstField(line, field)) values.editorName = field;
  readTextLine(bytes, at, line);
  if (firstField(line, field)) values.startCount = parseCount(field);
  return values;
}

std::string settingsFileText(const std::string& editorName, int32_t startCount) {
  // Each line ends CR CR LF, the bytes the settings file has always held.
  return editorName + ",Editor\r\r\n" + std::to_string(startCount) + ",Programstarted\r\r\n";
}
