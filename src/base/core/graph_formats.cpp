#include "core/graph_formats.h"

#include <cctype>
#include <vector>

namespace {

constexpr GraphFormatInfo kFormats[] = {
    {GraphFormat::kPic, "pic", ".PIC", false},
    {GraphFormat::kPng, "png", ".PNG", true},
    {GraphFormat::kSvg, "svg", ".SVG", true},
    {GraphFormat::kPdf, "pdf", ".PDF", true},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::span<const GraphFormatInfo> graphFormats() { return kFormats; }

const GraphFormatInfo* graphFormatNamed(std::string_view name) {
  for (const GraphFormatInfo& format : kFormats)
    if (format.name == name) return &format;
  return nullptr;
}

const GraphFormatInfo* graphFormatOfExtension(std::string_view extension) {
  for (const GraphFormatInfo& format : kFormats)
    if (sameIgnoringCase(format.extension, extension)) return &format;
  return nullptr;
}

std::string graphFormatList(std::string_view prefix, std::string_view separator,
                            std::string_view lastSeparator, bool imagesOnly) {
  std::vector<std::string_view> names;
  for (const GraphFormatInfo& format : kFormats)
    if (format.image || !imagesOnly) names.push_back(format.name);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? lastSeparator : separator;
    list += prefix;
    list += names[i];
  }
  return list;
}
