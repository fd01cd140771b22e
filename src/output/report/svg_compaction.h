// The drawing of an SVG document written compactly for a page that holds many: the painter's
// SVG writer puts every primitive in a group of its own that repeats every style attribute,
// and every line segment in an element of its own. Here a group's attribute that equals the
// value it inherits goes, the values all groups share go to their common parent once, sibling
// groups of the same attributes become one, unfilled polylines one after the other become one
// path, and coordinates are rounded to a hundredth of a unit: the picture is the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The end of the tag that starts at from: the first '>' outside quotes (npos without one).
std::size_t svgTagEnd(std::string_view text, std::size_t from);

// The drawing (the markup between the root's tags) written compactly; markup that is not of
// the groups, leaves and white space the writer makes comes back as it is.
std::string compactSvgDrawing(std::string_view drawing);
