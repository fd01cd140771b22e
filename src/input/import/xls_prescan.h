// What FreeXL will read of an Excel 97-2003 workbook, walked before FreeXL is given the file.
//
// FreeXL trusts what a file declares: the sizes of the ranges it allocates, the lengths of its
// names and strings, the sectors its streams occupy. A damaged file makes it allocate
// gigabytes or read outside its buffers. The pre-scan follows the compound file and the BIFF
// records the way FreeXL does (the same directory entries, the same stream bytes, the same
// shared-string state from record to record) and refuses a workbook in which FreeXL would
// read a name, a string or a record beyond the bytes that hold it, or allocate more than a
// worksheet can use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct XlsPrescan {
  // The cells FreeXL will allocate over all sheets: the DIMENSIONS records' ranges, and for a
  // sheet without one the range its cells span.
  uint64_t cells = 0;
  // The names of the sheets the BOUNDSHEET records hide, in UTF-8.
  std::vector<std::string> hiddenSheets;
};

// False with a reason when FreeXL must not be given the bytes: a damaged container, a name,
// string or record that runs past its bytes, or declarations beyond what a worksheet holds
// (the cell count is left to the caller, which has the limit).
bool prescanXls(const uint8_t* bytes, std::size_t size, XlsPrescan& found, std::string& reason);
