// velmora-batch in shared folders and against slips: planted links and pipes refused, the
// worksheet never overwritten by its own outputs, read-only files kept for root too, inputs
// bounded, leftovers of killed runs removed, names that no spreadsheet runs as formulas and
// that no display shows backwards, and messages that name what they are about.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vshare");
    ASSERT_TRUE(writeBytesToFile((dir / "SMALL.WK1").string(), generatedSheet(5, 30, 2)));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun batch(const std::string& arguments) { return runBatch(arguments, dir); }

  std::vector<std::string> temporaries(const fs::path& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".part") found.push_back(entry.path().filename());
    return found;
  }

  fs::path dir;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(SharedFolder, AnotherUsersLinkOrPipeAtAnOutputsNameIsRefused) {
  if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root to plant files as the user nobody";
  const fs::path shared = makeStickySharedFolder(dir);
  fs::create_directory(dir / "victim");
  std::ofstream(dir / "victim" / "secret") << "the victim's own";
  const std::string secret = (dir / "victim" / "secret").string();
  const std::string name = (shared / "RESCORR.TMP").string();
  struct Case {
    const char* why;
    std::function<int()> plant;
    std::string arguments;
    const char* reason;
  } cases[] = {
      {"a link to the victim's file", [&] { return ::symlink(secret.c_str(), name.c_str()); },
       "calc-all SMALL.WK1 --results shared/RESCORR.TMP", "is a symbolic link of another user"},
      {"a dangling link", [&] { return ::symlink((secret + ".new").c_str(), name.c_str()); },
       "calc-all SMALL.WK1 --results shared/RESCORR.TMP", "is a symbolic link of another user"},
      {"a link as the JSON's name", [&] { return ::symlink(secret.c_str(), name.c_str()); },
       "dump SMALL.WK1 --out shared/RESCORR.TMP", "is a symbolic link of another user"},
      {"a pipe, read by its owner", [&] { return ::mkfifo(name.c_str(), 0666); },
       "calc-all SMALL.WK1 --results shared/RESCORR.TMP", "is a pipe of another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(name);
    ASSERT_EQ(exitCodeAsNobody(c.plant), 0);
    // A pipe must not hold the run (timeout's 124 when it does).
    const BatchRun r = runShell("timeout 30 \"$BATCH\" " + c.arguments, dir);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
    EXPECT_TRUE(contains(r.err, "which anyone may write to")) << r.err;
    EXPECT_EQ(fileText(secret), "the victim's own");
    EXPECT_FALSE(fs::exists(secret + ".new"));
  }
}

TEST_F(SharedFolder, APipeNobodyReadsIsRefusedInsteadOfWaitedOn) {
  ASSERT_EQ(::mkfifo((dir / "results.fifo").c_str(), 0600), 0);
  // On a pipe nobody reads, the run must neither hang (timeout gives 124) nor succeed.
  for (const char* arguments : {"calc-all SMALL.WK1 --results results.fifo",
                                "calc-all SMALL.WK1 --table csv --table-out results.fifo",
                                "dump SMALL.WK1 --out results.fifo",
                                "pair SMALL.WK1 1 2 --out results.fifo"}) {
    SCOPED_TRACE(arguments);
    const BatchRun r = runShell(std::string("timeout 30 \"$BATCH\" ") + arguments, dir);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "results.fifo: no program reads from this pipe")) << r.err;
  }
}

