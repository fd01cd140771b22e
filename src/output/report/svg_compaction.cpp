#include "report/svg_compaction.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A node of the drawing: a group with its attributes and children, or a leaf kept as its
// markup (a polyline keeps its points to be joined with its neighbours into one path).
struct Node {
  bool group = false;
  std::string name;                    // of a leaf: its element name
  Attributes attributes;               // coordinates rounded
  std::vector<std::unique_ptr<Node>> children;
  bool selfClosing = true;             // of a leaf
  std::string content;                 // of a leaf that is not self-closing, with its end tag
  // Of a leaf that is a plain unfilled polyline: its points as path data, the polylines
  // that follow it in its group joined on as further subpaths.
  std::string polylinePoints;
  bool emptyPolyline = false;          // a plain polyline whose points make no path data
};

// The properties that children inherit, so that a group's value equal to its parent's can go.
bool inherited(const std::string& name) {
  static const char* const kNames[] = {"fill",         "stroke",          "stroke-width",
                                       "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
                                       "fill-rule",    "font-family",     "font-size",
                                       "font-weight",  "font-style"};
  for (const char* known : kNames)
    if (name == known) return true;
  return false;
}

}  // namespace

size_t svgTagEnd(std::string_view text, size_t from) {
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

namespace {

// The attributes of a start tag's inside (after its name): name="value" pairs. False for
// anything else (a value in single quotes, a name without a value).
bool parseAttributes(std::string_view inside, Attributes& out) {
  size_t i = 0;
  while (true) {
    while (i < inside.size() && (inside[i] == ' ' || inside[i] == '\n' || inside[i] == '\t' ||
                                 inside[i] == '\r'))
      ++i;
    if (i >= inside.size() || inside[i] == '/') return true;
    const size_t equals = inside.find('=', i);
    if (equals == std::string_view::npos || equals + 1 >= inside.size() ||
        inside[equals + 1] != '"')
      return false;
    const size_t close = inside.find('"', equals + 2);
    if (close == std::string_view::npos) return false;
    out.emplace_back(std::string(inside.substr(i, equals - i)),
                     std::string(inside.substr(equals + 2, close - equals - 2)));
    i = close + 1;
  }
}

// Whether a start tag's inside is exactly fill="none" points="...", as the attributes of
// parseAttributes: 1 with the points, 0 for other attributes, -1 for what it does not read.
int plainPolylinePoints(std::string_view inside, std::string_view& points) {
  size_t i = 0;
  int count = 0;
  bool plain = true;
  while (true) {
    while (i < inside.size() && (inside[i] == ' ' || inside[i] == '\n' || inside[i] == '\t' ||
                                 inside[i] == '\r'))
      ++i;
    if (i >= inside.size() || inside[i] == '/') return plain && count == 2 ? 1 : 0;
    const size_t equals = inside.find('=', i);
    if (equals == std::string_view::npos || equals + 1 >= inside.size() ||
        inside[equals + 1] != '"')
      return -1;
    const size_t close = inside.find('"', equals + 2);
    if (close == std::string_view::npos) return -1;
    const std::string_view name = inside.substr(i, equals - i);
    const std::string_view value = inside.substr(equals + 2, close - equals - 2);
    if (count == 0)
      plain = plain && name == "fill" && value == "none";
    else if (count == 1)
      plain = plain && name == "points";
    if (count == 1) points = value;
    ++count;
    i = close + 1;
  }
}

// A number written with at most `decimals` decimals: "-6.03906" -> "-6.04" at two. The
// conversions of strtod and printf's %.*f, by which this is defined (and which a text they do
// not read whole, or a value beyond what a buffer holds, still takes).
std::string roundedNumberByPrintf(std::string_view text, int decimals) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || copy.find_first_of("eE") != std::string::npos)
    return copy;
  char out[48];
  std::snprintf(out, sizeof out, "%.*f", decimals, value);
  std::string rounded = out;
  while (rounded.back() == '0') rounded.pop_back();
  if (rounded.back() == '.') rounded.pop_back();
  if (rounded == "-0") rounded = "0";
  return rounded;
}

// Appends the number rounded as roundedNumberByPrintf rounds it. from_chars reads a decimal
// as strtod does (both round correctly to the nearest double) and to_chars with a precision
// writes what printf writes for it, without their locale and formatting machinery.
void appendRoundedNumber(std::string& out, std::string_view text, int decimals) {
  double value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  char digits[47];  // printf's buffer above holds 47 characters and its end
  const auto [stop, tooLong] =
      error == std::errc() && end == last
          ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals)
          : std::to_chars_result{digits, std::errc::invalid_argument};
  if (tooLong != std::errc()) {
    out += roundedNumberByPrintf(text, decimals);
    return;
  }
  std::string_view rounded(digits, static_cast<size_t>(stop - digits));
  while (!rounded.empty() && rounded.back() == '0') rounded.remove_suffix(1);
  if (!rounded.empty() && rounded.back() == '.') rounded.remove_suffix(1);
  if (rounded == "-0") rounded = "0";
  out += rounded;
}

