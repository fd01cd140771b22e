// The quick scanner of XmlParser (XmlEngine::kQuickScan). It reads a restricted form of XML:
//
//   document   the XML declaration (version 1.0, encoding UTF-8, standalone) or none, blanks,
//              one root element, blanks
//   elements   start tags, end tags and empty-element tags with ASCII names, each of the form
//              name or prefix:name, attributes parted by blanks, values in '...' or "..."
//   content    text (well-formed UTF-8 of XML characters), the references &amp; &lt; &gt;
//              &quot; &apos; and &#...; / &#x...; to XML characters
//
// and gives the handlers what expat gives them: names as written, attributes in their order
// with their values normalised (tab and line feed become spaces, references are replaced),
// text outside markup within the root element (split anywhere between characters). The
// namespace rules are checked too: every prefix is declared, no attribute appears twice by
// name or by namespace and local name, the reserved prefixes and namespaces are not bound.
//
// Anything else gives up: comments, processing instructions, CDATA sections, a document type
// declaration, a byte order mark, a carriage return, names beyond ASCII, other encodings, and
// every error. The input arrives in pieces: a token cut by the end of a piece is carried over
// (only that token is copied) and scanned again with the next piece.
//
// The namespaces the checks resolve serve the handlers too: while a start tag's handler runs
// (and its end tag's, while no binding changed), localName, isElement and isAttribute take
// them for the tag's own names instead of looking the prefixes up again.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8_text.h"
#include "import/xml_parser.h"

namespace {

// Attributes of one element, at most.
constexpr std::size_t kMaxAttributes = 256;

}  // namespace

struct XmlScanState {
  enum Phase { kStart, kProlog, kContent, kEpilog };
  Phase phase = kStart;
  // The token cut by the end of the last piece.
  std::string pending;
  // The open elements' names, each followed by a NUL, and where each begins.
  std::string open;
  std::vector<std::size_t> openAt;
  // The namespace of each open element with a prefix, as resolved at its start, and the
  // version of the bindings then: while they have not changed, it answers for its end tag.
  struct OpenNamespace {
    std::string_view uri;
    uint32_t version = 0;
    bool known = false;
  };
  std::vector<OpenNamespace> openNamespaces;
  // The end tag being delivered, when its namespace is known so.
  const char* endName = nullptr;
  std::size_t endPrefixSize = 0;
  std::string_view endUri;
  // The start tag being delivered: the element's name, then each attribute's name and value,
  // each followed by a NUL; at holds where each begins.
  std::string scratch;
  // The element's name (0) and its attributes' names (from 1 on): where each and its value
  // begin in scratch, its size and the size of its prefix (0 for none), and its namespace.
  struct Name {
    std::size_t at, size, prefixSize, valueAt;
  };
  std::size_t count = 0;  // attributes
  Name names[kMaxAttributes + 1];
  std::string_view uris[kMaxAttributes + 1];
  const char* attributes[2 * kMaxAttributes + 1];
  // The start tag declares namespaces; while its handler runs, resolved says that names and
  // uris answer for its names (when it declares none, so that the uris stay where they are).
  bool declares = false;
  bool resolved = false;
};

XmlScanState* makeScanState() { return new XmlScanState; }

void XmlParser::ScanStateDeleter::operator()(XmlScanState* state) const { delete state; }

namespace {

// What each scanning step found: its token whole, a token cut by the end of the input, or
// something the scanner does not read.
constexpr int kDone = 0;
constexpr int kMore = 1;
constexpr int kFail = 2;

// A token longer than this is left to expat.
constexpr std::size_t kMaxCarried = std::size_t{16} << 20;
// A carried token is completed from the next piece this many bytes at a time (or as many as
// it holds already), so that the piece itself is not copied.
constexpr std::size_t kCarryStep = 4096;
// Text handed to the handler at once, at most.
constexpr std::size_t kMaxTextRun = std::size_t{1} << 30;

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

enum ByteClass : unsigned char {
  kTextPlain = 1,   // text that needs no look: not '<', '&', ']', a control or beyond ASCII
  kValuePlain = 2,  // the same for an attribute value (']' allowed, tab and line feed not)
  kNameStart = 4,   // ASCII letters and '_'
  kNameChar = 8,    // those, digits, '-' and '.'
  kInDoubleQuotes = 16,  // kValuePlain but '"'
  kInSingleQuotes = 32,  // kValuePlain but '\''
};

constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 0x20; c < 0x80; ++c) {
    if (c != '<' && c != '&') classes[c] |= kValuePlain;
    if (c != '<' && c != '&' && c != '"') classes[c] |= kInDoubleQuotes;
    if (c != '<' && c != '&' && c != '\'') classes[c] |= kInSingleQuotes;
    if (c != '<' && c != '&' && c != ']') classes[c] |= kTextPlain;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (letter) classes[c] |= kNameStart | kNameChar;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') classes[c] |= kNameChar;
  }
  classes['\t'] |= kTextPlain;
  classes['\n'] |= kTextPlain;
  return classes;
}();

