#include "report/method_study_json.h"

#include "report/agreement_figure_list.h"
#include "report/agreement_json.h"
#include "report/json_number.h"

nlohmann::ordered_json studyNumber(double value) { return jsonNumber(value); }

void addMethodStudyJson(nlohmann::ordered_json& out, const AgreementResult& r,
                        const AgreementOptions& options, const std::vector<int32_t>& rows,
                        const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<std::string>& labels) {
  const FigureSource base{r, r.blandAltman, 0, &rows, &labels, &options, &x, &y};
  addFigureJson(out, FigurePart::kStudy, base, options.percent);
}