// Every number of a coordinate list ("153,653 972,653 " or "M1.5,2 L3,4") rounded, appended.
void appendRoundedNumbers(std::string& out, std::string_view text, int decimals = 2) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      size_t j = i + 1;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.')) ++j;
      appendRoundedNumber(out, text.substr(i, j - i), decimals);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
}

std::string roundedNumbers(std::string_view text, int decimals = 2) {
  std::string out;
  out.reserve(text.size());
  appendRoundedNumbers(out, text, decimals);
  return out;
}

// "153,653 972,653 " as path data: "M153,653L972,653".
std::string pathOfPoints(std::string_view points) {
  std::string d;
  size_t i = 0;
  bool first = true;
  while (i < points.size()) {
    while (i < points.size() && points[i] == ' ') ++i;
    if (i >= points.size()) break;
    size_t j = points.find(' ', i);
    if (j == std::string_view::npos) j = points.size();
    d += first ? 'M' : 'L';
    appendRoundedNumbers(d, points.substr(i, j - i));
    first = false;
    i = j;
  }
  return d;
}

bool isCoordinate(const std::string& name) {
  return name == "x" || name == "y" || name == "width" || name == "height" || name == "d" ||
         name == "points" || name == "x1" || name == "y1" || name == "x2" || name == "y2" ||
         name == "cx" || name == "cy" || name == "r" || name == "rx" || name == "ry";
}


// Reads the drawing into the children of root. False for markup it does not know.
bool parseDrawing(std::string_view text, Node& root) {
  std::vector<Node*> open{&root};
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      const size_t next = text.find('<', i);
      const std::string_view between = text.substr(i, next - i);
      if (between.find_first_not_of(" \t\r\n") != std::string_view::npos) return false;
      i = next == std::string_view::npos ? text.size() : next;
      continue;
    }
    const size_t end = svgTagEnd(text, i);
    if (end == std::string_view::npos) return false;
    const std::string_view tag = text.substr(i, end + 1 - i);
    if (tag == "</g>") {
      if (open.size() < 2) return false;
      open.pop_back();
      i = end + 1;
      continue;
    }
    size_t nameEnd = 1;
    while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '\n' &&
           tag[nameEnd] != '>' && tag[nameEnd] != '/')
      ++nameEnd;
    const std::string name(tag.substr(1, nameEnd - 1));
    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    const std::string_view inside =
        tag.substr(nameEnd, tag.size() - nameEnd - (selfClosing ? 2 : 1));
    auto node = std::make_unique<Node>();
    if (name == "g" && !selfClosing) {
      node->group = true;
      if (!parseAttributes(inside, node->attributes)) return false;
      // A ten-thousandth of a text's scale is far below a pixel.
      for (auto& [key, value] : node->attributes)
        if (key == "transform") value = roundedNumbers(value, 4);
      Node* raw = node.get();
      open.back()->children.push_back(std::move(node));
      open.push_back(raw);
      i = end + 1;
      continue;
    }
    if (name.empty() || name[0] == '/' || name[0] == '!' || name[0] == '?') return false;
    if (name == "polyline" && selfClosing) {
      // A plain polyline becomes path data at once, joined onto the one before it in its
      // group; one whose points make none joins as nothing (or stands as it is after anything
      // else).
      std::string_view points;
      const int plain = plainPolylinePoints(inside, points);
      if (plain < 0) return false;
      if (plain == 1 && !points.empty()) {
        Node& parent = *open.back();
        Node* previous = parent.children.empty() ? nullptr : parent.children.back().get();
        const bool joinable = previous && !previous->group && !previous->polylinePoints.empty();
        std::string d = pathOfPoints(points);
        if (joinable) {
          previous->polylinePoints += d;
          i = end + 1;
          continue;
        }
        if (!d.empty()) {
          node->name = name;
          node->polylinePoints = std::move(d);
          parent.children.push_back(std::move(node));
          i = end + 1;
          continue;
        }
        node->emptyPolyline = true;
      }
    }
    node->name = name;
    node->selfClosing = selfClosing;
    if (!parseAttributes(inside, node->attributes)) return false;
    for (auto& [key, value] : node->attributes)
      if (isCoordinate(key)) value = roundedNumbers(value);
    size_t after = end + 1;
    if (!selfClosing) {
      // The element's content as it is, to its end tag (text, or a definitions block).
      const std::string close = "</" + name + ">";
      const size_t closeAt = text.find(close, after);
      if (closeAt == std::string_view::npos) return false;
      node->content = std::string(text.substr(after, closeAt - after)) + close;
      after = closeAt + close.size();
    }
    // White space that XML would fold is only in a text with runs of blanks or blanks at its
    // ends: any other text needs no xml:space to keep its look.
    if (name == "text" && !selfClosing) {
      const std::string_view shown =
          std::string_view(node->content).substr(0, node->content.size() - 7);  // "</text>"
      const bool plain = !shown.empty() && shown.front() != ' ' && shown.back() != ' ' &&
                         shown.find("  ") == std::string_view::npos &&
                         shown.find_first_of("\t\r\n") == std::string_view::npos;
      if (plain)
        node->attributes.erase(
            std::remove_if(node->attributes.begin(), node->attributes.end(),
                           [](const auto& a) { return a.first == "xml:space"; }),
            node->attributes.end());
    }
    open.back()->children.push_back(std::move(node));
    i = after;
  }
  return open.size() == 1;
}