bool is(char c, ByteClass kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The runs of bytes that need no look: the number of bytes from p before the first that
// needs one (or end). Names, values and text in spreadsheets are short: a plain loop is as
// fast here as sixteen bytes at a time.
std::size_t valueRun(const char* p, const char* end, char quote) {
  const ByteClass plain = quote == '"' ? kInDoubleQuotes : kInSingleQuotes;
  const char* q = p;
  while (end - q >= 4 && is(q[0], plain) && is(q[1], plain) && is(q[2], plain) && is(q[3], plain))
    q += 4;
  while (q < end && is(*q, plain)) ++q;
  return static_cast<std::size_t>(q - p);
}

std::size_t textRun(const char* p, const char* end) {
  const char* q = p;
  while (end - q >= 4 && is(q[0], kTextPlain) && is(q[1], kTextPlain) && is(q[2], kTextPlain) &&
         is(q[3], kTextPlain))
    q += 4;
  while (q < end && is(*q, kTextPlain)) ++q;
  return static_cast<std::size_t>(q - p);
}

std::size_t nameRun(const char* p, const char* end) {
  const char* q = p;
  while (end - q >= 4 && is(q[0], kNameChar) && is(q[1], kNameChar) && is(q[2], kNameChar) &&
         is(q[3], kNameChar))
    q += 4;
  while (q < end && is(*q, kNameChar)) ++q;
  return static_cast<std::size_t>(q - p);
}

bool isXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p (whose first byte is beyond ASCII) when it encodes
// an XML character; 0 when it does not; -1 when it is cut by end but sound so far.
int utf8Char(const char* at, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const auto available = static_cast<std::size_t>(end - at);
  const unsigned c = p[0];
  std::size_t n = 0;
  unsigned low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < n && i < available; ++i) {
    const unsigned b = p[i];
    if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return 0;
  }
  if (available < n) return -1;
  if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
  return static_cast<int>(n);
}

// The reference at p ('&') up to end: its character in out (n bytes) and next after its ';'.
int decodeReference(const char* p, const char* end, char* out, int& n, const char*& next) {
  constexpr std::size_t kLongest = 40;
  const auto available = static_cast<std::size_t>(end - p - 1);
  const auto* semicolon =
      static_cast<const char*>(std::memchr(p + 1, ';', std::min(available, kLongest)));
  if (semicolon == nullptr) return available < kLongest ? kMore : kFail;
  const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
  next = semicolon + 1;
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    if (i == name.size()) return kFail;
    uint32_t value = 0;
    for (; i < name.size(); ++i) {
      const char d = name[i];
      uint32_t digit = 0;
      if (d >= '0' && d <= '9') digit = static_cast<uint32_t>(d - '0');
      else if (hex && d >= 'a' && d <= 'f') digit = static_cast<uint32_t>(d - 'a' + 10);
      else if (hex && d >= 'A' && d <= 'F') digit = static_cast<uint32_t>(d - 'A' + 10);
      else return kFail;
      value = value * (hex ? 16 : 10) + digit;
      if (value > 0x10FFFF) return kFail;
    }
    if (!isXmlChar(value)) return kFail;
    n = static_cast<int>(encodeUtf8(value, out));
    return kDone;
  }
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kEntities) {
    if (name == entity) {
      out[0] = c;
      n = 1;
      return kDone;
    }
  }
  return kFail;
}

