// Files dragged from other programs: the first local file a drag carries.
#pragma once

#include <string>

class QMimeData;

// The host path of the first local file among the drag's URLs; empty when it carries none
// (text, remote addresses).
std::string droppedLocalFile(const QMimeData* data);
