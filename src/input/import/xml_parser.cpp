#include "import/xml_parser.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <utility>

std::string_view resolvePrefix(std::string_view prefix, bool& found);

namespace {

// The parser whose handler is running, for localName and findAttribute.
thread_local const XmlParser* current = nullptr;

struct CurrentParser {
  explicit CurrentParser(const XmlParser* parser) : previous(current) { current = parser; }
  ~CurrentParser() { current = previous; }
  const XmlParser* previous;
};

constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

}  // namespace

XmlParser::XmlParser(const XmlEvents& events, std::string partName)
    : events_(events), partName_(std::move(partName)) {
  parser_ = XML_ParserCreate(nullptr);
  if (parser_ == nullptr) {
    reason_ = partName_ + ": there is not enough memory to parse it";
    return;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, onStart, onEnd);
  if (events_.text != nullptr) XML_SetCharacterDataHandler(parser_, onText);
  XML_SetEntityDeclHandler(parser_, onEntityDeclaration);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() {
  if (parser_ != nullptr) XML_ParserFree(parser_);
}

void XmlParser::onStart(void* self, const char* name, const char** attributes) {
  auto* parser = static_cast<XmlParser*>(self);
  ++parser->depth_;
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    const char* attribute = attributes[i];
    if (std::strncmp(attribute, "xmlns", 5) != 0) continue;
    if (attribute[5] == '\0')
      parser->bindings_.push_back({std::string(), attributes[i + 1], parser->depth_});
    else if (attribute[5] == ':')
      parser->bindings_.push_back({std::string(attribute + 6), attributes[i + 1], parser->depth_});
  }
  const CurrentParser scope(parser);
  if (parser->events_.start != nullptr) parser->events_.start(parser->events_.user, name, attributes);
}

void XmlParser::onEnd(void* self, const char* name) {
  auto* parser = static_cast<XmlParser*>(self);
  {
    const CurrentParser scope(parser);
    if (parser->events_.end != nullptr) parser->events_.end(parser->events_.user, name);
  }
  auto& bindings = parser->bindings_;
  while (!bindings.empty() && bindings.back().depth == parser->depth_) bindings.pop_back();
  --parser->depth_;
}

// The namespace a prefix stands for in the current element's scope ("xml" is bound without a
// declaration); found is false for a prefix that is not declared.
std::string_view resolvePrefix(std::string_view prefix, bool& found) {
  found = true;
  if (current != nullptr) {
    const auto& bindings = current->bindings_;
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
      if (it->prefix == prefix) return it->uri;
  }
  if (prefix == "xml") return kXmlNs;
  found = prefix.empty();  // no default namespace: no namespace
  return {};
}

void XmlParser::onText(void* self, const char* text, int length) {
  auto* parser = static_cast<XmlParser*>(self);
  parser->events_.text(parser->events_.user, text, length);
}

// Workbook parts never declare entities; refusing every declaration rules out entity
// expansion attacks whatever the library version guards against.
void XmlParser::onEntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                    const char*, const char*, const char*) {
  static_cast<XmlParser*>(self)->stop("the document declares an entity");
}

void XmlParser::stop(const std::string& why) {
  if (!reason_.empty() || parser_ == nullptr) return;
  reason_ = partName_ + ", line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
            ", column " + std::to_string(XML_GetCurrentColumnNumber(parser_) + 1) + ": " + why;
  XML_StopParser(parser_, XML_FALSE);
}

bool XmlParser::feed(const char* data, std::size_t size, bool last) {
  if (!reason_.empty()) return false;
  // expat takes lengths as int: a large piece goes in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  do {
    const std::size_t slice = size < kSlice ? size : kSlice;
    const bool final = last && slice == size;
    if (XML_Parse(parser_, data, static_cast<int>(slice), final ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_ERROR) {
      if (reason_.empty()) {
        reason_ = partName_ + ", line " + std::to_string(XML_GetErrorLineNumber(parser_)) +
                  ", column " + std::to_string(XML_GetErrorColumnNumber(parser_) + 1) + ": " +
                  XML_ErrorString(XML_GetErrorCode(parser_));
      }
      return false;
    }
    data += slice;
    size -= slice;
  } while (size > 0);
  return reason_.empty();
}

bool XmlParser::parse(std::string_view document) {
  return feed(document.data(), document.size(), true);
}

namespace {

std::string_view qualifiedLocalName(const char* name, std::string_view uri, bool attribute) {
  const char* colon = std::strchr(name, ':');
  if (colon == nullptr && attribute) return uri.empty() ? std::string_view(name) : std::string_view();
  const std::string_view prefix =
      colon == nullptr ? std::string_view() : std::string_view(name, static_cast<std::size_t>(colon - name));
  bool found = false;
  const std::string_view ns = resolvePrefix(prefix, found);
  if (!found || ns != uri) return {};
  return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

}  // namespace

std::string_view localName(const char* name, std::string_view uri) {
  return qualifiedLocalName(name, uri, false);
}

std::string_view attributeLocalName(const char* name, std::string_view uri) {
  return qualifiedLocalName(name, uri, true);
}

std::string_view localName(const char* name, std::string_view uri, std::string_view otherUri) {
  const std::string_view local = localName(name, uri);
  return local.empty() ? localName(name, otherUri) : local;
}

const char* findAttribute(const char** attributes, std::string_view uri, std::string_view local) {
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
    if (attributeLocalName(attributes[i], uri) == local) return attributes[i + 1];
  return nullptr;
}
