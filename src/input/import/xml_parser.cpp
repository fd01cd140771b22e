#include "import/xml_parser.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <utility>

std::string_view resolvePrefix(std::string_view prefix, bool& found);
bool prefixBoundTo(std::string_view prefix, std::string_view uri);
int scannedNamespaceOf(const char* name, std::string_view uri, std::string_view& local);
XmlScanState* makeScanState();

namespace {

// The parser whose handler is running, for localName and findAttribute.
thread_local const XmlParser* current = nullptr;

struct CurrentParser {
  explicit CurrentParser(const XmlParser* parser) : previous(current) { current = parser; }
  ~CurrentParser() { current = previous; }
  const XmlParser* previous;
};

constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

// Prefixes are short: a loop beats a call.
bool samePrefix(const char* a, std::string_view b) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A name's prefix ends at its colon; the loop beats strchr on names this short.
const char* colonIn(const char* name) {
  for (; *name != '\0'; ++name)
    if (*name == ':') return name;
  return nullptr;
}

}  // namespace

XmlParser::XmlParser(const XmlEvents& events, std::string partName, XmlEngine engine)
    : events_(events), partName_(std::move(partName)) {
  if (engine == XmlEngine::kQuickScan) {
    scan_.reset(makeScanState());
    return;
  }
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
  static_cast<XmlParser*>(self)->beginElement(name, attributes);
}

void XmlParser::onEnd(void* self, const char* name) {
  static_cast<XmlParser*>(self)->endElement(name);
}

void XmlParser::beginElement(const char* name, const char** attributes) {
  ++depth_;
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    const char* attribute = attributes[i];
    if (attribute[0] != 'x' || std::memcmp(attribute, "xmlns", 5) != 0) continue;
    if (attribute[5] == '\0')
      bindings_.push_back({std::string(), attributes[i + 1], depth_});
    else if (attribute[5] == ':')
      bindings_.push_back({std::string(attribute + 6), attributes[i + 1], depth_});
    else
      continue;
    ++bindingsVersion_;
  }
  const CurrentParser scope(this);
  if (events_.start != nullptr) events_.start(events_.user, name, attributes);
}

void XmlParser::endElement(const char* name) {
  {
    const CurrentParser scope(this);
    if (events_.end != nullptr) events_.end(events_.user, name);
  }
  while (!bindings_.empty() && bindings_.back().depth == depth_) {
    bindings_.pop_back();
    ++bindingsVersion_;
  }
  --depth_;
}

// The cache slot of a prefix, filled for the bindings in force; nullptr for a prefix too long
// to be kept (resolved on each call).
inline XmlParser::Resolved* XmlParser::slotFor(std::string_view prefix) const {
  if (prefix.size() >= sizeof(Resolved::prefix)) return nullptr;
  const std::size_t hash =
      prefix.empty() ? 0 : (prefix.size() * 7 + static_cast<unsigned char>(prefix[0])) & 15;
  Resolved* slot = &resolved_[hash];
  if (slot->version == bindingsVersion_ && slot->size == prefix.size() &&
      samePrefix(slot->prefix, prefix)) {
    return slot;
  }
  return fillSlot(slot, prefix);
}

// The slow way: the slot taken over by the prefix.
XmlParser::Resolved* XmlParser::fillSlot(Resolved* slot, std::string_view prefix) const {
  bool found = false;
  const std::string_view uri = lookUp(prefix, found);
  if (!prefix.empty()) std::memcpy(slot->prefix, prefix.data(), prefix.size());
  for (const char*& compared : slot->compared) compared = nullptr;
  slot->size = static_cast<uint8_t>(prefix.size());
  slot->found = found;
  slot->uri = uri;
  slot->version = bindingsVersion_;
  return slot;
}

// The namespace a prefix stands for in the current element's scope ("xml" is bound without a
// declaration); found is false for a prefix that is not declared.
std::string_view XmlParser::lookUp(std::string_view prefix, bool& found) const {
  found = true;
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (it->prefix == prefix) return it->uri;
  if (prefix == "xml") return kXmlNs;
  found = prefix.empty();  // no default namespace: no namespace
  return {};
}

std::string_view XmlParser::resolve(std::string_view prefix, bool& found) const {
  if (const Resolved* slot = slotFor(prefix)) {
    found = slot->found;
    return slot->uri;
  }
  return lookUp(prefix, found);
}

