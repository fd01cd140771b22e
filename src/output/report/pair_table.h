// The machine-readable table of velmora-batch (calc-all --table, shoestrap --table): one
// record per reported pair (or resampling iteration) with the 1-based column numbers, the
// full column names in UTF-8, n and every statistic of PairResult at full precision, as CSV,
// TSV or JSON. The pair command's JSON names the statistics the same way. Figures follow the
// rule of json_number.h: null in JSON, an empty cell in CSV and TSV where there is no number.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/safe_output.h"
#include "report/json_number.h"
#include "stats/pair_result.h"
#include "stats/pair_result_fields.h"

// Every statistic of result under its name, in field order.
void addPairResultFields(nlohmann::ordered_json& object, const PairResult& result);

enum class TableFormat { kCsv, kTsv, kJson };

// "csv", "tsv" or "json"; false for anything else.
bool parseTableFormat(const std::string& text, TableFormat& format);

// A figure of a record beyond PairResult, under its column name. The agreement analyses
// (--agreement) put theirs here, in the order of the writer's extra names.
struct ExtraField {
  ExtraField(std::string fieldName, double number) : name(std::move(fieldName)), value(number) {}
  // A text field (a verdict, a list of rows).
  ExtraField(std::string fieldName, std::string words)
      : name(std::move(fieldName)), isText(true), text(std::move(words)) {}
  std::string name;
  double value = 0;
  bool isText = false;
  std::string text;
};

// One record: the pair as the computation took it (x and y after --switch-axes).
struct PairRecord {
  int iteration = 0;         // 1-based resampling iteration; only in the shoestrap table
  int xColumn = 0, yColumn = 0;  // 1-based column numbers
  std::string xName, yName;  // the stored names without their prefix byte
  PairResult result;
  std::vector<ExtraField> extra;  // one per extra name of the writer, in its order
};

// Writes the table into out as its records come. CSV (RFC 4180) and TSV start with a header
// line; their names have control bytes as spaces (a TSV name cannot hold a tab or a line end),
// CSV quotes a name holding a comma or a quote. JSON is an array of one object per line, with
// control characters escaped. Lines end with LF.
class PairTableWriter {
 public:
  // extraNames: the columns after unpairedNy that every record fills (ExtraField).
  PairTableWriter(TableFormat format, bool withIteration, SafeOutput& out,
                  std::vector<std::string> extraNames = {});
  void begin();
  void add(const PairRecord& record);
  // add in two steps: the record's text, which needs nothing of the records before it and
  // may be made on any thread (its iteration is as the record gives it); then the text
  // written as add writes it, in the order of the records.
  std::string formatRecord(const PairRecord& record) const;
  void addFormatted(std::string_view text);
  void end();
  int records() const { return records_; }

 private:
  TableFormat format_;
  bool withIteration_;
  std::vector<std::string> extraNames_;
  SafeOutput& out_;
  int records_ = 0;
};

// The header names of the CSV and TSV tables (also the JSON keys), in order.
std::string pairTableHeader(TableFormat format, bool withIteration,
                            const std::vector<std::string>& extraNames = {});
