// velmora-batch as a command-line tool, driven as a shell user drives it: --version and
// --help, "-" for standard input and output, devices and pipes, a pipe closed early, data on
// stdout and everything else on stderr, the exit codes, the warning about rows left out, the
// machine-readable table against the pair command, the manual page, the completion and the
// installation.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "batch_runner.h"
#include "batch_sheets.h"
#include "core/format_text.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;

// The completion command is missing here although it runs: the loops over this list check
// --version, --help and the proposed words, and the completion test asserts that completion itself
// is not proposed.
constexpr const char* kCommands[] = {"dump", "pair", "plot", "agreement", "calc-all", "shoestrap"};

// The members are public because completions() below is a free function that takes the fixture and
// calls batch() and shell() on it. Commands run inside dir, so bare names such as SHEET.WK1 or
// R1.TMP refer to files there.
class CommandLine : public ::testing::Test {
 public:
  // An ASSERT that fails in SetUp keeps the test body from running, so no test works on a
  // half-made directory. The sheet has six columns, which gives 6 * 5 / 2 = 15 pairs, the number
  // of graphs expected further down.
  void SetUp() override {
    dir = freshTestDirectory("vcli");
    ASSERT_TRUE(writeBytesToFile((dir / "SHEET.WK1").string(), generatedSheet(6, 40, 7)));
  }
  void TearDown() override { fs::remove_all(dir); }

  // The arguments are one piece of shell text, not a list, so a redirection such as "< SHEET.WK1"
  // or "> /dev/full" may stand in them and file names with blanks need quotes.
  BatchRun batch(const std::string& arguments, const std::string& environment = "") {
    return runBatch(arguments, dir, environment);
  }
  // For command lines that need more than one program. They name the tool as "$BATCH", and some
  // rely on bash, such as PIPESTATUS and arrays.
  BatchRun shell(const std::string& commandLine) { return runShell(commandLine, dir); }

  fs::path dir;
};

// A final newline adds no empty line: "a\nb\n" gives two entries and an empty text gives none.
// Only the LF is removed, so the CR of a CR LF file would stay at the end of its entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(CommandLine, VersionOnTheToolAndEveryCommand) {
  std::vector<std::string> invocations = {"--version"};
  for (const char* command : kCommands) invocations.push_back(std::string(command) + " --version");
  for (const std::string& arguments : invocations) {
    const BatchRun r = batch(arguments);
    EXPECT_EQ(r.exitCode, 0) << arguments << "\n" << r.err;
    const std::vector<std::string> text = lines(r.out);
    // ASSERT, not EXPECT: the checks after it index text[0] and text[1], which must exist.
    ASSERT_EQ(text.size(), 2u) << arguments << "\n" << r.out;
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(text[0].rfind("velmora-batch ", 0), 0u) << arguments;
    // "built 2026-01-31, Qt 6.4.2": the build date and the Qt version.
    EXPECT_EQ(text[1].rfind("built ", 0), 0u) << text[1];
    EXPECT_NE(text[1].find(", Qt 6."), std::string::npos) << text[1];
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CommandLine, HelpShowsAnExamplePerCommandAndTheExitCodes) {
  for (const char* command : kCommands) {
    const BatchRun r = batch(std::string(command) + " --help");
    EXPECT_EQ(r.exitCode, 0) << command;
    // The blank after the command name makes the example show at least something following the
    // command, and the newline before the two spaces ties it to the line right under "Example:".
    const size_t example = r.out.find("Example:\n  velmora-batch " + std::string(command) + " ");
    EXPECT_NE(example, std::string::npos) << command << "\n" << r.out;
  }
  const BatchRun top = batch("--help");
  EXPECT_EQ(top.exitCode, 0);
  // Each row starts with its newline, so it has to stand at the beginning of a line of the help
  // and cannot be met by the same words inside a sentence.
  for (const char* row : {"\n  0    success", "\n  1    input that cannot be used",
                          "\n  2    a bad argument", "\n  3    an output could not be written",
                          "\n  130  interrupted"})
    EXPECT_NE(top.out.find(row), std::string::npos) << row;
  EXPECT_NE(top.out.find("Standard output carries only data"), std::string::npos);
}

TEST_F(CommandLine, DashIsStandardInputAndStandardOutput) {
  // The worksheet from standard input reads as the file does.
  const BatchRun fromFile = batch("dump SHEET.WK1");
  const BatchRun fromInput = batch("dump - < SHEET.WK1");
  // Checked before the outputs are compared, since two failed runs with empty outputs would be
  // equal as well.
  ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, fromFile.out);
  EXPECT_EQ(batch("pair - 2 3 < SHEET.WK1").out, batch("pair SHEET.WK1 2 3").out);
  // Any format the readers know, told by its content.
  std::ofstream(dir / "SHEET.CSV", std::ios::binary)
      << "Ref;New\r\n1,5;2\r\n2;2,5\r\n3;3,25\r\n4,5;4\r\n5;5,5\r\n";
  // Semicolons part the fields and the comma is the decimal sign, so the line "1,5;2" is the point
  // (1.5, 2). The name SHEET.CSV never reaches the program here; it sees only the bytes on its
  // input.
  const BatchRun csv = batch("pair - 1 2 < SHEET.CSV");
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.out, batch("pair SHEET.CSV 1 2").out);
  // The comparison above would also hold if both runs misread the sheet in the same way. The count
  // pins the reading itself: five data rows under one header row.
  EXPECT_EQ(nlohmann::json::parse(csv.out).at("pointCount"), 5);

  // --results - puts the results file's own bytes (CR LF) on stdout, and only them.
  ASSERT_EQ(batch("calc-all SHEET.WK1 --results R1.TMP").exitCode, 0);
  // The two dashes have separate roles: the first is the worksheet to read, the one after
  // --results is the output.
  const BatchRun dash = batch("calc-all - --results - < SHEET.WK1");
  ASSERT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(dash.out, fileText(dir / "R1.TMP"));
  // The dash must not be taken as a file name, and naming a destination must replace the default
  // RESCORR.TMP instead of adding to it.
  EXPECT_FALSE(fs::exists(dir / "-"));
  EXPECT_FALSE(fs::exists(dir / "RESCORR.TMP"));

  // A graph to standard output, its format named.
  const BatchRun svg = batch("plot SHEET.WK1 2 3 --out - --format svg");
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  EXPECT_NE(svg.out.find("<svg"), std::string::npos);
  const BatchRun pic = batch("plot SHEET.WK1 2 3 --out - --format pic");
  ASSERT_EQ(pic.exitCode, 0) << pic.err;
  // The length 4 is given because the literal contains zero bytes; without it the string would end
  // after \x01 and the comparison would fail against four bytes.
  EXPECT_EQ(pic.out.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(pic.out.back(), '\x60');
}

