#include "report/study_description.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {

using Json = nlohmann::json;

// The string fields of the description, by their JSON names.
struct TextField {
  const char* key;
  std::string StudyDescription::*member;
};
constexpr TextField kTextFields[] = {
    {"studyId", &StudyDescription::studyId},       {"title", &StudyDescription::title},
    {"analyte", &StudyDescription::analyte},       {"units", &StudyDescription::units},
    {"site", &StudyDescription::site},             {"operator", &StudyDescription::operatorName},
    {"dates", &StudyDescription::dates},           {"allowableBias", &StudyDescription::allowableBias},
    {"reviewer", &StudyDescription::reviewer},     {"approver", &StudyDescription::approver},
};

struct ProcedureField {
  const char* key;
  std::string StudyProcedure::*member;
};
constexpr ProcedureField kProcedureFields[] = {
    {"name", &StudyProcedure::name},
    {"instrument", &StudyProcedure::instrument},
    {"reagentLot", &StudyProcedure::reagentLot},
};

bool readProcedure(const Json& item, size_t index, StudyProcedure& procedure,
                   std::string& reason) {
  const std::string where = "procedures[" + std::to_string(index) + "]";
  if (!item.is_object()) {
    reason = where + " is not an object";
    return false;
  }
  for (const auto& [key, value] : item.items()) {
    if (key == "column") {
      if (!value.is_number_integer() || value.get<long long>() < 1 ||
          value.get<long long>() > 256) {
        reason = where + ".column is not a column number from 1 to 256";
        return false;
      }
      procedure.column = value.get<int>();
      continue;
    }
    bool known = false;
    for (const ProcedureField& field : kProcedureFields) {
      if (key != field.key) continue;
      if (!value.is_string()) {
        reason = where + "." + key + " is not a text";
        return false;
      }
      procedure.*field.member = value.get<std::string>();
      known = true;
    }
    if (!known) {
      reason = where + " has the field \"" + key + "\", which a study description does not have";
      return false;
    }
  }
  if (procedure.column == 0) {
    reason = where + " names no column";
    return false;
  }
  return true;
}

bool readField(StudyDescription& study, const std::string& key, const Json& value,
               std::string& reason) {
  if (key == "procedures") {
    if (!value.is_array()) {
      reason = "procedures is not a list";
      return false;
    }
    for (size_t i = 0; i < value.size(); ++i) {
      StudyProcedure procedure;
      if (!readProcedure(value[i], i, procedure, reason)) return false;
      study.procedures.push_back(std::move(procedure));
    }
    return true;
  }
  for (const TextField& field : kTextFields) {
    if (key != field.key) continue;
    if (!value.is_string()) {
      reason = key + " is not a text";
      return false;
    }
    study.*field.member = value.get<std::string>();
    return true;
  }
  reason = "the field \"" + key + "\" is not one of a study description";
  return false;
}

}  // namespace

bool readStudyDescription(std::string_view json, StudyDescription& study, std::string& reason) {
  study = StudyDescription{};
  const Json document = Json::parse(json.begin(), json.end(), nullptr, false);
  if (document.is_discarded()) {
    reason = "not JSON text";
    return false;
  }
  if (!document.is_object()) {
    reason = "not a JSON object";
    return false;
  }
  for (const auto& [key, value] : document.items())
    if (!readField(study, key, value, reason)) return false;
  return true;
}

std::string studyDescriptionJson(const StudyDescription& study) {
  Json document = Json::object();
  for (const TextField& field : kTextFields)
    if (!(study.*field.member).empty()) document[field.key] = study.*field.member;
  if (!study.procedures.empty()) {
    Json list = Json::array();
    for (const StudyProcedure& procedure : study.procedures) {
      Json item = {{"column", procedure.column}};
      for (const ProcedureField& field : kProcedureFields)
        if (!(procedure.*field.member).empty()) item[field.key] = procedure.*field.member;
      list.push_back(std::move(item));
    }
    document["procedures"] = std::move(list);
  }
  // Non-ASCII text is written as it is (UTF-8); invalid bytes become U+FFFD.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

const StudyProcedure* procedureOfColumn(const StudyDescription& study, int column) {
  for (const StudyProcedure& procedure : study.procedures)
    if (procedure.column == column) return &procedure;
  return nullptr;
}

std::string studyFileBeside(const std::string& worksheetPath) {
  return worksheetPath + ".study.json";
}
