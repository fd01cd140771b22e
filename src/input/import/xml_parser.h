// A namespace-aware streaming XML parser over expat, set up for untrusted workbook parts: a
// document that declares entities is refused (no entity expansion, no external entities are
// ever loaded), and every failure comes back as one line naming the part, line and column.
// Namespaces are resolved here rather than by expat, whose expanded names cost most of the
// parse of a large sheet: names reach the handlers as written ("table:table-cell"), and
// localName and findAttribute resolve their prefixes in the scope of the element being
// started or ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

// Element and attribute names arrive as written: "prefix:local" or "local".
struct XmlEvents {
  void* user = nullptr;
  void (*start)(void* user, const char* name, const char** attributes) = nullptr;
  void (*end)(void* user, const char* name) = nullptr;
  void (*text)(void* user, const char* text, int length) = nullptr;
};

class XmlParser {
 public:
  XmlParser(const XmlEvents& events, std::string partName);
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

 private:
  static void onStart(void* self, const char* name, const char** attributes);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* text, int length);
  static void onEntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                  const char*, const char*, const char*);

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
};

// The local name of an element, when its namespace is one of uris (an empty uri stands for no
// namespace); empty otherwise. An element without a prefix is in the default namespace.
std::string_view localName(const char* name, std::string_view uri);
std::string_view localName(const char* name, std::string_view uri, std::string_view otherUri);

// The same for an attribute's name: an attribute without a prefix is in no namespace.
std::string_view attributeLocalName(const char* name, std::string_view uri);

// The value of the attribute with that namespace and local name, or nullptr.
const char* findAttribute(const char** attributes, std::string_view uri, std::string_view local);