TEST_F(CommandLine, DevicesAndPipesTakeTheResultsDirectly) {
  ASSERT_EQ(batch("calc-all SHEET.WK1 --results R1.TMP").exitCode, 0);
  const std::string expected = fileText(dir / "R1.TMP");
  // The table is not read back from the path, so a device reaches the end.
  const BatchRun device = shell("\"$BATCH\" calc-all SHEET.WK1 --results /dev/stdout | cat");
  ASSERT_EQ(device.exitCode, 0) << device.err;
  // Equality also shows that the readable table, which calc-all otherwise prints on standard
  // output, is not mixed in with the results.
  EXPECT_EQ(device.out, expected);
  // Opening a FIFO for writing blocks until a reader has it open, so cat is started in the
  // background first. The braces keep the & to cat alone, and wait lets cat finish before
  // from-fifo.txt is read below.
  const BatchRun fifo = shell(
      "mkfifo results.fifo && { cat results.fifo > from-fifo.txt & } && "
      "\"$BATCH\" calc-all SHEET.WK1 --results results.fifo && wait");
  ASSERT_EQ(fifo.exitCode, 0) << fifo.err;
  EXPECT_EQ(fileText(dir / "from-fifo.txt"), expected);
  // The results must go into the FIFO itself. A program that wrote a temporary file and renamed it
  // over the path would leave a regular file here.
  EXPECT_TRUE(fs::is_fifo(dir / "results.fifo"));
}

TEST_F(CommandLine, APipeClosedEarlyEndsTheRunPromptly) {
  // A table of 1770 rows, far more than a pipe holds; head takes the first 1000 bytes. The
  // timeout only guards against a hang (it would give 124).
  ASSERT_TRUE(writeBytesToFile((dir / "BIG.WK1").string(), generatedSheet(60, 400, 3)));
  // A marker under the default results name: if its text is still there after the run, nothing was
  // put in its place.
  std::ofstream(dir / "RESCORR.TMP", std::ios::binary) << "earlier";
  // The plain exit status of a pipeline is that of head, so PIPESTATUS[0] is printed to get the
  // status of the first program, which timeout passes on. head writes to a file to leave standard
  // output to the echo alone.
  const BatchRun r = shell(
      "timeout 300 \"$BATCH\" calc-all BIG.WK1 | head -c 1000 > head.txt; "
      "echo \"${PIPESTATUS[0]}\"");
  // A shell reports a death by signal as 128 plus the signal number; SIGPIPE is 13, so 141.
  EXPECT_EQ(r.out, "141\n") << "ended by SIGPIPE\n" << r.err;
  EXPECT_EQ(fileText(dir / "head.txt").size(), 1000u);
  EXPECT_EQ(fileText(dir / "RESCORR.TMP"), "earlier") << "an interrupted run changes no file";
  EXPECT_EQ(r.err.find("interrupted"), std::string::npos) << "a closed pipe is no interrupt";

  // With SIGPIPE ignored (as some parents leave it) the write fails instead: the run stops at
  // once with exit code 3, and its results file does not replace the earlier one.
  const BatchRun ignored = shell(
      "trap '' PIPE; timeout 300 \"$BATCH\" calc-all BIG.WK1 | head -c 1000 > head.txt; "
      "echo \"${PIPESTATUS[0]}\"");
  EXPECT_EQ(ignored.out, "3\n") << ignored.err;
  EXPECT_NE(ignored.err.find("cannot write standard output: Broken pipe"), std::string::npos)
      << ignored.err;
  EXPECT_EQ(fileText(dir / "RESCORR.TMP"), "earlier");
}

