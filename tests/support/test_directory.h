// Folders and files for tests that write files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

// A new, empty folder for the running test, unique to the test and the process (ctest runs
// tests in parallel processes) and short, since a PIC path keeps at most 65 characters of its
// directory. The prefix tells the folders of one test file apart. The folder and all it holds
// go when the test ends (when the suite ends, for one made in a suite's set-up), unless the
// test failed: then it stays, and a "[  KEPT    ]" line of the test's output names it.
std::filesystem::path freshTestDirectory(const std::string& prefix);

// The whole file as bytes, or empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

// Runs check as an ordinary user and gives its result: in a child process that gives up the
// superuser's rights (which let it write into any folder) when the test runs as root, so
// that permissions refuse what they would refuse a user. Files the check needs must be
// reachable by the user "nobody" then.
int exitCodeAsOrdinaryUser(const std::function<int()>& check);

// Whether the tests can act as another user ("nobody"): only the superuser can become one.
bool canActAsAnotherUser();

// Runs action as the user "nobody" in a child process and gives its result (101 when the
// child could not become nobody). Only when canActAsAnotherUser().
int exitCodeAsNobody(const std::function<int()>& action);

// A folder anyone may write to with the sticky bit, as /tmp is, made inside parent (which is
// opened to everyone for it): "shared".
std::filesystem::path makeStickySharedFolder(const std::filesystem::path& parent);
