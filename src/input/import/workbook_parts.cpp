#include "import/workbook_parts.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// At most this many sheet names are listed in a reason.
constexpr std::size_t kListedSheets = 8;

std::string sheetList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kListedSheets; ++i)
    list += (i > 0 ? ", " : "") + quotedName(names[i]);
  if (names.size() > kListedSheets) list += ", ...";
  return list;
}

}  // namespace

bool parseMemberInTurn(ZipArchive& archive, const std::string& member, XmlParser& parser,
                       std::string& reason) {
  std::string archiveReason;
  const bool streamed = archive.stream(
      member, [&parser](const char* data, std::size_t size) { return parser.feed(data, size, false); },
      archiveReason);
  if (streamed && parser.feed(nullptr, 0, true)) return true;
  reason = parser.reason().empty() ? archiveReason : parser.reason();
  return false;
}

// The member inflates on a thread of its own while the parser reads the pieces already
// inflated: the parser sees the same bytes in the same order as when both run in turn, and at
// most kPiecesAhead pieces wait between them, so the memory stays bounded. When the parser
// refuses the document the inflating stops at its next piece.
bool parseMember(ZipArchive& archive, const std::string& member, XmlParser& parser,
                 std::string& reason) {
  struct Pieces {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> ready;
    std::vector<std::string> spare;
    bool done = false, streamed = false, stopped = false;
    std::string reason;
  } pieces;
  constexpr std::size_t kPiecesAhead = 4;
  pieces.spare.resize(kPiecesAhead);
  for (auto& piece : pieces.spare) piece.reserve(kZipPieceBytes);

  const auto inflate = [&archive, &member, &pieces] {
    std::string why;
    const bool streamed = archive.stream(
        member,
        [&pieces](const char* data, std::size_t size) {
          std::unique_lock lock(pieces.mutex);
          pieces.changed.wait(lock, [&] { return pieces.stopped || !pieces.spare.empty(); });
          if (pieces.stopped) return false;
          std::string piece = std::move(pieces.spare.back());
          pieces.spare.pop_back();
          lock.unlock();
          piece.assign(data, size);
          lock.lock();
          pieces.ready.push_back(std::move(piece));
          pieces.changed.notify_all();
          return true;
        },
        why);
    const std::lock_guard lock(pieces.mutex);
    pieces.done = true;
    pieces.streamed = streamed;
    pieces.reason = std::move(why);
    pieces.changed.notify_all();
  };

  std::thread inflater;
  try {
    inflater = std::thread(inflate);
  } catch (const std::system_error&) {
    return parseMemberInTurn(archive, member, parser, reason);  // no thread to be had
  }

  bool parsed = true;
  const auto stopInflating = [&pieces, &inflater] {
    {
      const std::lock_guard lock(pieces.mutex);
      pieces.stopped = true;
      pieces.changed.notify_all();
    }
    inflater.join();
  };
  try {
    std::unique_lock lock(pieces.mutex);
    for (;;) {
      pieces.changed.wait(lock, [&] { return pieces.done || !pieces.ready.empty(); });
      if (pieces.ready.empty()) break;  // done, and every piece parsed
      std::string piece = std::move(pieces.ready.front());
      pieces.ready.pop_front();
      lock.unlock();
      parsed = parser.feed(piece.data(), piece.size(), false);
      lock.lock();
      pieces.spare.push_back(std::move(piece));
      pieces.changed.notify_all();
      if (!parsed) break;
    }
  } catch (...) {
    stopInflating();
    throw;
  }
  stopInflating();
  if (parsed && pieces.streamed && parser.feed(nullptr, 0, true)) return true;
  reason = parser.reason().empty() ? pieces.reason : parser.reason();
  return false;
}

bool chooseSheet(const std::vector<std::string>& names, const std::string& choice,
                 std::size_t firstDefault, std::size_t& index, std::string& reason,
                 bool byNumber) {
  if (names.empty()) {
    reason = "the workbook has no sheet";
    return false;
  }
  if (choice.empty()) {
    index = firstDefault;
    return true;
  }
  for (const auto& same : {+[](const std::string& a, const std::string& b) { return a == b; },
                           +[](const std::string& a, const std::string& b) {
                             return sameIgnoringCase(a, b);
                           }}) {
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const std::string& name) { return same(name, choice); });
    if (found != names.end() && !byNumber) {
      index = static_cast<std::size_t>(found - names.begin());
      return true;
    }
  }
  if (choice.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t number = sheetNumber(choice);  // 0 for a number too long to be one
    if (number >= 1 && number <= names.size()) {
      index = number - 1;
      return true;
    }
    reason = "the workbook has " + std::to_string(names.size()) +
             (names.size() == 1 ? " sheet" : " sheets") + " (" + sheetList(names) +
             "); there is no sheet " + choice;
    return false;
  }
  reason = "the workbook has no sheet named " + quotedName(choice) + " (its sheets: " +
           sheetList(names) + ")";
  return false;
}

std::size_t sheetNumber(const std::string& choice) {
  if (choice.empty() || choice.size() > 9 ||
      choice.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::stoul(choice);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string cellName(int64_t row, int64_t column) {
  std::string letters;
  for (int64_t c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }
