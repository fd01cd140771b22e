// The figures of the agreement analyses, one row each, in one list that every output walks:
// the agreement JSON (velmora-batch agreement), the agreement columns of the --table records
// (calc-all and shoestrap --agreement) and the agreement rows of the study report. A row
// names the figure for each of them and says where its value comes from; a new figure is a
// new row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stats/agreement/agreement.h"

enum class FigureKind {
  kInterval,  // an estimate with its limits (and, when it has one, its standard error)
  kNumber,    // a single number
  kCount,     // a whole number (an integer in JSON)
  kFlag,      // yes or no (true/false in JSON, 1/0 in a table)
  kLimits,    // an interval's limits alone (a table has key + "Low" and key + "High")
  kText,      // words (a verdict, a list of rows); missing where the text is empty
};

// The parts of the list. The table gives each part's figures, then its per-level figures
// level after level, before the next part's.
enum class FigurePart {
  kLines,  // the lines, Bland-Altman and the concordance
  kStudy,  // the study's figures: outliers, Kendall's tau, the limits that fit the
           // differences, the bootstrap, the acceptance at each level
};

// What a figure is read from: the analyses of a pair, the Bland-Altman analysis at hand (of
// the differences, or of the percentage differences) and, for a figure given per decision
// level (or per item), the level's (the item's) index.
struct FigureSource {
  const AgreementResult& result;
  const BlandAltman& blandAltman;
  std::size_t level = 0;
  // The worksheet row (0-based) and the sample label (UTF-8) of each kept pair, where the
  // writer has them; nullptr: not given.
  const std::vector<int32_t>* rows = nullptr;
  const std::vector<std::string>* labels = nullptr;
  // The options of the analyses and the kept pairs before any exclusion; nullptr: not given.
  const AgreementOptions* options = nullptr;
  const std::vector<double>* x = nullptr;
  const std::vector<double>* y = nullptr;
  // The limits that fit the differences at hand (or the percentage differences); nullptr:
  // result.limits.
  const DifferenceLimits* limits = nullptr;
};

struct FigureValue {
  IntervalEstimate value;  // a number, count or flag in value.estimate (a flag as 1 or 0)
  double level = IntervalEstimate::kNaN;  // the decision level of a per-level figure
  bool exists = true;  // false for a level beyond those the analyses were given
  std::string text = {};  // the words of a text figure
  // A count beyond a double's whole numbers (a seed), in place of value.estimate.
  std::optional<uint64_t> whole = {};
};

struct AgreementFigure {
  // The study report's row ("Passing-Bablok slope"; a per-level row is followed by the
  // level); nullptr when the report shows no row for it.
  const char* name = nullptr;
  // The --table column (an interval also has key + "Low" and key + "High"; a per-level
  // figure has the level's number, 1-based, after the key); nullptr when no column.
  const char* key = nullptr;
  // Where the agreement JSON holds it, as members from the document down
  // ("passingBablok/linearity/largestCusum"); nullptr when not there. A per-level figure is
  // there as an array of one object per level, each with the level and the interval.
  const char* json = nullptr;
  // The figure's unit: "x" and "y" those of the two methods' values, "y/x" their ratio, "1"
  // none, "%" a percentage, "count", "flag". The Bland-Altman figures of the percentage
  // differences are in "%" where those of the differences are in "y".
  const char* unit;
  FigureKind kind;
  FigureValue (*value)(const FigureSource&);
  // A figure of the Bland-Altman analysis: given again for the percentage differences (where
  // the options ask for them), resting on that analysis's own points.
  bool blandAltman = false;
  // One figure per decision level.
  bool perLevel = false;
  // An interval whose table column holds the estimate alone.
  bool tableEstimateOnly = false;
  // The report's note on the row ("linearity not rejected ..."); nullptr: none.
  std::string (*note)(const FigureSource&, const AgreementOptions&) = nullptr;
  FigurePart part = FigurePart::kLines;
  // Whether the report shows the row for the source; nullptr: always.
  bool (*shown)(const FigureSource&) = nullptr;
  // The points the report says the row rests on; nullptr: the analysis's.
  int (*points)(const FigureSource&) = nullptr;
  // The report's name of a per-level row ends with the confidence level: "Deming bias at 5
  // (90 %)".
  bool confidenceInName = false;
  // One figure per item of a list (a step of the outlier test, a flagged pair, a point of the
  // bias band) with the item's index in the source's level; the JSON place has "#" for the
  // item's index in its array (so has that of a per-level figure of the study's part).
  bool perItem = false;
  // Whether the agreement JSON has the member for the source; nullptr: always.
  bool (*inJson)(const FigureSource&) = nullptr;
  // A figure of the limits that fit the differences: given again in the JSON for the
  // percentage differences (where the options ask for them); the report and the table give
  // those of the differences only.
  bool differenceLimits = false;
  // What a per-level figure's table column has after the level's number
  // ("demingBias" 1 "Percentile"); nullptr: nothing.
  const char* keyAfterLevel = nullptr;
};

// Every figure, in the order of the agreement JSON (its objects and their members), which is
// also the order of the report's rows and of the table's columns (in each part the per-level
// columns come last there, level after level). In the study's part the report gives a run of
// per-level rows level after level (every line at the first level, then at the next). The
// agreement JSON writes the lines' part (agreementJson) and the study's
// (addMethodStudyJson) from the list.
std::span<const AgreementFigure> agreementFigureList();

// Calls visit(figure, source, percentPass) for every figure of the list in its order, the
// Bland-Altman figures (and those of the limits that fit the differences) once for the
// differences and, with percent, once more for the percentage differences right after them
// (percentPass true), as the JSON and the report have them. A per-level (per-item) figure is
// visited once; the visitor walks its levels. The sources are base with the analysis at hand.
using FigureVisitor =
    std::function<void(const AgreementFigure&, const FigureSource&, bool percentPass)>;
void walkAgreementFigures(const FigureSource& base, bool percent, const FigureVisitor& visit);
void walkAgreementFigures(const AgreementResult& result, bool percent,
                          const FigureVisitor& visit);

// The figure's unit in the pass (the percentage differences are in "%" where the differences
// are in "y": "y/x" becomes "%/x").
std::string figureUnit(const AgreementFigure& figure, bool percentPass);

// A confidence level as the report names it: "95 %".
std::string confidencePercentText(double confidence);

// The JSON object of the percentage differences' analyses is the one the list names (that of
// the differences) with this after its name: "blandAltmanPercent", "limitsOfAgreementPercent".
inline constexpr const char* kPercentJsonSuffix = "Percent";
inline constexpr const char* kBlandAltmanPercentJson = "blandAltmanPercent";
// What the report adds to the name of such a figure.
inline constexpr const char* kPercentNameSuffix = " (%)";