TEST_F(SharedFolder, AnOutputThatIsTheWorksheetIsRefusedNamingTheOption) {
  fs::create_symlink("SMALL.WK1", dir / "LINK.WK1");
  const std::string data = fileText(dir / "SMALL.WK1");
  struct Case {
    std::string command;  // a shell command line
    const char* message;
  } cases[] = {
      {"\"$BATCH\" calc-all SMALL.WK1 --results SMALL.WK1", "--results SMALL.WK1 is the worksheet SMALL.WK1"},
      {"\"$BATCH\" calc-all SMALL.WK1 --results ./LINK.WK1", "--results ./LINK.WK1 is the worksheet"},
      {"\"$BATCH\" calc-all SMALL.WK1 --table csv --table-out SMALL.WK1", "--table-out SMALL.WK1 is the worksheet"},
      {"\"$BATCH\" shoestrap SMALL.WK1 1 2 --results SMALL.WK1", "--results SMALL.WK1 is the worksheet"},
      {"\"$BATCH\" dump LINK.WK1 --out SMALL.WK1", "--out SMALL.WK1 is the worksheet LINK.WK1"},
      {"\"$BATCH\" report SMALL.WK1 --out SMALL.WK1", "--out SMALL.WK1 is the worksheet"},
      {"\"$BATCH\" pair SMALL.WK1 1 2 --out SMALL.WK1", "--out SMALL.WK1 is the worksheet"},
      {"\"$BATCH\" agreement SMALL.WK1 1 2 --out SMALL.WK1", "--out SMALL.WK1 is the worksheet"},
      {"\"$BATCH\" plot SMALL.WK1 1 2 --format png --out SMALL.WK1", "--out SMALL.WK1 is the worksheet"},
      {"\"$BATCH\" calc-all - --results SMALL.WK1 < SMALL.WK1",
       "--results SMALL.WK1 is the worksheet on standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const BatchRun r = runShell(c.command, dir);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_TRUE(contains(r.err, "writing it would destroy the data")) << r.err;
    EXPECT_EQ(fileText(dir / "SMALL.WK1"), data);
  }
  // A graph named as the worksheet is refused when it is written: the run stops (exit 3).
  fs::create_directory(dir / "g");
  ASSERT_TRUE(writeBytesToFile((dir / "g" / "0_1.PIC").string(), generatedSheet(5, 30, 2)));
  const BatchRun r = batch("calc-all g/0_1.PIC --graphs g");
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "it is the worksheet being read")) << r.err;
  EXPECT_EQ(fileText(dir / "g" / "0_1.PIC"), data);
}

TEST_F(SharedFolder, AFileWithoutWritePermissionIsKeptWhoeverRunsTheProgram) {
  // Run as whoever runs the tests, root included (CI), whom access() lets write anything.
  std::ofstream(dir / "RESCORR.TMP", std::ios::binary) << kEarlier;
  ::chmod((dir / "RESCORR.TMP").c_str(), 0444);
  const BatchRun r = batch("calc-all SMALL.WK1");
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "RESCORR.TMP: the file is read-only")) << r.err;
  EXPECT_EQ(fileText(dir / "RESCORR.TMP"), kEarlier);
  EXPECT_TRUE(temporaries(dir).empty());
}

TEST_F(SharedFolder, AnInputLargerThanAnyWorksheetIsRefusedWithItsSize) {
  // A file one byte over the limit (sparse, so it takes no room), and a stream that goes on.
  const fs::path huge = dir / "HUGE.CSV";
  { std::ofstream(huge) << "x,y\n1,2\n"; }
  fs::resize_file(huge, (std::uintmax_t{512} << 20) + 1);
  const BatchRun file = batch("dump HUGE.CSV");
  EXPECT_EQ(file.exitCode, 1) << file.err;
  EXPECT_TRUE(contains(file.err, "cannot read HUGE.CSV: the file is 512 MiB (536870913 bytes), "
                                 "larger than the 512 MiB any worksheet the program can hold "
                                 "(256 columns by 8192 rows) could take"))
      << file.err;
  const BatchRun stream = runShell("head -c 600M /dev/zero | \"$BATCH\" dump -", dir);
  EXPECT_EQ(stream.exitCode, 1) << stream.err;
  EXPECT_TRUE(contains(stream.err, "standard input is more than 512 MiB (536870912 bytes)"))
      << stream.err;
}

TEST_F(SharedFolder, MemoryThatRunsOutIsAPlainMessage) {
#if defined(VELMORA_SANITIZED)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  // 400 MB on standard input, under a 250 MB address space: the bytes cannot all be held.
  const BatchRun r = runShell(
      "ulimit -v 250000 && head -c 400M /dev/zero | tr '\\0' 1 | \"$BATCH\" dump -", dir);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "velmora-batch: not enough memory")) << r.err;
  EXPECT_FALSE(contains(r.err, "bad_alloc")) << r.err;
#endif
}

