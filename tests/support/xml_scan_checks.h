// The quick XML scanner held against expat on the same bytes: the promise the differential
// fuzzer and the scanner's tests check.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/xml_parser.h"
#include "worksheet/worksheet.h"

// What a parser gave a recording handler: every start (name, then each attribute's name and
// value), end and text event, text joined between markup events (the parsers split it
// differently), one string per event; whether it accepted the document, gave up, and why not.
struct XmlEventLog {
  bool accepted = false;
  bool gaveUp = false;
  std::string reason;
  std::vector<std::string> events;
};

// Parses document with the engine in pieces of pieceSize bytes (0: in one piece).
XmlEventLog recordXmlEvents(std::string_view document, XmlEngine engine,
                            std::size_t pieceSize = 0);

// Whether expat, with its own namespace processing, finds the document well-formed.
bool expatAcceptsWithNamespaces(std::string_view document);

// Every field of the worksheet in one string, to compare two reads.
std::string worksheetFingerprint(const Worksheet& sheet);

// The promise: the quick scanner gives up on the document, or expat accepts it (also with
// its namespace processing) with the same events; the scanner in pieces of pieceSize bytes
// agrees with itself in one piece; and the ODS reader gives the same sheet or the same reason
// with the scanner as with expat alone. False with what broke in why.
bool quickScanAgreesWithExpat(std::string_view document, std::size_t pieceSize,
                              std::string* why = nullptr);

// A document made from the bytes as from a script: start and end tags with names, prefixes,
// namespace declarations and attributes from small sets, text with references and characters
// beyond ASCII, so that most of them are well-formed (and the rest break one rule); for the
// fuzzer, whose raw inputs seldom are.
std::string xmlFromScript(std::string_view script);
