// An interrupt during velmora-batch calc-all: the run stops after the row it is writing, every
// line of the results file is whole, and the exit code tells of the signal. The results go to
// a pipe that the test reads at its own pace, so the signal arrives while rows are still due.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;

// Sixty columns of a hundred rows: 1770 rows of results, far more than a pipe holds.
std::vector<uint8_t> wideSheet() {
  Wk1Builder sheet;
  const int16_t columns = 60, rows = 100;
  sheet.beginningOfFile().range(columns - 1, rows);
  for (int16_t c = 0; c < columns; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "'C%02d", c + 1);
    sheet.labelCell(c, 0, name);
    for (int16_t r = 1; r <= rows; ++r) sheet.numberCell(c, r, ((r * (c + 3)) % 17) + 0.5 * c);
  }
  return sheet.endOfFile().bytes;
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

TEST(BatchInterrupt, StopsAfterAWholeRowWithTheSignalsExitCode) {
  const fs::path dir = freshTestDirectory("vint");
  const std::string sheet = (dir / "WIDE.WK1").string();
  ASSERT_TRUE(writeBytesToFile(sheet, wideSheet()));
  for (const char* jobs : {"1", "4"}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      const std::string fifo = (dir / "RESULTS.FIFO").string();
      fs::remove(fifo);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(VELMORA_BATCH_EXE, "velmora-batch", "calc-all", sheet.c_str(), "--results",
              fifo.c_str(), "--jobs", jobs, static_cast<char*>(nullptr));
        _exit(127);
      }
      std::FILE* in = std::fopen(fifo.c_str(), "rb");
      ASSERT_NE(in, nullptr);
      std::string text;
      char buffer[4096];
      // The header and some rows, then the signal; then everything up to the end.
      while (text.size() < 2000) {
        const std::size_t got = std::fread(buffer, 1, 100, in);
        if (got == 0) break;
        text.append(buffer, got);
      }
      kill(child, signal);
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, got);
      std::fclose(in);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << jobs << " jobs";

      const std::vector<std::string> lines = crlfLines(text);
      ASSERT_GT(lines.size(), 6u);
      // Regression mode: n, R, P, R, P, the names, slope and intercept.
      const std::regex wholeRow(
          R"(\( ?\d+, ?\d+\) +\d+( +\S+){4} +\S+ <-> \S+ +-?\d+\.\d{4} +-?\d+\.\d{4})");
      std::size_t rows = 0;
      for (std::size_t i = 6; i < lines.size(); ++i) {
        int a = 0, b = 0;
        EXPECT_EQ(std::sscanf(lines[i].c_str(), "(%d,%d)", &a, &b), 2) << lines[i];
        EXPECT_TRUE(std::regex_match(lines[i], wholeRow)) << lines[i];
        ++rows;
      }
      EXPECT_GT(rows, 10u);
      EXPECT_LT(rows, 1770u) << "the run stopped early";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
