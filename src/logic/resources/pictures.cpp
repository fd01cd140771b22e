#include "resources/pictures.h"

#include <cstring>

namespace {

// A Y-shaped antibody: two heavy chains (blue) forming the stem and the inner arms, two light
// chains (violet) along the outer arms, disulfide bridges and binding sites in gold.
constexpr std::string_view kSplashSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="458" height="616" viewBox="0 0 458 616">
<rect width="458" height="616" fill="#ffffff"/>
<ellipse cx="203.0" cy="400.0" rx="30" ry="46" transform="rotate(0.0 203.0 400.0)" fill="#1f4fbf" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="255.0" cy="400.0" rx="30" ry="46" transform="rotate(0.0 255.0 400.0)" fill="#3a6ee0" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="203.0" cy="500.0" rx="30" ry="46" transform="rotate(0.0 203.0 500.0)" fill="#3a6ee0" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="255.0" cy="500.0" rx="30" ry="46" transform="rotate(0.0 255.0 500.0)" fill="#1f4fbf" stroke="#0d2a6b" stroke-width="3"/>
<path d="M229 370 q-8 12 0 24 q8 12 0 24" fill="none" stroke="#5b7fd6" stroke-width="4"/>
<line x1="210" y1="318" x2="210" y2="352" stroke="#0d2a6b" stroke-width="6"/>
<line x1="248" y1="318" x2="248" y2="352" stroke="#0d2a6b" stroke-width="6"/>
<line x1="210" y1="326" x2="248" y2="326" stroke="#c9a227" stroke-width="4"/>
<line x1="210" y1="342" x2="248" y2="342" stroke="#c9a227" stroke-width="4"/>
<ellipse cx="193.5" cy="254.7" rx="28" ry="44" transform="rotate(-38.0 193.5 254.7)" fill="#1f4fbf" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="152.6" cy="286.7" rx="28" ry="44" transform="rotate(-38.0 152.6 286.7)" fill="#7a2fa8" stroke="#4b1670" stroke-width="3"/>
<ellipse cx="138.1" cy="183.8" rx="28" ry="44" transform="rotate(-38.0 138.1 183.8)" fill="#3a6ee0" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="97.2" cy="215.8" rx="28" ry="44" transform="rotate(-38.0 97.2 215.8)" fill="#9b59c9" stroke="#4b1670" stroke-width="3"/>
<path d="M52.7 171.9 Q64.7 132.0 106.3 130.0" fill="none" stroke="#c9a227" stroke-width="6" stroke-linecap="round"/>
<line x1="127.9" y1="255.2" x2="168.9" y2="223.2" stroke="#c9a227" stroke-width="4"/>
<ellipse cx="264.5" cy="254.7" rx="28" ry="44" transform="rotate(38.0 264.5 254.7)" fill="#1f4fbf" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="305.4" cy="286.7" rx="28" ry="44" transform="rotate(38.0 305.4 286.7)" fill="#7a2fa8" stroke="#4b1670" stroke-width="3"/>
<ellipse cx="319.9" cy="183.8" rx="28" ry="44" transform="rotate(38.0 319.9 183.8)" fill="#3a6ee0" stroke="#0d2a6b" stroke-width="3"/>
<ellipse cx="360.8" cy="215.8" rx="28" ry="44" transform="rotate(38.0 360.8 215.8)" fill="#9b59c9" stroke="#4b1670" stroke-width="3"/>
<path d="M351.7 130.0 Q393.3 132.0 405.3 171.9" fill="none" stroke="#c9a227" stroke-width="6" stroke-linecap="round"/>
<line x1="289.1" y1="223.2" x2="330.1" y2="255.2" stroke="#c9a227" stroke-width="4"/>
</svg>)svg";

// A small chart in a yellow frame: a rising red line on blue, a white diagonal bar above it
// and a grey bar along the bottom.
constexpr std::string_view kIconSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<rect x="0" y="0" width="32" height="32" fill="#ffff00"/>
<rect x="3" y="3" width="26" height="22" fill="#0000ff"/>
<polygon points="3,11 3,3 11,3 29,21 29,25 25,25" fill="#ffffff" opacity="0.9"/>
<polyline points="5,22 11,17 16,19 22,11 27,6" fill="none" stroke="#ff0000" stroke-width="2.5" stroke-linejoin="round"/>
<rect x="0" y="27" width="32" height="5" fill="#808080"/>
</svg>)svg";

}  // namespace

std::string_view pictureSvg(std::string_view name) {
  if (name == kSplashPictureName) return kSplashSvg;
  if (name == kIconName) return kIconSvg;
  return {};
}
