// Which build of the program this is: one version number (the project's, in CMakeLists.txt),
// the date of the build and the source revision it was built from. The build writes the
// definitions; --version of both programs, the report's program line and the package show them.
#pragma once

#include <string>

// The version number, e.g. "1.2".
const char* buildVersion();
// The build date, YYYY-MM-DD (UTC).
const char* buildDate();
// The git revision of the sources (12 hex digits, "-modified" after it when tracked files
// differed from it), or "unknown" when the sources were not a git checkout.
const char* buildRevision();

// "1.2 (built 2027-01-03, revision 0123456789ab)".
inline std::string buildIdentityText() {
  return std::string(buildVersion()) + " (built " + buildDate() + ", revision " +
         buildRevision() + ")";
}