// The name at p (a name start character): next after it. Names are ASCII, of the form name
// or prefix:name.
int scanName(const char* p, const char* end, const char*& next, std::size_t& prefixSize) {
  const char* q = p + 1;
  bool colon = false;
  prefixSize = 0;
  while (q < end) {
    q += nameRun(q, end);
    if (q == end) break;
    if (*q == ':') {
      if (colon) return kFail;
      if (q + 1 == end) return kMore;
      if (!is(q[1], kNameStart)) return kFail;
      colon = true;
      prefixSize = static_cast<std::size_t>(q - p);
      q += 2;
    } else {
      break;
    }
  }
  if (q == end) return kMore;
  if (static_cast<unsigned char>(*q) >= 0x80) return kFail;  // a name beyond ASCII
  next = q;
  return kDone;
}

// The value from q (after its opening quote) to its closing quote, normalised, appended to
// out with a NUL; q then follows the quote.
int scanValue(const char*& q, const char* end, char quote, std::string& out) {
  for (;;) {
    const char* run = q;
    q += valueRun(q, end, quote);
    out.append(run, static_cast<std::size_t>(q - run));
    if (q == end) return kMore;
    const auto c = static_cast<unsigned char>(*q);
    if (c == static_cast<unsigned char>(quote)) {
      ++q;
      out.push_back('\0');
      return kDone;
    }
    if (c == '\t' || c == '\n') {
      out.push_back(' ');
      ++q;
    } else if (c == '&') {
      char character[4];
      int n = 0;
      const char* next = nullptr;
      // A reference cannot hold a quote: one that runs past the value is refused.
      if (const int step = decodeReference(q, end, character, n, next); step != kDone) return step;
      out.append(character, static_cast<std::size_t>(n));
      q = next;
    } else if (c >= 0x80) {
      const int n = utf8Char(q, end);
      if (n < 0) return kMore;
      if (n == 0) return kFail;
      out.append(q, static_cast<std::size_t>(n));
      q += n;
    } else {
      return kFail;  // '<', a carriage return or another control character
    }
  }
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void XmlParser::giveUp(const char* why) {
  if (reason_.empty()) reason_ = partName_ + ": the quick scan stopped: " + why;
}

bool XmlParser::scanFeed(const char* data, std::size_t size, bool last) {
  XmlScanState& s = *scan_;
  while (reason_.empty()) {
    if (s.pending.empty()) {
      const std::size_t used = scanBuffer(data, size, last);
      if (!reason_.empty()) break;
      if (used < size) {
        if (size - used > kMaxCarried) giveUp("a token is too long");
        else s.pending.assign(data + used, size - used);
      } else if (last && s.phase != XmlScanState::kEpilog) {
        giveUp("the document ends before its root element does");
      }
      break;
    }
    // Complete the carried token from this piece, then go on in the piece itself.
    const std::size_t carried = s.pending.size();
    const std::size_t take = std::min(size, std::max(carried, kCarryStep));
    s.pending.append(data, take);
    data += take;
    size -= take;
    const std::size_t used = scanBuffer(s.pending.data(), s.pending.size(), last && size == 0);
    if (!reason_.empty()) break;
    if (used >= carried) {
      const std::size_t back = s.pending.size() - used;
      data -= back;
      size += back;
      s.pending.clear();
      if (size == 0 && !last) break;
      continue;
    }
    s.pending.erase(0, used);
    if (s.pending.size() > kMaxCarried) giveUp("a token is too long");
    if (size == 0) break;
  }
  return reason_.empty();
}

std::size_t XmlParser::scanBuffer(const char* begin, std::size_t size, bool last) {
  XmlScanState& s = *scan_;
  const char* p = begin;
  const char* end = begin + size;
  while (p < end && reason_.empty()) {
    const char* next = p;
    int step = kFail;
    switch (s.phase) {
      case XmlScanState::kStart:
        step = scanDeclaration(p, end, next);
        break;
      case XmlScanState::kProlog:
      case XmlScanState::kEpilog:
        while (p < end && isBlank(*p)) ++p;
        next = p;
        if (p == end) step = kDone;
        else if (*p != '<' || s.phase == XmlScanState::kEpilog) step = kFail;
        else if (p + 1 == end) step = kMore;
        else if (is(p[1], kNameStart)) step = scanStartTag(p, end, next);
        break;
      case XmlScanState::kContent:
        if (*p == '<') {
          if (p + 1 == end) step = kMore;
          else if (p[1] == '/') step = scanEndTag(p, end, next);
          else if (is(p[1], kNameStart)) step = scanStartTag(p, end, next);
        } else if (*p == '&') {
          step = scanReference(p, end, next);
        } else {
          step = scanText(p, end, last, next);
        }
        break;
    }
    if (step == kFail) {
      giveUp("the document leaves the forms the scanner reads");
      return static_cast<std::size_t>(p - begin);
    }
    if (step == kMore) {
      if (last) giveUp("the document ends inside a token");
      return static_cast<std::size_t>(next - begin);
    }
    p = next;
  }
  return static_cast<std::size_t>(p - begin);
}

int XmlParser::scanDeclaration(const char* p, const char* end, const char*& next) {
  XmlScanState& s = *scan_;
  constexpr std::string_view kOpen = "<?xml";
  const auto available = static_cast<std::size_t>(end - p);
  if (available <= kOpen.size()) {
    if (std::memcmp(p, kOpen.data(), available) == 0) return kMore;
    s.phase = XmlScanState::kProlog;
    return kDone;
  }
  if (std::memcmp(p, kOpen.data(), kOpen.size()) != 0 || !isBlank(p[kOpen.size()])) {
    s.phase = XmlScanState::kProlog;  // no declaration (a processing instruction gives up later)
    return kDone;
  }
  constexpr std::size_t kLongest = 512;
  const std::string_view window(p, std::min(available, kLongest));
  const std::size_t closeAt = window.find("?>");
  if (closeAt == std::string_view::npos) return available < kLongest ? kMore : kFail;
  const char* q = p + kOpen.size();
  const char* close = p + closeAt;
  const auto blanks = [&] {
    const char* from = q;
    while (q < close && isBlank(*q)) ++q;
    return q > from;
  };
  const auto word = [&](std::string_view w) {
    if (static_cast<std::size_t>(close - q) < w.size() || std::memcmp(q, w.data(), w.size()) != 0)
      return false;
    q += w.size();
    return true;
  };
  const auto value = [&](std::string_view& v) {
    blanks();
    if (q == close || *q != '=') return false;
    ++q;
    blanks();
    if (q == close || (*q != '"' && *q != '\'')) return false;
    const char quote = *q++;
    const char* from = q;
    while (q < close && *q != quote) ++q;
    if (q == close) return false;
    v = std::string_view(from, static_cast<std::size_t>(q - from));
    ++q;
    return true;
  };
  std::string_view v;
  if (!blanks() || !word("version") || !value(v) || v != "1.0") return kFail;
  bool blank = blanks();
  if (blank && word("encoding")) {
    if (!value(v) || !equalIgnoringCase(v, "UTF-8")) return kFail;
    blank = blanks();
  }
  if (blank && word("standalone")) {
    if (!value(v) || (v != "yes" && v != "no")) return kFail;
    blanks();
  }
  if (q != close) return kFail;
  next = close + 2;
  s.phase = XmlScanState::kProlog;
  return kDone;
}

int XmlParser::scanStartTag(const char* p, const char* end, const char*& next) {
  XmlScanState& s = *scan_;
  const char* q = p + 1;
  const char* nameEnd = nullptr;
  std::size_t prefixSize = 0;
  if (const int step = scanName(q, end, nameEnd, prefixSize); step != kDone) return step;
  const auto nameSize = static_cast<std::size_t>(nameEnd - q);
  s.scratch.assign(q, nameSize);
  s.scratch.push_back('\0');
  s.count = 0;
  s.names[0] = {0, nameSize, prefixSize, 0};
  q = nameEnd;
  bool empty = false;
  for (;;) {
    const char* blank = q;
    while (q < end && isBlank(*q)) ++q;
    if (q == end) return kMore;
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 == end) return kMore;
      if (q[1] != '>') return kFail;
      q += 2;
      empty = true;
      break;
    }
    if (q == blank || !is(*q, kNameStart)) return kFail;  // attributes are parted by blanks
    if (const int step = scanName(q, end, nameEnd, prefixSize); step != kDone) return step;
    if (s.count == kMaxAttributes) return kFail;
    XmlScanState::Name& attribute = s.names[++s.count];
    attribute = {s.scratch.size(), static_cast<std::size_t>(nameEnd - q), prefixSize, 0};
    s.scratch.append(q, static_cast<std::size_t>(nameEnd - q));
    s.scratch.push_back('\0');
    q = nameEnd;
    while (q < end && isBlank(*q)) ++q;
    if (q == end) return kMore;
    if (*q++ != '=') return kFail;
    while (q < end && isBlank(*q)) ++q;
    if (q == end) return kMore;
    const char quote = *q++;
    if (quote != '"' && quote != '\'') return kFail;
    attribute.valueAt = s.scratch.size();
    if (const int step = scanValue(q, end, quote, s.scratch); step != kDone) return step;
  }
  for (std::size_t k = 1; k <= s.count; ++k) {
    s.attributes[2 * k - 2] = s.scratch.data() + s.names[k].at;
    s.attributes[2 * k - 1] = s.scratch.data() + s.names[k].valueAt;
  }
  s.attributes[2 * s.count] = nullptr;
  const char* name = s.scratch.data();
  if (!namespacesHold()) return kFail;
  next = q;
  s.resolved = !s.declares;
  if (empty) {
    beginElement(name, s.attributes);
    s.resolved = false;
    if (reason_.empty()) endElement(name);
    s.phase = s.openAt.empty() ? XmlScanState::kEpilog : XmlScanState::kContent;
    return kDone;
  }
  s.openAt.push_back(s.open.size());
  s.open.append(name, nameSize + 1);
  s.phase = XmlScanState::kContent;
  beginElement(name, s.attributes);
  // Known at the end tag only when the start declared nothing and the name has a prefix.
  s.openNamespaces.push_back({s.uris[0], bindingsVersion_, s.resolved && prefixSize > 0});
  s.resolved = false;
  return kDone;
}

