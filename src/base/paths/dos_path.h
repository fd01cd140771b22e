// Maps a DOS-style file name, as typed in the panel, onto the host file system.
#pragma once

#include <string>

// Backslashes and slashes both separate; a leading drive letter with its colon is dropped;
// each part that names an existing file or folder is matched without regard to case, and a
// part that does not exist yet is kept as written. A relative name stays relative to the
// current directory.
std::string mapDosPath(const std::string& dosPath);

// Whether two file names are the same when letters are compared without regard to case.
bool sameNameIgnoringCase(const std::string& a, const std::string& b);
