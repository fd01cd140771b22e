// The figures of a method-comparison study beyond the lines as members of the agreement JSON:
// the outlier test with its flagged pairs, Kendall's tau, the limits of agreement that fit the
// differences, the acceptance verdicts, the bias band and the bootstrap intervals, as the study's
// part of the agreement figure list has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stats/agreement/agreement.h"

// A figure as JSON by the rule of json_number.h: null where there is no finite number.
nlohmann::ordered_json studyNumber(double value);

// Adds the study's members to out. rows[k] is the worksheet row (0-based) of kept pair k and
// x, y the kept pairs before any exclusion; a flagged pair is named by its row as the sheet
// numbers it (row + 1, the names' row being 1) and by labels[k], its sample label in UTF-8
// (null where empty or not given).
void addMethodStudyJson(nlohmann::ordered_json& out, const AgreementResult& r,
                        const AgreementOptions& options, const std::vector<int32_t>& rows,
                        const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<std::string>& labels = {});