TEST_F(CommandLine, StandardOutputCarriesOnlyData) {
  const BatchRun r = batch("calc-all SHEET.WK1 --graphs g --format pic");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string table = fileText(dir / "RESCORR.TMP");
  // The results file ends its lines with CR LF and the printed table with LF alone, so the CRs are
  // taken out before the two are compared.
  std::erase(table, '\r');
  EXPECT_EQ(r.out, table);
  EXPECT_NE(r.err.find("Results: RESCORR.TMP\n"), std::string::npos) << r.err;
  // 15 is one graph for each pair of the six columns.
  EXPECT_NE(r.err.find("Graphs: 15 files in g: "), std::string::npos) << r.err;

  const BatchRun json = batch("calc-all SHEET.WK1 --table json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // accept() succeeds only if the whole text is one JSON document, so a single message line on
  // standard output would fail it.
  EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;
}

TEST_F(CommandLine, EveryExitCodeOfTheTable) {
  // Column 3 of TINY.WK1 has only three numbers.
  Wk1Builder tiny;
  tiny.beginningOfFile().range(2, 6).labelCell(0, 0, "'A").labelCell(1, 0, "'B").labelCell(2, 0, "'C");
  for (int16_t r = 1; r <= 6; ++r) {
    tiny.numberCell(0, r, r).numberCell(1, r, r * 2.0 + (r % 3));
    if (r <= 3) tiny.numberCell(2, r, r * 3.0);
  }
  ASSERT_TRUE(writeBytesToFile((dir / "TINY.WK1").string(), tiny.endOfFile().bytes));
  ASSERT_TRUE(writeBytesToFile((dir / "BROKEN.WK1").string(), {0x00, 0x00, 0x02}));
  struct Case {
    const char* arguments;
    int exitCode;
    const char* said;  // on stderr
  };
  const Case cases[] = {
      {"pair SHEET.WK1 2 3", 0, ""},
      {"calc-all TINY.WK1", 0, "2 of 3 pairs have fewer than 4 usable points and are not in the "
                               "table: (1,3) A <-> C, (2,3) B <-> C"},
      {"dump BROKEN.WK1", 1, "cannot read BROKEN.WK1"},
      {"pair MISSING.WK1 2 3", 1, "cannot read MISSING.WK1"},
      {"pair TINY.WK1 2 3", 1, "columns 2 and 3 have 3 usable pairs"},
      {"plot TINY.WK1 1 3 --out g.png", 1, "a graph takes at least 4"},
      {"shoestrap TINY.WK1 1 3", 1, "the resampling run takes at least 4"},
      {"calc-all TINY.WK1 --columns 2,3", 1, "no pair has 4 usable points"},
      {"agreement TINY.WK1 1 3", 1, "3 usable pairs; the agreement analyses need at least 4"},
      {"plot TINY.WK1 1 3 --kind bland-altman --out g.svg", 1, "a graph takes at least 4"},
      {"pair SHEET.WK1 2 3 --bogus", 2, "--bogus"},
      {"frobnicate", 2, "frobnicate is not a command; the commands are dump, calc-all"},
      {"calc-all SHEET.WK1 --max-p nan", 2, "--max-p: nan is not a finite number"},
      {"agreement SHEET.WK1 2 3 --decision-levels 1,nan", 2, "nan is not a finite number"},
      // One rule for the list: hexadecimal and empty items are refused (taken as 16 and
      // [1, 3] before), semicolons and blanks separate as in the desktop's field.
      {"agreement SHEET.WK1 2 3 --decision-levels 0x10", 2, "0x10 is not a finite number"},
      {"agreement SHEET.WK1 2 3 --decision-levels 1,,3", 2, "an item is empty"},
      {"report SHEET.WK1 --decision-levels 5,mg --out r.html", 2, "mg is not a finite number"},
      {"calc-all SHEET.WK1 --table csv --agreement --decision-levels '1;x'", 2,
       "x is not a finite number"},
      {"agreement SHEET.WK1 2 3 --variance-ratio 1e11", 2, "1e11 is outside 1E-10 to 1E+10"},
      {"plot SHEET.WK1 2 3 --kind bland-altman --decision-levels inf --out g.svg", 2,
       "inf is not a finite number"},
      {"calc-all SHEET.WK1 --agreement", 2, "--table"},
      {"calc-all SHEET.WK1 --table csv --decision-levels 5", 2, "--agreement"},
      {"agreement SHEET.WK1 2 3 > /dev/full", 3, "cannot write standard output: No space left"},
      {"agreement SHEET.WK1 2 3 --out /dev/full", 3, "cannot write /dev/full: No space left"},
      {"plot SHEET.WK1 2 3 --kind bland-altman --out /dev/full --format pdf", 3,
       "cannot write /dev/full"},
      {"pair SHEET.WK1 2 3 > /dev/full", 3, "cannot write standard output: No space left"},
      {"dump SHEET.WK1 --out /dev/full", 3, "cannot write /dev/full: No space left"},
      {"calc-all SHEET.WK1 --table csv --table-out /dev/full", 3, "cannot write /dev/full"},
      {"calc-all SHEET.WK1 > /dev/full", 3, "cannot write standard output"},
      {"calc-all SHEET.WK1 --results missing/R.TMP", 3, "missing/R.TMP: No such file"},
  };
  for (const Case& c : cases) {
    const BatchRun r = batch(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.arguments << "\n" << r.err;
  }
  // The interrupts (130, 143, 129) are shown in the tests of safe output.
}

TEST_F(CommandLine, RowsLeftOutByTheDefaultLimitsAreToldWithTheOptionToGive) {
  // 60 rows; 41 of the x values lie above 1E+06, the default Max X.
  Wk1Builder sheet;
  // Builder columns 1 and 2 are columns 2 and 3 of the command line; the first column stays empty.
  sheet.beginningOfFile().range(2, 60).labelCell(1, 0, "'Counts").labelCell(2, 0, "'Other");
  // Rows 1 to 41 get x = 2,001,000 up to 2,041,000, above the default limit. Rows 42 to 60 get
  // 42,000 up to 60,000, so 19 rows are kept.
  for (int16_t r = 1; r <= 60; ++r)
    sheet.numberCell(1, r, r <= 41 ? 2e6 + r * 1000.0 : 1000.0 * r).numberCell(2, r, r * 1.5);
  ASSERT_TRUE(writeBytesToFile((dir / "COUNTS.WK1").string(), sheet.endOfFile().bytes));
  const BatchRun byDefault = batch("pair COUNTS.WK1 2 3");
  EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
  // The whole of stderr is compared, so this is the one message of the run, and the exit code
  // stays 0 because leaving out rows is no error.
  EXPECT_EQ(byDefault.err,
            "velmora-batch: warning: columns 2 and 3: 41 of 60 rows left out by --max-x 1E+06 "
            "(the default); give --max-x to change it\n");
  // Row 20 has x = 2,020,000, exactly the limit, and is kept; rows 21 to 41 lie above it, which
  // makes 21. The advice about the option is gone because the user has given it.
  const BatchRun given = batch("pair COUNTS.WK1 2 3 --max-x 2.02e6");
  EXPECT_EQ(given.err,
            "velmora-batch: warning: columns 2 and 3: 21 of 60 rows left out by --max-x 2.02E+06\n");
  EXPECT_EQ(batch("pair COUNTS.WK1 2 3 --max-x 1e7").err, "");
  // The columns are swapped, so x is now r * 1.5 and the large counts are y, well below 1e9. Row
  // 40 has x = 60 and stays at the limit; rows 41 to 60 are the 20 left out.
  const BatchRun logs = batch("pair COUNTS.WK1 3 2 --y-axis-log --max-y 1e9 --max-x 60");
  EXPECT_EQ(logs.err, "velmora-batch: warning: columns 3 and 2: 20 of 60 rows left out by "
                      "--max-x 60\n");
  const BatchRun all = batch("calc-all COUNTS.WK1 --columns 2,3");
  // A search instead of a comparison, since calc-all also reports on stderr where its results
  // went.
  EXPECT_NE(all.err.find("41 of 60 rows left out by --max-x 1E+06 (the default); give --max-x "
                         "to change it"),
            std::string::npos)
      << all.err;
}

// The fields of one CSV or TSV line; CSV fields may be quoted (RFC 4180).
std::vector<std::string> splitRecord(const std::string& line, char separator) {
  // Starting with one empty field keeps fields.back() valid from the first character on. An empty
  // line gives one empty field, and a separator at the end of a line gives an empty last field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: the CSV text "Analyser ""A""" becomes
      // Analyser "A". The second quote is skipped here, or the next round would take it for the
      // closing one.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"' && separator == ',') {
      // Reached for CSV only. In a TSV line a quote falls through to the last branch and is kept
      // as an ordinary character.
      quoted = true;
    } else if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A value of the table as JSON: a number, or null for the empty cell of a figure without one.
nlohmann::json tableValue(const std::string& text) {
  if (text.empty()) return nullptr;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return text;  // a text field (a verdict, a list of rows)
  EXPECT_EQ(*end, '\0') << text;
  return value;
}

// Every record of the table as name -> value, in the JSON form.
std::vector<nlohmann::json> tableRecords(const std::string& text, const std::string& format) {
  std::vector<nlohmann::json> records;
  if (format == "json") {
    for (const auto& record : nlohmann::json::parse(text)) records.push_back(record);
    return records;
  }
  const char separator = format == "csv" ? ',' : '\t';
  const std::vector<std::string> all = lines(text);
  // at(0) throws on an empty output, which fails the test, where all[0] would be undefined
  // behaviour.
  const std::vector<std::string> header = splitRecord(all.at(0), separator);
  for (size_t i = 1; i < all.size(); ++i) {
    const std::vector<std::string> fields = splitRecord(all[i], separator);
    EXPECT_EQ(fields.size(), header.size()) << all[i];
    nlohmann::json record;
    // The loop stops at the shorter of the two rows, so a wrong field count is reported by the
    // check above and not by reading past the end. The two name fields stay text even if they look
    // like a number or read "nan".
    for (size_t k = 0; k < header.size() && k < fields.size(); ++k)
      record[header[k]] = header[k] == "xName" || header[k] == "yName" ? nlohmann::json(fields[k])
                                                                      : tableValue(fields[k]);
    records.push_back(record);
  }
  return records;
}

TEST_F(CommandLine, TheTableHoldsWhatThePairCommandSaysForEveryPair) {
  // Names with a comma, a quote and a Latin-1 byte; no p limit, so every pair is reported.
  std::vector<std::string> names = {"'Ref, lab", "'Analyser \"A\"", "'Gl\xfc" "cose", "'D", "'E",
                                    "'F"};
  ASSERT_TRUE(writeBytesToFile((dir / "NAMED.WK1").string(), generatedSheet(6, 30, 11, names)));
  // The Latin-1 byte \xfc comes out as the UTF-8 pair \xc3\xbc, and the leading apostrophe of a
  // label is not part of the shown name. The literal is split before "cose" because c is a hex
  // digit and would be read into the escape.
  const std::map<std::string, std::string> shownNames = {
      {"1", "Ref, lab"}, {"2", "Analyser \"A\""}, {"3", "Gl\xc3\xbc" "cose"},
      {"4", "D"},        {"5", "E"},              {"6", "F"}};
  // Filled on the first format and used again for the other two, so the pair command runs 15 times
  // and not 45.
  std::map<std::pair<int, int>, nlohmann::json> pairJson;
  for (const char* format : {"csv", "tsv", "json"}) {
    SCOPED_TRACE(format);
    const BatchRun r =
        batch(std::string("calc-all NAMED.WK1 --results none --mode paired --table ") + format);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<nlohmann::json> records = tableRecords(r.out, format);
    ASSERT_EQ(records.size(), 15u) << "every pair of six columns";
    for (const nlohmann::json& record : records) {
      // Numbers from CSV and TSV were parsed as doubles and those from JSON may be integers;
      // get<double>() reads both.
      const int x = static_cast<int>(record.at("xColumn").get<double>());
      const int y = static_cast<int>(record.at("yColumn").get<double>());
      EXPECT_EQ(record.at("xName"), shownNames.at(std::to_string(x)));
      EXPECT_EQ(record.at("yName"), shownNames.at(std::to_string(y)));
      // operator[] adds a null entry for a pair not seen before, and null is the sign that the
      // pair command still has to run. Being a reference, expected stores the parsed output in the
      // map.
      nlohmann::json& expected = pairJson[{x, y}];
      if (expected.is_null()) {
        const BatchRun pair =
            batch("pair NAMED.WK1 " + std::to_string(x) + " " + std::to_string(y));
        ASSERT_EQ(pair.exitCode, 0) << pair.err;
        expected = nlohmann::json::parse(pair.out);
      }
      EXPECT_EQ(record.at("n").get<double>(), expected.at("pointCount").get<double>());
      for (const auto& [name, value] : expected.items()) {
        // The table has this figure under the name n, which was compared just above.
        if (name == "pointCount") continue;
        ASSERT_TRUE(record.contains(name)) << name;
        // Numbers bit for bit: both are the shortest text that reads back as the double.
        if (value.is_number())
          EXPECT_EQ(record.at(name).get<double>(), value.get<double>()) << name << " " << x << "," << y;
        else
          EXPECT_EQ(record.at(name), value) << name;
      }
      // The record has five fields the pair JSON lacks (xColumn, xName, yColumn, yName, n) and
      // lacks its pointCount, so the difference is 5 - 1 = 4. A column added to just one of the
      // two outputs breaks this.
      EXPECT_EQ(record.size(), expected.size() + 4) << "the columns, the names and n besides";
    }
  }
}

// The agreement columns of the table (in their documented order) and where the agreement
// command's JSON has the same figure. "X" with limits stands for X, XLow, XHigh and the
// estimate, low and high of the JSON object.
struct AgreementColumn {
  std::string name;
  // A JSON pointer into the output of the agreement command; "/deming/slope/low" is the member low
  // of slope of deming.
  std::string pointer;
};

std::vector<AgreementColumn> agreementColumns(int levels) {
  std::vector<AgreementColumn> columns;
  auto one = [&](const std::string& name, const std::string& pointer) {
    columns.push_back({name, pointer});
  };
  auto limits = [&](const std::string& name, const std::string& object) {
    one(name, object + "/estimate");
    one(name + "Low", object + "/low");
    one(name + "High", object + "/high");
  };
  limits("demingSlope", "/deming/slope");
  limits("demingIntercept", "/deming/intercept");
  limits("weightedDemingSlope", "/weightedDeming/slope");
  limits("weightedDemingIntercept", "/weightedDeming/intercept");
  one("weightedDemingRounds", "/weightedDeming/rounds");
  one("weightedDemingConverged", "/weightedDeming/converged");
  limits("passingBablokSlope", "/passingBablok/slope");
  limits("passingBablokIntercept", "/passingBablok/intercept");
  one("cusumLargest", "/passingBablok/linearity/largestCusum");
  one("cusumCritical", "/passingBablok/linearity/criticalValue");
  one("linearityRejected", "/passingBablok/linearity/rejected");
  limits("blandAltmanBias", "/blandAltman/bias");
  one("blandAltmanSd", "/blandAltman/sd");
  limits("blandAltmanLowerLimit", "/blandAltman/lowerLimit");
  limits("blandAltmanUpperLimit", "/blandAltman/upperLimit");
  one("blandAltmanTrendSlope", "/blandAltman/proportionalBias/slope/estimate");
  one("blandAltmanTrendP", "/blandAltman/proportionalBias/p");
  limits("concordanceRho", "/concordance/rho");
  one("concordanceBiasCorrection", "/concordance/biasCorrection");
  for (int k = 1; k <= levels; ++k) {
    const std::string number = std::to_string(k), index = std::to_string(k - 1);
    one("decisionLevel" + number, "/deming/biasAtDecisionLevels/" + index + "/level");
    limits("demingBias" + number, "/deming/biasAtDecisionLevels/" + index);
    limits("weightedDemingBias" + number, "/weightedDeming/biasAtDecisionLevels/" + index);
  }
  // The study's figures; the four without a pointer are checked against the flagged pairs.
  one("confidence", "/confidence");
  one("outlierCount", "");
  one("outlierRows", "");
  one("outlierLabels", "");
  one("outliersExcluded", "/figuresWithoutOutliers");
  one("kendallTau", "/kendallTau/tau");
  one("kendallTauP", "/kendallTau/p");
  limits("exactLowerLimit", "/limitsOfAgreement/exact/lowerLimit");
  limits("exactUpperLimit", "/limitsOfAgreement/exact/upperLimit");
  limits("nonparametricLowerLimit", "/limitsOfAgreement/nonparametric/lowerLimit");
  limits("nonparametricUpperLimit", "/limitsOfAgreement/nonparametric/upperLimit");
  for (const char* part : {"biasIntercept", "biasSlope", "spreadIntercept", "spreadSlope"}) {
    std::string name = std::string("regression") + part;
    name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[10])));
    one(name, std::string("/limitsOfAgreement/regressionBased/") + part);
  }
  const char* lines[] = {"deming", "weightedDeming", "passingBablok"};
  const auto bootstrap = [&](const std::string& name, const std::string& object) {
    one(name + "PercentileLow", object + "/percentile/low");
    one(name + "PercentileHigh", object + "/percentile/high");
    one(name + "BcaLow", object + "/bca/low");
    one(name + "BcaHigh", object + "/bca/high");
  };
  for (const std::string line : lines) {
    bootstrap(line + "Slope", "/bootstrap/" + line + "/slope");
    bootstrap(line + "Intercept", "/bootstrap/" + line + "/intercept");
  }
  for (int k = 1; k <= levels; ++k) {
    const std::string number = std::to_string(k), index = std::to_string(k - 1);
    one("allowableBias" + number, "/acceptance/" + index + "/allowableBias");
    for (const std::string line : lines) {
      one(line + "Acceptance" + number + "Low", "/acceptance/" + index + "/" + line + "/low");
      one(line + "Acceptance" + number + "High", "/acceptance/" + index + "/" + line + "/high");
      one(line + "Verdict" + number, "/acceptance/" + index + "/" + line + "/verdict");
    }
    for (const std::string line : lines)
      bootstrap(line + "Bias" + number, "/bootstrap/" + line + "/biasAtDecisionLevels/" + index);
  }
  return columns;
}

