// Finds a program the way a shell would, without running one.
#pragma once

#include <string>

// The executable file that name stands for, or "" when there is none. A name with a slash
// or backslash is a path: taken as written, else as a DOS-style name mapped onto the host
// (see mapDosPath). Any other name is looked up in the folders of searchPath (a PATH value,
// colon-separated, an empty entry meaning the current folder): first a file of exactly that
// name in any folder, then one whose name matches ignoring case, so that "GEDIT" finds gedit.
std::string findProgram(const std::string& name, const std::string& searchPath);
