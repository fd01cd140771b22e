// The program's byte strings as Qt text and back: the one place where the Qt layer converts
// between them.
#pragma once

#include <string>

#include <QString>

// Texts that are valid UTF-8 (paths from the file system, plain ASCII) are read as UTF-8;
// anything else (single-byte worksheet labels) byte for byte as Latin-1, so no byte is lost
// to a replacement character.
QString qtText(const std::string& text);

// What the user typed, as the bytes of a host path or name: UTF-8, at most maxBytes of them,
// cut before a character that would not fit whole.
std::string textBytes(const QString& text, std::size_t maxBytes);