// The figure at pointer, or null where the JSON has none (no bootstrap: "bootstrap" is null).
nlohmann::json figureAt(const nlohmann::json& agreement, const std::string& pointer) {
  const nlohmann::json::json_pointer at(pointer);
  return agreement.contains(at) ? agreement.at(at) : nlohmann::json(nullptr);
}

// The outlier columns of a record against the agreement JSON's flagged pairs.
void expectSameOutliers(const nlohmann::json& record, const nlohmann::json& agreement,
                        const std::string& what) {
  std::string rows, labels;
  bool anyLabel = false;
  bool first = true;
  for (const nlohmann::json& f : agreement.at("outliers").at("flagged")) {
    rows += (rows.empty() ? "" : " ") + std::to_string(f.at("row").get<int>());
    labels += first ? "" : "; ";
    first = false;
    if (!f.at("label").is_null()) {
      labels += f.at("label").get<std::string>();
      anyLabel = true;
    }
  }
  // No flagged pair with a label: a missing figure.
  if (!anyLabel)
    EXPECT_TRUE(record.at("outlierLabels").is_null()) << what;
  else
    EXPECT_EQ(record.at("outlierLabels"), labels) << what;
  // No rows: a missing figure, null (an empty cell).
  if (rows.empty())
    EXPECT_TRUE(record.at("outlierRows").is_null()) << what;
  else
    EXPECT_EQ(record.at("outlierRows"), rows) << what;
  EXPECT_EQ(record.at("outlierCount").get<double>(),
            static_cast<double>(agreement.at("outliers").at("flagged").size()))
      << what;
}

