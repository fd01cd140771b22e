#include "paths/program_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "paths/dos_path.h"

namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  constexpr fs::perms anyExecute =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return (status.permissions() & anyExecute) != fs::perms::none;
}

std::vector<fs::path> searchFolders(const std::string& searchPath) {
  std::vector<fs::path> folders;
  size_t start = 0;
  for (;;) {
    size_t colon = searchPath.find(':', start);
    std::string entry = searchPath.substr(start, colon - start);
    folders.emplace_back(entry.empty() ? "." : entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return folders;
}

// The executable in folder whose name equals name ignoring case; of several, the first in
// byte order, so that the choice does not depend on the order of the folder listing.
fs::path caseInsensitiveMatch(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> matches;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (sameNameIgnoringCase(it->path().filename().string(), name) && isExecutableFile(it->path()))
      matches.push_back(it->path());
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string findProgram(const std::string& name, const std::string& searchPath) {
  if (name.empty()) return {};
  if (name.find_first_of("/\\") != std::string::npos) {
    if (isExecutableFile(name)) return name;
    std::string mapped = mapDosPath(name);
    return isExecutableFile(mapped) ? mapped : std::string();
  }
  const std::vector<fs::path> folders = searchFolders(searchPath);
  for (const fs::path& folder : folders)
    if (isExecutableFile(folder / name)) return (folder / name).string();
  for (const fs::path& folder : folders) {
    fs::path match = caseInsensitiveMatch(folder, name);
    if (!match.empty()) return match.string();
  }
  return {};
}
