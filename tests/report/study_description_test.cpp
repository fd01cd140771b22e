// The study description: read from its JSON file and written back, refused with a reason
// that names the field, and shown on the report's first page, every printed page and the
// sign-off block, with blank lines where a field is missing.
#include "report/study_description.h"

#include <gtest/gtest.h>

#include <string>

#include "report/html_report.h"

namespace {

TEST(StudyDescription, ReadsEveryFieldAndWritesThemBack) {
  const std::string text = R"({"studyId": "GLU-7", "title": "Glucose", "analyte": "Glucose",
    "units": "mmol/L", "site": "Lab 2", "operator": "A. Tester", "dates": "2027-01-02",
    "allowableBias": "0.3,5%", "reviewer": "B", "approver": "C",
    "procedures": [{"column": 2, "name": "Hexokinase", "instrument": "X1", "reagentLot": "L1"},
                   {"column": 3, "name": "GOD"}]})";
  StudyDescription study;
  std::string reason;
  ASSERT_TRUE(readStudyDescription(text, study, reason)) << reason;
  EXPECT_EQ(study.studyId, "GLU-7");
  EXPECT_EQ(study.operatorName, "A. Tester");
  EXPECT_EQ(study.allowableBias, "0.3,5%");
  ASSERT_EQ(study.procedures.size(), 2u);
  EXPECT_EQ(study.procedures[0].reagentLot, "L1");
  ASSERT_NE(procedureOfColumn(study, 3), nullptr);
  EXPECT_EQ(procedureOfColumn(study, 3)->name, "GOD");
  EXPECT_EQ(procedureOfColumn(study, 4), nullptr);

  StudyDescription again;
  ASSERT_TRUE(readStudyDescription(studyDescriptionJson(study), again, reason)) << reason;
  EXPECT_EQ(studyDescriptionJson(again), studyDescriptionJson(study));
  EXPECT_EQ(again.procedures[1].column, 3);
  EXPECT_EQ(studyDescriptionJson(StudyDescription{}), "{}\n");
}

TEST(StudyDescription, RefusesWhatIsNotOneNamingTheField) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "not JSON text"},
      {"[1]", "not a JSON object"},
      {R"({"studyID": "x"})", "the field \"studyID\" is not one of a study description"},
      {R"({"title": 3})", "title is not a text"},
      {R"({"procedures": {}})", "procedures is not a list"},
      {R"({"procedures": [{"name": "x"}]})", "procedures[0] names no column"},
      {R"({"procedures": [{"column": 0}]})", "procedures[0].column is not a column number"},
      {R"({"procedures": [{"column": 2.5}]})", "procedures[0].column is not a column number"},
      {R"({"procedures": [{"column": 2, "lot": "x"}]})", "procedures[0] has the field \"lot\""},
  };
  for (const Case& c : cases) {
    StudyDescription study;
    std::string reason;
    EXPECT_FALSE(readStudyDescription(c.text, study, reason)) << c.text;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << ": " << reason;
  }
}

ReportContent contentWithStudy(const StudyDescription& study) {
  ReportContent content;
  content.header.worksheetName = "LAB.WK1";
  content.study = study;
  ReportPair pair;
  pair.xNumber = 2;
  pair.yNumber = 3;
  pair.xName = "Ref";
  pair.yName = "New";
  content.pairs.push_back(pair);
  return content;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(StudyDescription, MissingFieldsAreLinesToFillAndNamesGoToTheSignOff) {
  StudyDescription study;
  study.studyId = "GLU-7";
  study.operatorName = "A. Tester";
  study.procedures.push_back({2, "Hexokinase", "X1", ""});
  const std::string page = htmlReport(contentWithStudy(study));
  // Eight study fields, of which two are given; three procedure cells of column 3 and the
  // lot of column 2; reviewer and approver in the sign-off block.
  EXPECT_EQ(count(page, "<span class=\"blank\"></span>"), 6u + 4u + 2u);
  EXPECT_NE(page.find("<tr><th>Prepared by</th><td>A. Tester</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>2, Ref</td><td>comparative (x)</td><td>Hexokinase</td><td>X1</td>"),
            std::string::npos);
  EXPECT_NE(page.find("Comparative method (x): column 2, Ref (Hexokinase on X1). Candidate "
                      "method (y): column 3, New."),
            std::string::npos);
  EXPECT_NE(page.find("@top-left { content: \"Study GLU\\2D 7\""), std::string::npos);
  EXPECT_NE(page.find("counter(page) \" of \" counter(pages)"), std::string::npos);
}

TEST(StudyDescription, AStudyIdCannotLeaveItsStyleString) {
  StudyDescription study;
  study.studyId = "x\"; } </style><script>alert(1)</script>\\";
  const std::string page = htmlReport(contentWithStudy(study));
  const size_t styleEnd = page.find("</style>");
  ASSERT_NE(styleEnd, std::string::npos);
  EXPECT_EQ(page.find("</style>", styleEnd + 1), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("Study x\\22 \\3B  \\7D  \\3C \\2F style\\3E "), std::string::npos);
}

}  // namespace