// A table value against the agreement JSON's: numbers bit for bit, null as null (an empty
// cell), a flag as 1/0.
void expectSameFigure(const nlohmann::json& table, const nlohmann::json& agreement,
                      const std::string& what) {
  if (agreement.is_null())
    EXPECT_TRUE(table.is_null()) << what << ": " << table;
  else if (agreement.is_boolean())
    EXPECT_EQ(table.get<double>(), agreement.get<bool>() ? 1.0 : 0.0) << what;
  else if (agreement.is_number())
    EXPECT_EQ(table.get<double>(), agreement.get<double>()) << what;
  else
    EXPECT_EQ(table, agreement) << what;
}

TEST_F(CommandLine, TheAgreementColumnsHoldWhatTheAgreementCommandSaysForEveryPair) {
  // Four columns with empty cells and a Max X that leaves rows out: six pairs, each with its
  // own kept points; two decision levels, a variance ratio that is not 1.
  ASSERT_TRUE(writeBytesToFile((dir / "AGREE.WK1").string(), generatedSheet(4, 36, 3)));
  const std::string options =
      " --max-x 60 --variance-ratio 1.7 --decision-levels 45,55.5 --allowable-bias 3,5%"
      " --confidence 0.9 --bootstrap 100 --seed 4 --outlier-scale absolute";
  const std::vector<AgreementColumn> columns = agreementColumns(2);
  std::map<std::pair<int, int>, nlohmann::json> agreementJson;
  for (const char* format : {"csv", "tsv", "json"}) {
    SCOPED_TRACE(format);
    const BatchRun r = batch(std::string("calc-all AGREE.WK1 --results none --agreement --table ") +
                             format + options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (std::string(format) != "json") {
      // The header ends with the agreement columns in the documented order.
      std::string tail;
      for (const AgreementColumn& c : columns) tail += (format[0] == 'c' ? "," : "\t") + c.name;
      const std::string header = lines(r.out).at(0);
      ASSERT_GT(header.size(), tail.size());
      EXPECT_EQ(header.substr(header.size() - tail.size()), tail);
      const std::string before = header.substr(0, header.size() - tail.size());
      EXPECT_EQ(before.substr(before.size() - 10), "unpairedNy") << "the agreement columns follow it";
    }
    const std::vector<nlohmann::json> records = tableRecords(r.out, format);
    ASSERT_EQ(records.size(), 6u) << "every pair of four columns";
    for (const nlohmann::json& record : records) {
      const int x = static_cast<int>(record.at("xColumn").get<double>());
      const int y = static_cast<int>(record.at("yColumn").get<double>());
      nlohmann::json& expected = agreementJson[{x, y}];
      if (expected.is_null()) {
        const BatchRun agreement = batch("agreement AGREE.WK1 " + std::to_string(x) + " " +
                                         std::to_string(y) + options);
        ASSERT_EQ(agreement.exitCode, 0) << agreement.err;
        expected = nlohmann::json::parse(agreement.out);
      }
      EXPECT_EQ(record.at("n").get<double>(), expected.at("n").get<double>());
      for (const AgreementColumn& c : columns) {
        ASSERT_TRUE(record.contains(c.name)) << c.name;
        if (c.pointer.empty()) continue;
        expectSameFigure(record.at(c.name), figureAt(expected, c.pointer),
                         c.name + " of " + std::to_string(x) + "," + std::to_string(y));
      }
      expectSameOutliers(record, expected, std::to_string(x) + "," + std::to_string(y));
      // The pair columns and statistics before them, nothing else after them.
      EXPECT_EQ(record.size(), 5 + 28 + 2 + columns.size());
    }
  }
}

TEST_F(CommandLine, TheShoestrapTableCarriesEachIterationsAgreementFigures) {
  // With --randomize 0 every iteration keeps the points as they are, so each record holds the
  // agreement command's figures of the pair.
  const BatchRun r = batch(
      "shoestrap SHEET.WK1 2 3 --iterations 21 --randomize 0 --results none --agreement "
      "--table json");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BatchRun agreement = batch("agreement SHEET.WK1 2 3");
  ASSERT_EQ(agreement.exitCode, 0) << agreement.err;
  const nlohmann::json expected = nlohmann::json::parse(agreement.out);
  const nlohmann::json records = nlohmann::json::parse(r.out);
  ASSERT_EQ(records.size(), 21u);
  for (const nlohmann::json& record : records)
    for (const AgreementColumn& c : agreementColumns(0))
      if (!c.pointer.empty()) expectSameFigure(record.at(c.name), figureAt(expected, c.pointer),
                       c.name);
  // With the perturbation on, the iterations differ from one another.
  const BatchRun perturbed = batch(
      "shoestrap SHEET.WK1 2 3 --iterations 21 --randomize 10 --results none --agreement "
      "--table json");
  ASSERT_EQ(perturbed.exitCode, 0) << perturbed.err;
  const nlohmann::json iterations = nlohmann::json::parse(perturbed.out);
  ASSERT_EQ(iterations.size(), 21u);
  EXPECT_NE(iterations[0].at("passingBablokSlope"), iterations[1].at("passingBablokSlope"));
  // Each record's agreement figures come from its own iteration's points: the Deming line of
  // the agreement columns is the row's regression line (the same fit, to rounding).
  for (const nlohmann::json& record : iterations) {
    const double slope = record.at("slope").get<double>();
    EXPECT_NEAR(record.at("demingSlope").get<double>(), slope, 1e-9 * std::fabs(slope));
  }
}

TEST_F(CommandLine, TheTableFollowsThePFilterAndTheShoestrapIterations) {
  const BatchRun filtered = batch("calc-all SHEET.WK1 --results R.TMP --max-p 1e-12 --table csv");
  ASSERT_EQ(filtered.exitCode, 0) << filtered.err;
  const std::string results = fileText(dir / "R.TMP");
  size_t rows = 0;
  // A row of the results file is known by the "(" at the start of its line. The search result is
  // stored in at, and ++at moves past it; without that step the same row would be found for ever.
  for (size_t at = 0; (at = results.find("\r\n(", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(lines(filtered.out).size(), rows + 1) << "one record per row, and the header";

  const BatchRun iterations =
      batch("shoestrap SHEET.WK1 2 3 --iterations 21 --table tsv --table-out it.tsv");
  ASSERT_EQ(iterations.exitCode, 0) << iterations.err;
  const std::vector<std::string> table = lines(fileText(dir / "it.tsv"));
  // 21 iterations and the header line. Iterations are numbered from 1, so table[21] is both the
  // last line and iteration 21.
  ASSERT_EQ(table.size(), 22u);
  EXPECT_EQ(table[0].rfind("iteration\txColumn\txName\tyColumn\tyName\tn\tsumX\t", 0), 0u);
  EXPECT_EQ(table[21].rfind("21\t2\tC2\t3\tC3\t", 0), 0u) << table[21];
  // The results table is printed when the table goes to a file.
  EXPECT_NE(iterations.out.find("slope    intercept"), std::string::npos);
}

TEST_F(CommandLine, TheManualPageIsBuiltAndReads) {
  const BatchRun r =
      shell(std::string("MANWIDTH=100 man -P cat -l '") + VELMORA_MAN_PAGE + "' 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  for (const char* text : {"VELMORA-BATCH(1)", "NAME",
                           "velmora-batch - method comparison of worksheet columns",
                           "COMMANDS", "calc-all", "shoestrap", "agreement", "bland-altman",
                           "report", "--all-pairs", "completion",
                           "--agreement", "--table", "Exit codes:",
                           "130", "interrupted", "143 SIGTERM", "RESCORR.TMP"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  EXPECT_EQ(r.out.find("warning:"), std::string::npos) << "troff is content with the page";
}

// The words the completion proposes after the given command line (its last word is the one
// being completed).
std::vector<std::string> completions(CommandLine& test, const std::string& words) {
  // Its exit code is all that is used here. The script loaded below is the built file, which the
  // next test compares with the output of this command.
  const BatchRun r = test.batch("completion");
  EXPECT_EQ(r.exitCode, 0);
  // Does what bash does on Tab: it fills COMP_WORDS, sets COMP_CWORD to the last index and calls
  // the function, whose proposals are in COMPREPLY. For "velmora-batch calc-all x.wk1 --" there
  // are four words and the index is 3. A last word of '' means nothing typed yet. With no
  // proposals printf still prints one newline, so the result is one empty string and not an empty
  // list.
  const std::string script = std::string("source '") + VELMORA_COMPLETION +
                             "' && COMP_WORDS=(" + words +
                             ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _velmora_batch && "
                             "printf '%s\\n' \"${COMPREPLY[@]}\"";
  return lines(test.shell(script).out);
}

TEST_F(CommandLine, TheCompletionListsTheCommandsAndTheirOptions) {
  // The installed script is the one the program makes.
  EXPECT_EQ(batch("completion").out, fileText(VELMORA_COMPLETION));
  const std::vector<std::string> commands = completions(*this, "velmora-batch ''");
  for (const char* command : kCommands)
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
  EXPECT_NE(std::find(commands.begin(), commands.end(), "completion"), commands.end());

  const std::vector<std::string> options = completions(*this, "velmora-batch calc-all x.wk1 --");
  for (const char* option : {"--columns", "--mode", "--max-p", "--max-x", "--variance-ratio",
                             "--results", "--table", "--table-out", "--agreement",
                             "--decision-levels", "--graphs", "--format", "--version", "--help"})
    EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
  EXPECT_EQ(completions(*this, "velmora-batch calc-all x.wk1 --mode ''"),
            (std::vector<std::string>{"paired", "nonpaired", "regression"}));
  EXPECT_EQ(completions(*this, "velmora-batch calc-all x.wk1 --table j"),
            (std::vector<std::string>{"json"}));
  EXPECT_EQ(completions(*this, "velmora-batch plot x.wk1 2 3 --kind ''"),
            (std::vector<std::string>{"pair", "bland-altman"}));
  const std::vector<std::string> agreement =
      completions(*this, "velmora-batch agreement x.wk1 2 3 --");
  for (const char* option : {"--decision-levels", "--percent", "--out", "--variance-ratio"})
    EXPECT_NE(std::find(agreement.begin(), agreement.end(), option), agreement.end()) << option;
}

TEST_F(CommandLine, InstallPutsBothProgramsTheManualPageAndTheCompletionInPlace) {
  const fs::path prefix = dir / "prefix";
  const BatchRun r = shell(std::string("cmake --install '") + VELMORA_BUILD_DIR + "' --prefix '" +
                           prefix.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* file : {"bin/velmora", "bin/velmora-batch", "share/man/man1/velmora-batch.1.gz",
                           "share/man/man1/velmora.1.gz",
                           "share/bash-completion/completions/velmora-batch",
                           "share/applications/velmora.desktop"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  struct stat info {};
  ASSERT_EQ(::stat((prefix / "bin/velmora-batch").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
}


TEST_F(CommandLine, TheTableNamesTheFlaggedPairsByRowAndSampleLabel) {
  // Twelve pairs a tenth apart with gross errors in the pairs on lines 5 and 11 of the file
  // (rows 5 and 11, the names' row being 1); the sample label is the first text column.
  struct Case {
    const char* what;
    bool labelColumn;
    bool emptyFirstLabel;  // the label cell of the first flagged pair is empty
    bool errors;
    nlohmann::json rows, labels;
  };
  const Case cases[] = {
      {"labelled", true, false, true, "5 11", "S4; S10"},
      {"first flagged pair without a label", true, true, true, "5 11", "; S10"},
      {"no label column", false, false, true, "5 11", nullptr},
      {"nothing flagged", true, false, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string csv = c.labelColumn ? "Sample,Reference,New\n" : "Reference,New\n";
    for (int i = 0; i < 12; ++i) {
      const double x = 10.0 + 1.5 * i;
      const bool error = c.errors && (i == 3 || i == 9);
      if (c.labelColumn)
        csv += (i == 3 && c.emptyFirstLabel ? std::string() : "S" + std::to_string(i + 1)) + ",";
      csv += formatText("%.1f", x) + "," + formatText("%.1f", x + (error ? 5.0 : 0.1)) + "\n";
    }
    ASSERT_TRUE(writeBytesToFile((dir / "LABELS.CSV").string(),
                                std::vector<unsigned char>(csv.begin(), csv.end())));
    const std::string columns = c.labelColumn ? " --columns 2,3" : " --columns 1,2";
    const BatchRun r = batch("calc-all LABELS.CSV --results none --agreement --table json "
                             "--outlier-scale absolute" + columns);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json records = nlohmann::json::parse(r.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("outlierRows"), c.rows);
    EXPECT_EQ(records[0].at("outlierLabels"), c.labels);
  }
}

TEST_F(CommandLine, TheStudyFlagsOutliersByRowAndRerunsWithoutThemOnRequest) {
  // Twelve pairs a tenth apart and one gross error in the pair on line 8 of the file (its row
  // 8, the names' row being 1).
  std::string csv = "Sample,Reference,New\n";
  for (int i = 0; i < 12; ++i) {
    const double x = 10.0 + 1.5 * i;
    csv += "S" + std::to_string(i + 1) + "," + formatText("%.1f", x) + "," +
           formatText("%.1f", x + (i == 6 ? 5.0 : 0.1)) + "\n";
  }
  ASSERT_TRUE(writeBytesToFile((dir / "STUDY.CSV").string(),
                              std::vector<unsigned char>(csv.begin(), csv.end())));
  const BatchRun flagged = batch("agreement STUDY.CSV 2 3 --outlier-scale absolute");
  ASSERT_EQ(flagged.exitCode, 0) << flagged.err;
  const nlohmann::json all = nlohmann::json::parse(flagged.out);
  EXPECT_EQ(all.at("n"), 12);
  ASSERT_EQ(all.at("outliers").at("flagged").size(), 1u);
  EXPECT_EQ(all.at("outliers").at("flagged").at(0).at("row"), 8);
  EXPECT_EQ(all.at("outliers").at("flagged").at(0).at("label"), "S7");  // the first text column
  EXPECT_EQ(all.at("outliers").at("flagged").at(0).at("difference"), 5.0);
  EXPECT_EQ(all.at("figuresWithoutOutliers"), false);

  const BatchRun excluded = batch("agreement STUDY.CSV 2 3 --outlier-scale absolute --exclude-outliers");
  ASSERT_EQ(excluded.exitCode, 0) << excluded.err;
  const nlohmann::json without = nlohmann::json::parse(excluded.out);
  EXPECT_EQ(without.at("n"), 11);
  EXPECT_EQ(without.at("excludedRows"), nlohmann::json::array({8}));
  EXPECT_EQ(without.at("figuresWithoutOutliers"), true);
  EXPECT_NEAR(without.at("blandAltman").at("bias").at("estimate").get<double>(), 0.1, 1e-12);

  // Refused before the run: more allowable biases than levels, a confidence outside its range,
  // an allowable bias that is not a positive number.
  for (const char* refused :
       {"agreement STUDY.CSV 2 3 --decision-levels 5 --allowable-bias 1,2",
        "agreement STUDY.CSV 2 3 --confidence 0.5",
        "agreement STUDY.CSV 2 3 --decision-levels 5 --allowable-bias -1",
        "calc-all STUDY.CSV --results none --allowable-bias 1"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(batch(refused).exitCode, 2);
  }
}

}  // namespace
