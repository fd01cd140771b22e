// Writing a whole output file so that it is never seen half-written: the bytes go to a new
// file beside the target, which is renamed over the target only when every write and the
// close succeeded. A target that exists and is no regular file (a device, a pipe) is written
// directly, since it cannot be replaced.
#pragma once

#include <string>
#include <string_view>

// False, with the reason and the earlier file left as it was, when the bytes could not all
// be written.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason);