// For a handler of the start tag being delivered: whether name (the element's or one of its
// attributes', as delivered, with a prefix) is in the namespace uri, and its local name; -1
// when the scanner has no answer (the caller looks the prefix up then).
int XmlParser::scannedNamespace(const char* name, std::string_view uri,
                                std::string_view& local) const {
  const XmlScanState& s = *scan_;
  if (name == s.endName) {
    local = std::string_view(name + s.endPrefixSize + 1);
    return sameNamespace(s.endUri, uri) ? 1 : 0;
  }
  if (!s.resolved) return -1;
  const char* text = s.scratch.data();
  for (std::size_t k = 0; k <= s.count; ++k) {
    const XmlScanState::Name& known = s.names[k];
    if (text + known.at != name) continue;
    if (known.prefixSize == 0) return -1;
    local = std::string_view(name + known.prefixSize + 1, known.size - known.prefixSize - 1);
    return sameNamespace(s.uris[k], uri) ? 1 : 0;
  }
  return -1;
}

int XmlParser::scanEndTag(const char* p, const char* end, const char*& next) {
  XmlScanState& s = *scan_;
  const char* q = p + 2;
  if (q == end) return kMore;
  if (!is(*q, kNameStart)) return kFail;
  const char* nameEnd = nullptr;
  std::size_t prefixSize = 0;
  if (const int step = scanName(q, end, nameEnd, prefixSize); step != kDone) return step;
  const std::string_view name(q, static_cast<std::size_t>(nameEnd - q));
  q = nameEnd;
  while (q < end && isBlank(*q)) ++q;
  if (q == end) return kMore;
  if (*q != '>' || s.openAt.empty()) return kFail;
  const std::size_t top = s.openAt.back();
  if (std::string_view(s.open.data() + top, s.open.size() - top - 1) != name) return kFail;
  next = q + 1;
  const XmlScanState::OpenNamespace known = s.openNamespaces.back();
  if (known.known && known.version == bindingsVersion_) {
    s.endName = s.open.data() + top;
    s.endPrefixSize = prefixSize;
    s.endUri = known.uri;
  }
  endElement(s.open.data() + top);
  s.endName = nullptr;
  s.open.resize(top);
  s.openAt.pop_back();
  s.openNamespaces.pop_back();
  if (s.openAt.empty()) s.phase = XmlScanState::kEpilog;
  return kDone;
}

