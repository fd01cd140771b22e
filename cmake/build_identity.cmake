# Writes OUTPUT, the source file of the build's identity: the version, the build date
# (SOURCE_DATE_EPOCH when it is set, for reproducible builds) and the source revision (from git
# when SOURCE_DIR is a git checkout, "-modified" after it when tracked files differ from it;
# else "unknown"). Run at every build; the file is rewritten only when its text changes, so an
# unchanged identity rebuilds nothing.
string(TIMESTAMP build_date "%Y-%m-%d" UTC)
set(revision "unknown")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE head_status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_status EQUAL 0 AND head)
    set(revision "${head}")
    execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE changes_status ERROR_QUIET)
    if(changes_status EQUAL 0 AND NOT changes STREQUAL "")
      string(APPEND revision "-modified")
    endif()
  endif()
endif()
set(text "// Made by cmake/build_identity.cmake at build time.
#include \"core/build_identity.h\"

const char* buildVersion() { return \"${VERSION}\"; }
const char* buildDate() { return \"${build_date}\"; }
const char* buildRevision() { return \"${revision}\"; }
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
