// The agreement JSON of one pair (velmora-batch agreement): the columns, n, the options the
// analyses ran with and every figure of the agreement figure list with its limits, grouped by
// analysis. Figures follow the rule of json_number.h (null where there is no number).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stats/agreement/agreement.h"

// The run as the document states it.
struct AgreementRun {
  int xColumn = 0, yColumn = 0;  // 1-based
  std::string xName, yName;      // UTF-8
  double maxX = 0, maxY = 0;
  bool xDataLog = false, yDataLog = false, xAxisLog = false, yAxisLog = false;
  double varianceRatio = 1;  // the ratio the lines were computed with
  std::vector<double> decisionLevels;
  bool percent = false;
};

nlohmann::ordered_json agreementJson(const AgreementRun& run, const AgreementResult& r);

struct FigureSource;
enum class FigurePart;

// Adds the members of the list's figures of part to out, from base (its result, the inputs
// it gives), with percent the percentage differences' objects too.
void addFigureJson(nlohmann::ordered_json& out, FigurePart part, const FigureSource& base,
                   bool percent);
