#include "paths/dos_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The entry of folder whose name equals part ignoring case; the exact name wins.
std::string matchEntry(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  if (fs::exists(folder / part, ec)) return part;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (sameNameIgnoringCase(name, part)) return name;
  }
  return part;
}

}  // namespace

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string mapDosPath(const std::string& dosPath) {
  std::string rest = dosPath;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':')
    rest = rest.substr(2);
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');

  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  fs::path result = absolute ? fs::path("/") : fs::path();
  bool exists = true;
  for (const auto& p : parts) {
    if (p == "." || p == "..") {
      result /= p;
      continue;
    }
    std::string name = exists ? matchEntry(result, p) : p;
    std::error_code ec;
    exists = exists && fs::exists(result / name, ec);
    result /= name;
  }
  return result.string();
}