TEST_F(SharedFolder, TheTemporaryFilesOfAKilledRunAreRemovedByTheNextRun) {
  ASSERT_TRUE(writeBytesToFile((dir / "LONG.WK1").string(), generatedSheet(40, 200, 4)));
  const pid_t child =
      startBatch({"calc-all", "LONG.WK1", "--graphs", "g", "--format", "png"}, dir, "run");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(dir / "g" / "0_3.PNG") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(dir / "g" / "0_3.PNG")) << "the run did not get going";
  ::kill(child, SIGKILL);
  finishBatch(child, dir, "run");
  // Nothing could remove the results file's temporary: the next run in the folder does.
  ASSERT_FALSE(temporaries(dir).empty());
  const BatchRun next = batch("calc-all SMALL.WK1 --graphs g");
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_TRUE(temporaries(dir).empty()) << temporaries(dir).front();
  EXPECT_TRUE(temporaries(dir / "g").empty()) << temporaries(dir / "g").front();
}

TEST_F(SharedFolder, NamesAreNeverFormulasInCsvAndNeverTurnTextBackwards) {
  Wk1Builder sheet;
  // Row 0: the names as stored (with their alignment prefix).
  const std::vector<std::string> names = {
      "'=HYPERLINK(1)", "'+A1", "'-A1", "'@SUM(1)", "'-1.5", "'\tTab", "'Ev\xE2\x80\xAEil",
      "'Is\xE2\x81\xA6olate"};
  const int columns = static_cast<int>(names.size());
  sheet.beginningOfFile().range(static_cast<int16_t>(columns - 1), 8);
  for (int c = 0; c < columns; ++c) sheet.labelCell(static_cast<int16_t>(c), 0, names[c]);
  for (int16_t r = 1; r <= 8; ++r)
    for (int16_t c = 0; c < columns; ++c) sheet.numberCell(c, r, r * (c + 1) + (r * c) % 3);
  ASSERT_TRUE(writeBytesToFile((dir / "NAMES.WK1").string(), sheet.endOfFile().bytes));

  const std::vector<std::string> shown = {"'=HYPERLINK(1)", "'+A1", "'-A1", "'@SUM(1)", "-1.5",
                                          "' Tab", "Ev il", "Is olate"};
  for (const char* format : {"csv", "tsv"}) {
    SCOPED_TRACE(format);
    const BatchRun r = batch(std::string("calc-all NAMES.WK1 --results none --table ") + format);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char separator = std::string(format) == "csv" ? ',' : '\t';
    for (int c = 0; c < columns; ++c)
      EXPECT_TRUE(contains(r.out, std::string(1, separator) + shown[c] + separator)) << shown[c];
  }
  // JSON keeps every name as it is stored.
  const BatchRun json = batch("calc-all NAMES.WK1 --results none --table json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json records = nlohmann::json::parse(json.out);
  EXPECT_EQ(records.at(0).at("xName"), "=HYPERLINK(1)");
  EXPECT_EQ(records.at(0).at("yName"), "+A1");

  // The bidirectional controls are spaces on the terminal, in the results file, the graphs
  // and the HTML report.
  const BatchRun run = batch("calc-all NAMES.WK1 --graphs g --format pic,svg");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const BatchRun report = batch("report NAMES.WK1 --columns 7,8 --out report.html");
  ASSERT_EQ(report.exitCode, 0) << report.err;
  const std::vector<std::pair<std::string, std::string>> outputs = {
      {"terminal", run.out},
      {"results file", fileText(dir / "RESCORR.TMP")},
      {"PIC", fileText(dir / "g" / "6_7.PIC")},
      {"SVG", fileText(dir / "g" / "6_7.SVG")},
      {"HTML", fileText(dir / "report.html")}};
  for (const auto& [what, text] : outputs) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(contains(text, "\xE2\x80\xAE"));
    EXPECT_FALSE(contains(text, "\xE2\x81\xA6"));
    EXPECT_FALSE(contains(text, "&#x202E;"));
    EXPECT_FALSE(contains(text, "&#x2066;"));
    EXPECT_TRUE(contains(text, "Ev il")) << text.substr(0, 2000);
  }
}

TEST_F(SharedFolder, AFullDiskWithoutAResultsFileNamesTheOutputThatFailed) {
  // The disk fills at the first graph: the run stops, and only that graph's box is shown (no
  // box about a results file there is none of).
  const BatchRun r = runBatch("calc-all SMALL.WK1 --results none --graphs g --format pic", dir,
                              writeFailureEnvironment(".PIC", 0));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "Disk Full; g/0_1.PIC: No space left on device")) << r.err;
  EXPECT_FALSE(contains(r.err, "Can not write :")) << r.err;
  EXPECT_FALSE(contains(r.err, "the run stopped before its end")) << r.err;
}

}  // namespace
