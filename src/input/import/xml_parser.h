// A namespace-aware streaming XML parser over expat, set up for untrusted workbook parts: a
// document that declares entities is refused (no entity expansion, no external entities are
// ever loaded), and every failure comes back as one line naming the part, line and column.
// Namespaces are resolved here rather than by expat, whose expanded names cost most of the
// parse of a large sheet: names reach the handlers as written ("table:table-cell"), and
// localName and findAttribute resolve their prefixes in the scope of the element being
// started or ended.
//
// A parser made with XmlEngine::kQuickScan reads the documents spreadsheet programs write
// (the XML declaration, elements and attributes with ASCII names, text, the predefined entity
// and character references) with its own scanner, several times faster than expat, and gives
// the handlers the same events expat would. On anything else, and on every error (or a
// handler's stop), it gives up: gaveUp() is true, and the caller must throw away what the
// handlers built and parse the document again from its start with an expat parser, so that
// every reason stays expat's. What it accepts is well-formed, also in the namespaces' sense.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;
struct XmlScanState;

enum class XmlEngine { kExpat, kQuickScan };

// Element and attribute names arrive as written: "prefix:local" or "local".
struct XmlEvents {
  void* user = nullptr;
  void (*start)(void* user, const char* name, const char** attributes) = nullptr;
  void (*end)(void* user, const char* name) = nullptr;
  void (*text)(void* user, const char* text, int length) = nullptr;
};

class XmlParser {
 public:
  XmlParser(const XmlEvents& events, std::string partName,
            XmlEngine engine = XmlEngine::kExpat);
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;
  ~XmlParser();

  // Parses the next piece; last marks the end of the document. False once the document is
  // refused: reason() says why.
  bool feed(const char* data, std::size_t size, bool last);
  // Parses a whole document.
  bool parse(std::string_view document);

  // For an event handler: stops parsing with this reason (prefixed with the part's place).
  void stop(const std::string& why);
  const std::string& reason() const { return reason_; }
  const std::string& partName() const { return partName_; }
  // The quick scanner stopped (see above): parse again with expat.
  bool gaveUp() const { return scan_ != nullptr && !reason_.empty(); }

 private:
  static void onStart(void* self, const char* name, const char** attributes);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* text, int length);
  static void onEntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                  const char*, const char*, const char*);
  void beginElement(const char* name, const char** attributes);
  void endElement(const char* name);
  std::string_view resolve(std::string_view prefix, bool& found) const;
  std::string_view lookUp(std::string_view prefix, bool& found) const;
  struct Resolved;
  Resolved* slotFor(std::string_view prefix) const;
  [[gnu::noinline]] Resolved* fillSlot(Resolved* slot, std::string_view prefix) const;

  // The quick scanner (xml_scanner.cpp).
  bool scanFeed(const char* data, std::size_t size, bool last);
  std::size_t scanBuffer(const char* begin, std::size_t size, bool last);
  int scanStartTag(const char* p, const char* end, const char*& next);
  int scanEndTag(const char* p, const char* end, const char*& next);
  int scanText(const char* p, const char* end, bool last, const char*& next);
  int scanReference(const char* p, const char* end, const char*& next);
  int scanDeclaration(const char* p, const char* end, const char*& next);
  bool namespacesHold() const;
  int scannedNamespace(const char* name, std::string_view uri, std::string_view& local) const;
  bool sameNamespace(std::string_view ns, std::string_view uri) const;
  friend int scannedNamespaceOf(const char* name, std::string_view uri, std::string_view& local);
  void giveUp(const char* why);

  // A namespace declaration in force: prefix (empty for the default namespace) and uri, and
  // the depth of the element that made it.
  struct Binding {
    std::string prefix, uri;
    int depth;
  };
  friend std::string_view resolvePrefix(std::string_view prefix, bool& found);

  XmlEvents events_;
  XML_ParserStruct* parser_ = nullptr;
  std::vector<Binding> bindings_;
  int depth_ = 0;
  std::string partName_;
  std::string reason_;
  struct ScanStateDeleter {
    void operator()(XmlScanState* state) const;
  };
  std::unique_ptr<XmlScanState, ScanStateDeleter> scan_;

  // Prefixes resolved since the bindings last changed: a large sheet resolves the same few
  // prefixes millions of times.
  // Each also remembers which namespace names (the callers' constants) it was compared with.
  struct Resolved {
    char prefix[15];
    uint8_t size = 0xFF;  // 0xFF: empty slot
    bool found = false;
    uint32_t version = 0;
    std::string_view uri;
    const char* compared[4] = {};
    bool same[4] = {};
    uint8_t nextCompared = 0;
  };
  friend bool prefixBoundTo(std::string_view prefix, std::string_view uri);
  bool boundTo(std::string_view prefix, std::string_view uri) const;
  mutable Resolved resolved_[16];
  // Namespace names compared with the callers' constants, by address, for the bindings in
  // force (version).
  struct Compared {
    const char* ns = nullptr;
    const char* uri = nullptr;
    uint32_t version = 0;
    bool same = false;
  };
  mutable Compared compared_[8];
  mutable uint8_t nextCompared_ = 0;
  uint32_t bindingsVersion_ = 1;
};

// The local name of an element, when its namespace is one of uris (an empty uri stands for no
// namespace); empty otherwise. An element without a prefix is in the default namespace. The
// uris are the callers' constants: the parser remembers its answers by their address.
std::string_view localName(const char* name, std::string_view uri);
std::string_view localName(const char* name, std::string_view uri, std::string_view otherUri);

// The same for an attribute's name: an attribute without a prefix is in no namespace.
std::string_view attributeLocalName(const char* name, std::string_view uri);

// Whether the element's (attribute's) name is local in the namespace uri: the same as
// comparing localName's (attributeLocalName's) answer with local, but the namespace is only
// looked up when the local name matches.
bool isElement(const char* name, std::string_view uri, std::string_view local);
bool isAttribute(const char* name, std::string_view uri, std::string_view local);

// The name after its prefix (the whole name when it has none).
const char* unprefixedName(const char* name);

// Whether the C string text is word (without strlen: most names differ early).
inline bool spells(const char* text, std::string_view word) {
  for (const char c : word)
    if (*text++ != c) return false;
  return *text == '\0';
}

// The value of the attribute with that namespace and local name, or nullptr.
const char* findAttribute(const char** attributes, std::string_view uri, std::string_view local);