int XmlParser::scanText(const char* p, const char* end, bool last, const char*& next) {
  const char* q = p;
  int step = kDone;
  while (q < end) {
    q += textRun(q, end);
    if (q == end) break;
    const auto c = static_cast<unsigned char>(*q);
    if (c == '<' || c == '&') break;
    if (c == ']') {
      // "]]>" may not appear in text.
      if (q + 1 < end && q[1] != ']') {
        ++q;
        continue;
      }
      if (q + 2 < end) {
        if (q[2] == '>') return kFail;
        ++q;
        continue;
      }
      if (last) {
        ++q;
        continue;
      }
      step = kMore;
      break;
    }
    if (c >= 0x80) {
      const int n = utf8Char(q, end);
      if (n > 0) {
        q += n;
        continue;
      }
      if (n < 0 && !last) {
        step = kMore;
        break;
      }
    }
    return kFail;  // a control character, a carriage return, or no character
  }
  const auto length = static_cast<std::size_t>(q - p);
  if (length > kMaxTextRun) return kFail;
  if (length > 0 && events_.text != nullptr)
    events_.text(events_.user, p, static_cast<int>(length));
  next = q;
  return step;
}

int XmlParser::scanReference(const char* p, const char* end, const char*& next) {
  char character[4];
  int n = 0;
  const int step = decodeReference(p, end, character, n, next);
  if (step == kDone && events_.text != nullptr) events_.text(events_.user, character, n);
  return step;
}

