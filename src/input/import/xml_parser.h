// A namespace-aware streaming XML parser over expat, set up for untrusted workbook parts: a
// document that declares entities is refused (no entity expansion, no external entities are
// ever loaded), and every failure comes back as one line naming the part, line and column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct XML_ParserStruct;

// Element and attribute names arrive as "namespace-uri local-name" (a space between them),
// or as the local name alone for names without a namespace.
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

  XmlEvents events_;
  XML_ParserStruct* parser_ = nullptr;
  std::string partName_;
  std::string reason_;
};

// The local name of an element or attribute, when its namespace is one of uris (an empty uri
// stands for no namespace); empty otherwise.
std::string_view localName(const char* name, std::string_view uri);
std::string_view localName(const char* name, std::string_view uri, std::string_view otherUri);

// The value of the attribute with that namespace and local name, or nullptr.
const char* findAttribute(const char** attributes, std::string_view uri, std::string_view local);
