// Nothing lost, nothing half-written, nothing injected: velmora-batch on a full disk (the
// write-failure shim), a read-only folder, interrupted by signals, several runs in one
// folder, and worksheets whose names hold terminal control bytes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch_runner.h"
#include "batch_sheets.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEarlier = "earlier results\r\n";

class OutputSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vsafe");
    // 60 columns: 1770 rows, a results file of about 200 KB.
    ASSERT_TRUE(writeBytesToFile((dir / "WIDE.WK1").string(), generatedSheet(60, 40, 1)));
    ASSERT_TRUE(writeBytesToFile((dir / "SMALL.WK1").string(), generatedSheet(5, 30, 2)));
    std::ofstream(dir / "RESCORR.TMP", std::ios::binary) << kEarlier;
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun batch(const std::string& arguments, const std::string& environment = "") {
    return runBatch(arguments, dir, environment);
  }

  // Files a run left behind under a temporary name, in dir and its folders.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().extension() == ".part") found.push_back(entry.path().string());
    return found;
  }

  fs::path dir;
};

bool isWholePic(const std::string& bytes) {
  return bytes.size() >= 25 && bytes.compare(0, 4, std::string("\x01\x00\x00\x00", 4)) == 0 &&
         bytes.back() == '\x60';
}

bool isWholePng(const std::string& bytes) {
  return bytes.size() > 20 && bytes.compare(1, 3, "PNG") == 0 &&
         bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

TEST_F(OutputSafety, AFullDiskNeverLeavesAResultsFileCutShort) {
  struct Case {
    const char* what;
    long budget;
    bool failClose;
    const char* reason;
  };
  const Case cases[] = {
      {"the disk fills at 64 KB", 65536, false, "No space left on device"},
      {"every write fails", 0, false, "No space left on device"},
      {"the close fails", 1 << 30, true, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchRun r =
        batch("calc-all WIDE.WK1", writeFailureEnvironment("RESCORR.TMP", c.budget, c.failClose));
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("RESCORR.TMP"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Results: RESCORR.TMP"), std::string::npos) << "no success is claimed";
    EXPECT_EQ(fileText(dir / "RESCORR.TMP"), kEarlier);
    EXPECT_TRUE(temporaries().empty());
  }
  // The same run with room to spare replaces the file.
  const BatchRun fine = batch("calc-all WIDE.WK1", writeFailureEnvironment("RESCORR.TMP", 1 << 30));
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
  EXPECT_GT(fileText(dir / "RESCORR.TMP").size(), 65536u);
}

TEST_F(OutputSafety, AFullDiskStopsTheGraphsAndKeepsEveryEarlierFile) {
  for (const char* format : {"pic", "png", "svg"}) {
    SCOPED_TRACE(format);
    fs::remove_all(dir / "g");
    std::string extension = std::string(".") + format;
    std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
    // Room for the first graph or two, not for the rest.
    const BatchRun r = batch(std::string("calc-all SMALL.WK1 --graphs g --format ") + format,
                             writeFailureEnvironment(extension, 6000));
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(extension), std::string::npos) << r.err;
    // Only the graphs written whole are counted.
    const size_t files = static_cast<size_t>(
        std::distance(fs::directory_iterator(dir / "g"), fs::directory_iterator()));
    EXPECT_NE(r.err.find("Graphs: " + std::to_string(files) + " files in g"), std::string::npos)
        << r.err;
    // Every graph file there is whole; the results file of the stopped run is not in place.
    for (const auto& entry : fs::directory_iterator(dir / "g")) {
      const std::string bytes = fileText(entry.path());
      if (std::string(format) == "pic") {
        EXPECT_TRUE(isWholePic(bytes)) << entry.path();
      } else if (std::string(format) == "png") {
        EXPECT_TRUE(isWholePng(bytes)) << entry.path();
      } else {
        EXPECT_NE(bytes.find("</svg>"), std::string::npos) << entry.path();
      }
    }
    EXPECT_EQ(fileText(dir / "RESCORR.TMP"), kEarlier);
    EXPECT_TRUE(temporaries().empty());
  }
}

TEST_F(OutputSafety, AReadOnlyGraphFolderKeepsTheEarlierResults) {
  // As an ordinary user: the superuser may write into any folder.
  fs::create_directory(dir / "g");
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "RESCORR.TMP", fs::perms::all);
  fs::permissions(dir / "g", fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  const std::string asUser =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const BatchRun r =
      runShell(asUser + "\"$BATCH\" calc-all SMALL.WK1 --graphs g --format pic", dir);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("Output error: Can not write g/0_1.PIC: permission denied"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Disk Full"), std::string::npos) << "the disk is not full";
  EXPECT_EQ(fileText(dir / "RESCORR.TMP"), kEarlier);
  EXPECT_TRUE(fs::is_empty(dir / "g"));
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputSafety, AnInterruptLeavesEveryEarlierFileAndNoTemporary) {
  // Graphs keep a run going long enough to be interrupted in the middle: one PNG and one PIC
  // per pair, one pair at a time.
  ASSERT_TRUE(writeBytesToFile((dir / "LONG.WK1").string(), generatedSheet(40, 200, 4)));
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove_all(dir / "g");
    const pid_t child =
        startBatch({"calc-all", "LONG.WK1", "--graphs", "g", "--format", "png,pic"}, dir, "run");
    // Once the third graph is there the run is well inside its results file and its graphs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(dir / "g" / "0_3.PIC") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(dir / "g" / "0_3.PIC")) << "the run did not get going";
    ::kill(child, signal);
    const BatchRun r = finishBatch(child, dir, "run");
    EXPECT_EQ(r.exitCode, 128 + signal) << r.err;
    EXPECT_NE(r.err.find("interrupted by SIG"), std::string::npos) << r.err;
    EXPECT_EQ(fileText(dir / "RESCORR.TMP"), kEarlier);
    EXPECT_TRUE(temporaries().empty()) << temporaries().front();
    for (const auto& entry : fs::directory_iterator(dir / "g")) {
      const std::string bytes = fileText(entry.path());
      if (entry.path().extension() == ".PIC") {
        EXPECT_TRUE(isWholePic(bytes)) << entry.path();
      } else {
        EXPECT_TRUE(isWholePng(bytes)) << entry.path();
      }
    }
  }
}

TEST_F(OutputSafety, RunsAtOnceInOneFolderEachWriteAndPrintTheirOwnTable) {
  const std::vector<std::vector<std::string>> runs = {
      {"calc-all", "WIDE.WK1", "--mode", "paired"},
      {"calc-all", "WIDE.WK1", "--mode", "nonpaired"},
      {"calc-all", "WIDE.WK1", "--mode", "regression"},
      {"calc-all", "WIDE.WK1", "--mode", "paired", "--spearman-p", "--max-p", "1e-20"},
  };
  // What each run writes alone, in a folder of its own.
  std::vector<std::string> alone;
  for (size_t i = 0; i < runs.size(); ++i) {
    const fs::path own = dir / ("alone" + std::to_string(i));
    fs::create_directory(own);
    fs::copy_file(dir / "WIDE.WK1", own / "WIDE.WK1");
    const BatchRun r = finishBatch(startBatch(runs[i], own, "run"), own, "run");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    alone.push_back(fileText(own / "RESCORR.TMP"));
  }
  std::vector<pid_t> children;
  for (size_t i = 0; i < runs.size(); ++i)
    children.push_back(startBatch(runs[i], dir, "run" + std::to_string(i)));
  for (size_t i = 0; i < runs.size(); ++i) {
    const BatchRun r = finishBatch(children[i], dir, "run" + std::to_string(i));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each prints its own table, whatever the others did to the file meanwhile.
    std::string table = alone[i];
    std::erase(table, '\r');
    EXPECT_EQ(r.out, table) << "run " << i;
  }
  // The file is one run's whole table: the one renamed into place last.
  const std::string file = fileText(dir / "RESCORR.TMP");
  EXPECT_NE(std::find(alone.begin(), alone.end(), file), alone.end());
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputSafety, NamesCannotSteerTheTerminalOrBreakARow) {
  Wk1Builder sheet;
  const std::string names[] = {"'Red\x1b[31m", "'Bell\x07", "'Two\nLines", "'Gl\xfc" "cose"};
  sheet.beginningOfFile().range(3, 8);
  for (int16_t c = 0; c < 4; ++c) sheet.labelCell(c, 0, names[c]);
  for (int16_t r = 1; r <= 8; ++r)
    for (int16_t c = 0; c < 4; ++c) sheet.numberCell(c, r, r * (c + 1) + (r * c) % 3);
  ASSERT_TRUE(writeBytesToFile((dir / "NAMES.WK1").string(), sheet.endOfFile().bytes));

  const BatchRun r = batch("calc-all NAMES.WK1 --graphs g --format pic");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string* text : {&r.out, &r.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos);
    EXPECT_EQ(text->find('\x07'), std::string::npos);
  }
  // The terminal gets UTF-8; the file keeps the stored Latin-1 byte, and each row one line.
  EXPECT_NE(r.out.find("Gl\xc3\xbc" "cose"), std::string::npos) << r.out;
  const std::string file = fileText(dir / "RESCORR.TMP");
  EXPECT_NE(file.find("Gl\xfc" "cose"), std::string::npos);
  EXPECT_NE(file.find("     Red [31m <-> Bell         "), std::string::npos) << file;
  EXPECT_NE(file.find("\r\n( 1, 3)"), std::string::npos);
  EXPECT_NE(file.find("   Two Lines <-> Gl\xfc" "cose"), std::string::npos) << file;
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 6 + 6) << "six rows after the header";
  // The graphs draw the names the same way.
  const std::string pic = fileText(dir / "g" / "0_2.PIC");
  EXPECT_NE(pic.find(std::string("Red [31m\0", 9)), std::string::npos);
  EXPECT_NE(pic.find(std::string("Two Lines\0", 10)), std::string::npos);

  // JSON keeps the names whole, escaped; CSV shows the controls as spaces.
  const BatchRun json = batch("calc-all NAMES.WK1 --results none --table json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("Red\\u001b[31m"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("Two\\nLines"), std::string::npos);
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
  const nlohmann::json records = nlohmann::json::parse(json.out);
  EXPECT_EQ(records.at(0).at("xName"), "Red\x1b[31m");
  EXPECT_EQ(records.at(0).at("yName"), "Bell\x07");
  const BatchRun csv = batch("calc-all NAMES.WK1 --results none --table csv");
  EXPECT_NE(csv.out.find(",Red [31m,"), std::string::npos) << csv.out;
  EXPECT_EQ(csv.out.find('\x07'), std::string::npos);

  const BatchRun dump = batch("dump NAMES.WK1");
  EXPECT_EQ(dump.out.find('\x1b'), std::string::npos);
  EXPECT_NE(dump.out.find("\"shownName\": \"Red [31m\""), std::string::npos) << dump.out;
}

}  // namespace
