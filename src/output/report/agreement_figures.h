// The agreement analyses of a pair as rows of the study report: every estimate with its 95 %
// limits, the points it rests on and what a reader needs to judge it.
#pragma once

#include <vector>

#include "report/html_report.h"
#include "stats/agreement/agreement.h"

// The rows in the order Deming, weighted Deming, Passing-Bablok with its linearity test,
// Bland-Altman (then on percentage differences when the options asked for them), Lin's
// concordance; a bias row per decision level under each Deming line. Empty when the pair has
// fewer points than the analyses need.
std::vector<ReportFigure> agreementFigures(const AgreementResult& result,
                                           const AgreementOptions& options);