// The namespace rules for the start tag in scratch: prefixes declared (on the element itself
// or around it), the reserved prefixes and namespaces not bound, no attribute twice by name or
// by namespace and local name.
bool XmlParser::namespacesHold() const {
  XmlScanState& s = *scan_;
  const char* text = s.scratch.data();
  const std::size_t count = s.count;
  const auto nameOf = [&](std::size_t k) {
    return std::string_view(text + s.names[k].at, s.names[k].size);
  };
  const auto prefixOf = [&](std::size_t k) {
    return std::string_view(text + s.names[k].at, s.names[k].prefixSize);
  };
  const auto valueOf = [&](std::size_t k) { return std::string_view(s.attributes[2 * k - 1]); };
  const auto declares = [&](std::size_t k) { return prefixOf(k) == "xmlns"; };
  bool anyDeclaration = false;
  s.declares = false;
  for (std::size_t k = 1; k <= count; ++k) {
    const bool declaresDefault = nameOf(k) == "xmlns";
    if (!declaresDefault && !declares(k)) continue;
    const std::string_view uri = valueOf(k);
    const bool special = uri == kXmlNamespace || uri == kXmlnsNamespace;
    if (declaresDefault) {
      if (special) return false;
      anyDeclaration = true;
    } else {
      const std::string_view prefix = nameOf(k).substr(6);
      if (prefix == "xml" || prefix == "xmlns" || uri.empty() || special) return false;
      anyDeclaration = true;
    }
  }
  // The namespace a prefix stands for on this element; false when it is not declared.
  const auto lookUp = [&](std::string_view prefix, std::string_view& uri) {
    if (anyDeclaration) {
      for (std::size_t k = 1; k <= count; ++k) {
        if (declares(k) && nameOf(k).substr(6) == prefix) {
          uri = valueOf(k);
          return true;
        }
      }
    }
    bool found = false;
    uri = resolve(prefix, found);
    return found;
  };
  s.declares = anyDeclaration;
  if (prefixOf(0) == "xmlns") return false;
  std::string_view last;  // the prefix looked up before, whose namespace is in s.uris[lastAt]
  std::size_t lastAt = 0;
  for (std::size_t k = 0; k <= count; ++k) {
    const std::string_view prefix = prefixOf(k);
    if (prefix.empty() || (k > 0 && prefix == "xmlns")) continue;
    if (!last.empty() && prefix == last) {
      s.uris[k] = s.uris[lastAt];
      continue;
    }
    if (!lookUp(prefix, s.uris[k])) return false;
    last = prefix;
    lastAt = k;
  }
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string_view a = nameOf(i);
    const std::size_t localA = s.names[i].prefixSize;
    for (std::size_t j = i + 1; j <= count; ++j) {
      const std::string_view b = nameOf(j);
      if (a == b) return false;
      const std::size_t localB = s.names[j].prefixSize;
      if (localA == 0 || localB == 0 || declares(i) || declares(j)) continue;
      if (a.substr(localA) == b.substr(localB) && s.uris[i] == s.uris[j]) return false;
    }
  }
  return true;
}
