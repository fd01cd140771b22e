// How the stored bytes of a column name are shown. A worksheet keeps a name's bytes as the
// file holds them (8-bit text, Latin-1 in WK1 files, UTF-8 from other sources); files of the
// program keep those bytes, while a display must neither be steered by control bytes nor
// garble the 8-bit characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A control byte (0x00-0x1F, 0x7F): a terminal takes it as a command (ESC, BEL), a text file
// as the end of a line (LF, CR).
bool isControlByte(unsigned char byte);

// A character that turns the direction of the text after it (U+202A-U+202E: LRE, RLE, PDF,
// LRO, RLO; U+2066-U+2069: LRI, RLI, FSI, PDI): a name holding one would show the rest of a
// line, or the next name, backwards. Each is shown as a space wherever control bytes are.
bool isBidiControl(uint32_t code);

// The text with every control byte, and every bidirectional control in UTF-8 (three bytes),
// replaced by a space; all other bytes stay as they are. What the results file, the graphs
// and the selection list show of a name.
std::string withControlsAsSpaces(std::string_view text);

// The text as UTF-8: every well-formed UTF-8 sequence stays, every other byte above 0x7F is
// taken as Latin-1 (its code point is its value). Control bytes are kept, for writers that
// escape them (JSON).
std::string utf8FromStoredText(std::string_view text);

// What a terminal may be given of stored text: utf8FromStoredText with every control
// character (C0, DEL and the C1 range U+0080-U+009F, which terminals also obey) and every
// bidirectional control shown as a space. Line feeds are kept when keepLineFeeds is set, for text made of lines.
std::string terminalText(std::string_view text, bool keepLineFeeds = false);
