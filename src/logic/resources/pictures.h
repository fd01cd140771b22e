// The program's pictures, kept as SVG drawings: the splash picture and the icon.
#pragma once

#include <string_view>

inline constexpr const char* kSplashPictureName = "ZELPOBMP";  // 458 x 616
inline constexpr const char* kIconName = "ZELPO";              // 32 x 32

// The SVG source of the named picture; empty for an unknown name.
std::string_view pictureSvg(std::string_view name);
