// How every machine-readable output of the program writes a figure. One rule: a figure is
// written as a number only when it has one, a finite double. A figure that does not exist
// (NaN: a limit a method does not give, a statistic of too few points) and one that is
// infinite (JSON has no infinities) are null in every JSON document (the pair JSON, the
// --table records, the study report's figures block, the agreement JSON) and an empty cell in
// a CSV or TSV table.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Whether value is written as a number.
bool figureHasNumber(double value);

// The figure as a JSON value for the documents nlohmann builds: the number, or null.
nlohmann::ordered_json jsonNumber(double value);

// The same as JSON text for the documents written piece by piece: the shortest decimal that
// reads back as the double, or null.
void appendJsonNumber(std::string& out, double value);

// The figure as a CSV or TSV cell: that shortest decimal, or nothing.
std::string delimitedNumber(double value);

// The JSON text made safe for a terminal: DEL and the C1 controls (U+0080-U+009F), which JSON
// allows raw inside strings, written as \u escapes like the other controls.
std::string terminalSafeJson(const std::string& json);