// Drops every inherited attribute of a group equal to the value it inherits anyway.
void dropInheritedValues(Node& node, const Attributes& inheritedValues) {
  Attributes values = inheritedValues;
  Attributes kept;
  for (const auto& attribute : node.attributes) {
    bool same = false;
    for (auto& known : values) {
      if (known.first != attribute.first) continue;
      same = known.second == attribute.second;
      if (!same) known.second = attribute.second;
      break;
    }
    if (same && inherited(attribute.first)) continue;
    if (inherited(attribute.first) &&
        std::none_of(values.begin(), values.end(),
                     [&attribute](const auto& v) { return v.first == attribute.first; }))
      values.push_back(attribute);
    kept.push_back(attribute);
  }
  node.attributes = std::move(kept);
  for (auto& child : node.children) {
    if (child->group) {
      dropInheritedValues(*child, values);
    } else if (child->polylinePoints.empty() && !child->emptyPolyline) {
      // A leaf's value equal to its group's goes too (a text repeats the group's font).
      Attributes leafKept;
      for (const auto& attribute : child->attributes) {
        const bool same =
            inherited(attribute.first) &&
            std::any_of(values.begin(), values.end(),
                        [&attribute](const auto& v) { return v == attribute; });
        if (!same) leafKept.push_back(attribute);
      }
      child->attributes = std::move(leafKept);
    }
  }
}

// The inherited values that every child of a group sets, each to the value most of them have,
// given to the group itself (where it has none of its own), so that dropInheritedValues can
// take them from the children that share it.
void hoistSharedValues(Node& node) {
  if (node.children.empty()) return;
  for (const auto& child : node.children)
    if (!child->group) return;
  for (const auto& attribute : node.children.front()->attributes) {
    const std::string& name = attribute.first;
    if (!inherited(name)) continue;
    if (std::any_of(node.attributes.begin(), node.attributes.end(),
                    [&name](const auto& a) { return a.first == name; }))
      continue;
    std::vector<std::pair<std::string, int>> counts;
    bool everyChild = true;
    for (const auto& child : node.children) {
      const auto found = std::find_if(child->attributes.begin(), child->attributes.end(),
                                      [&name](const auto& a) { return a.first == name; });
      if (found == child->attributes.end()) {
        everyChild = false;
        break;
      }
      auto counted = std::find_if(counts.begin(), counts.end(),
                                  [&found](const auto& c) { return c.first == found->second; });
      if (counted == counts.end())
        counts.emplace_back(found->second, 1);
      else
        ++counted->second;
    }
    if (!everyChild) continue;
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    node.attributes.emplace_back(name, most->first);
  }
}

// Sibling groups with the same attributes, one after the other, become one group; within a
// group, unfilled polylines one after the other become one path of as many subpaths.
void mergeSiblings(Node& node) {
  std::vector<std::unique_ptr<Node>> merged;
  for (auto& child : node.children) {
    if (child->group && !merged.empty() && merged.back()->group &&
        merged.back()->attributes == child->attributes) {
      for (auto& grandchild : child->children)
        merged.back()->children.push_back(std::move(grandchild));
      continue;
    }
    merged.push_back(std::move(child));
  }
  node.children = std::move(merged);
  std::vector<std::unique_ptr<Node>> joined;
  for (auto& child : node.children) {
    if (child->group) mergeSiblings(*child);
    if ((!child->polylinePoints.empty() || child->emptyPolyline) && !joined.empty() &&
        !joined.back()->group && !joined.back()->polylinePoints.empty()) {
      joined.back()->polylinePoints += child->polylinePoints;
      continue;
    }
    joined.push_back(std::move(child));
  }
  node.children = std::move(joined);
}

void write(const Node& node, std::string& out) {
  for (const auto& child : node.children) {
    if (child->group) {
      out += "<g";
      for (const auto& [name, value] : child->attributes) out += " " + name + "=\"" + value + "\"";
      out += ">";
      write(*child, out);
      out += "</g>";
    } else if (!child->polylinePoints.empty()) {
      out += "<path fill=\"none\" d=\"" + child->polylinePoints + "\"/>";
    } else {
      out += "<" + child->name;
      for (const auto& [name, value] : child->attributes) out += " " + name + "=\"" + value + "\"";
      out += child->selfClosing ? "/>" : ">" + child->content;
    }
  }
}

}  // namespace

std::string compactSvgDrawing(std::string_view drawing) {
  Node root;
  if (!parseDrawing(drawing, root)) return std::string(drawing);
  for (auto& child : root.children)
    if (child->group) hoistSharedValues(*child);
  dropInheritedValues(root, {});
  mergeSiblings(root);
  std::string out;
  out.reserve(drawing.size() / 2);
  write(root, out);
  return out;
}
