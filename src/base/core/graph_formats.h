// The graph file formats, in one registry that every place naming them walks: the command
// line's --format and --out, the file names of saved graphs and the painter surface's
// encoders (which the Qt layer keys by GraphFormat). A name that is not here is refused.
#pragma once

#include <span>
#include <string>
#include <string_view>

enum class GraphFormat { kPic, kPng, kSvg, kPdf };

struct GraphFormatInfo {
  GraphFormat format;
  std::string_view name;       // as --format and --out name it: "png"
  std::string_view extension;  // of a saved graph's file: ".PNG"
  // Drawn on a painter surface; a PIC file is written by the graph's own paint.
  bool image;
};

// Every format, PIC first, then the images in the order a saved graph's files are written.
std::span<const GraphFormatInfo> graphFormats();

// The format of a lower-case name ("svg"); nullptr for any other.
const GraphFormatInfo* graphFormatNamed(std::string_view name);

// The format of a file name extension with its dot, in any case (".Svg"); nullptr for any
// other.
const GraphFormatInfo* graphFormatOfExtension(std::string_view extension);

// The names for a message or a help text: each after prefix (".", or nothing), joined by
// separator, the last by lastSeparator ("pic, png, svg or pdf"); only the images with
// imagesOnly.
std::string graphFormatList(std::string_view prefix, std::string_view separator,
                            std::string_view lastSeparator, bool imagesOnly = false);