// Whether the prefix is declared and stands for uri (a string that outlives the parser, as
// the callers' namespace constants do).
bool XmlParser::boundTo(std::string_view prefix, std::string_view uri) const {
  Resolved* slot = slotFor(prefix);
  if (slot == nullptr) {
    bool found = false;
    const std::string_view ns = lookUp(prefix, found);
    return found && ns == uri;
  }
  if (!slot->found || slot->uri.size() != uri.size()) return false;
  if (uri.empty()) return true;
  for (int i = 0; i < 4; ++i)
    if (slot->compared[i] == uri.data()) return slot->same[i];
  const bool same = slot->uri == uri;
  const int i = slot->nextCompared++ % 4;
  slot->compared[i] = uri.data();
  slot->same[i] = same;
  return same;
}

// Whether the namespace ns (a uri in force, or declared on the element being started) is
// uri (one of the callers' constants).
bool XmlParser::sameNamespace(std::string_view ns, std::string_view uri) const {
  if (ns.size() != uri.size()) return false;
  if (uri.empty()) return true;
  for (const Compared& c : compared_)
    if (c.ns == ns.data() && c.uri == uri.data() && c.version == bindingsVersion_) return c.same;
  const bool same = ns == uri;
  compared_[nextCompared_++ % 8] = {ns.data(), uri.data(), bindingsVersion_, same};
  return same;
}

int scannedNamespaceOf(const char* name, std::string_view uri, std::string_view& local) {
  if (current == nullptr || current->scan_ == nullptr) return -1;
  return current->scannedNamespace(name, uri, local);
}

bool prefixBoundTo(std::string_view prefix, std::string_view uri) {
  if (current != nullptr) return current->boundTo(prefix, uri);
  bool found = false;
  const std::string_view ns = resolvePrefix(prefix, found);
  return found && ns == uri;
}

std::string_view resolvePrefix(std::string_view prefix, bool& found) {
  if (current != nullptr) return current->resolve(prefix, found);
  found = prefix.empty() || prefix == "xml";
  return prefix == "xml" ? kXmlNs : std::string_view();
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
  if (scan_ != nullptr) {
    giveUp(why.c_str());
    return;
  }
  if (!reason_.empty() || parser_ == nullptr) return;
  reason_ = partName_ + ", line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
            ", column " + std::to_string(XML_GetCurrentColumnNumber(parser_) + 1) + ": " + why;
  XML_StopParser(parser_, XML_FALSE);
}

bool XmlParser::feed(const char* data, std::size_t size, bool last) {
  if (!reason_.empty()) return false;
  if (scan_ != nullptr) return scanFeed(data, size, last);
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
  std::string_view local;
  if (const int known = scannedNamespaceOf(name, uri, local); known >= 0)
    return known == 1 ? local : std::string_view();
  const char* colon = colonIn(name);
  if (colon == nullptr && attribute)
    return uri.empty() ? std::string_view(name) : std::string_view();
  const std::string_view prefix =
      colon == nullptr ? std::string_view()
                       : std::string_view(name, static_cast<std::size_t>(colon - name));
  if (!prefixBoundTo(prefix, uri)) return {};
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

namespace {

bool isQualified(const char* name, std::string_view uri, std::string_view local, bool attribute) {
  std::string_view known;
  if (const int bound = scannedNamespaceOf(name, uri, known); bound >= 0)
    return bound == 1 && known == local;
  const char* colon = colonIn(name);
  if (colon == nullptr) {
    if (!spells(name, local)) return false;
    if (attribute) return uri.empty();
    return prefixBoundTo({}, uri);
  }
  if (!spells(colon + 1, local)) return false;
  return prefixBoundTo(std::string_view(name, static_cast<std::size_t>(colon - name)), uri);
}

}  // namespace

bool isElement(const char* name, std::string_view uri, std::string_view local) {
  return !local.empty() && isQualified(name, uri, local, false);
}

bool isAttribute(const char* name, std::string_view uri, std::string_view local) {
  return !local.empty() && isQualified(name, uri, local, true);
}

const char* unprefixedName(const char* name) {
  const char* colon = colonIn(name);
  return colon == nullptr ? name : colon + 1;
}

const char* findAttribute(const char** attributes, std::string_view uri, std::string_view local) {
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
    if (isAttribute(attributes[i], uri, local)) return attributes[i + 1];
  return nullptr;
}
