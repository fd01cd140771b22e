// Folders and files for tests that write files.
#pragma once

#include <filesystem>
#include <string>

// A new, empty folder for the running test, unique to the test and the process (ctest runs
// tests in parallel processes) and short, since a PIC path keeps at most 65 characters of its
// directory. The prefix tells the folders of one test file apart.
std::filesystem::path freshTestDirectory(const std::string& prefix);

// The whole file as bytes, or empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);
