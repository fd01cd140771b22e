// The program's byte strings as Qt text.
#pragma once

#include <string>

#include <QString>

// Texts that are valid UTF-8 (paths from the file system, plain ASCII) are read as UTF-8;
// anything else (single-byte worksheet labels) byte for byte as Latin-1, so no byte is lost
// to a replacement character.
QString qtText(const std::string& text);
