#include "import/xls_prescan.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "core/utf8_text.h"

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;

const std::string kCannotRead = "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: ";
const std::string kDamagedContainer = kCannotRead + "its compound file structure is damaged";

// The compound file as FreeXL reads it: the 109 allocation-table sectors of the header and
// those the DIFAT chain lists, the first directory sector's entries up to the first one named
// Workbook or Book, and that stream's bytes (through the allocation table, or from the start
// of the mini stream when the stream is below the cut-off).
class Container {
 public:
  Container(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  bool open(std::string& reason) {
    static constexpr uint8_t kMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    reason = kDamagedContainer;
    if (size_ < 512 || !std::equal(kMagic, kMagic + 8, bytes_)) return false;
    const uint16_t shift = le16(bytes_ + 0x1E), miniShift = le16(bytes_ + 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6) return false;
    sectorSize_ = uint32_t{1} << shift;
    sectors_ = size_ / sectorSize_;
    for (std::size_t i = 0; i < 109; ++i) {
      const uint32_t s = le32(bytes_ + 0x4C + 4 * i);
      if (s != kFreeSector && !readFatSector(s, reason)) return false;
    }
    // FreeXL follows the DIFAT chain until it has read as many sectors as the header
    // declares, or a sector holds the end-of-chain mark; a chain that loops would have it
    // read the same sectors for ever.
    if (const uint32_t declared = le32(bytes_ + 0x48); declared > 0) {
      uint32_t next = le32(bytes_ + 0x44), blocks = 0;
      const std::size_t perSector = sectorSize_ / 4;
      for (;;) {
        const uint8_t* p = sector(next);
        if (p == nullptr) return false;
        if (++blocks > sectors_) {
          reason = kCannotRead + "its chain of allocation table sectors loops";
          return false;
        }
        bool end = false;
        for (std::size_t i = 0; i < perSector; ++i) {
          const uint32_t s = le32(p + 4 * i);
          if (s == kEndOfChain) {
            end = true;
            break;
          }
          if (i + 1 == perSector) {
            next = s;
          } else if (s != kFreeSector && !readFatSector(s, reason)) {
            return false;
          }
        }
        if (blocks == declared || end) break;
      }
      if (blocks != declared) return false;
    }
    // The mini allocation table's sectors are read one after another from the file.
    if (const uint32_t miniSectors = le32(bytes_ + 0x40); miniSectors > 0) {
      miniCutoff_ = le32(bytes_ + 0x38);
      const uint32_t at = (le32(bytes_ + 0x3C) - 1u) * sectorSize_;
      if (uint64_t{at} + uint64_t{miniSectors} * sectorSize_ > size_) return false;
    }
    return !fat_.empty();
  }

  // The bytes of the workbook stream FreeXL parses; found is false when FreeXL finds no such
  // stream (and then refuses the file itself). miniStream tells which way it reads records.
  bool workbookStream(std::vector<uint8_t>& stream, std::size_t& streamSize, bool& found,
                      bool& miniStream, std::string& reason) {
    reason = kDamagedContainer;
    found = false;
    const uint8_t* directory = sector(le32(bytes_ + 0x30));
    if (directory == nullptr) return false;
    uint32_t start = 0, length = 0, rootStart = 0, rootLength = 0;
    bool root = false;
    for (std::size_t entry = 0; entry < sectorSize_ / 128 && !found; ++entry) {
      const uint8_t* e = directory + 128 * entry;
      const uint16_t nameBytes = le16(e + 64);
      // FreeXL converts as many bytes as the entry says its name takes, from a buffer of one
      // sector.
      if (nameBytes > 64) {
        reason = kCannotRead + "its directory entry " + std::to_string(entry) +
                 " declares a name of " + std::to_string(nameBytes) +
                 " bytes, longer than the entry";
        return false;
      }
      if (nameBytes % 2 != 0) return false;
      std::u16string name;
      for (std::size_t i = 0; i < nameBytes / 2 && le16(e + 2 * i) != 0; ++i)
        name.push_back(static_cast<char16_t>(le16(e + 2 * i)));
      if (name == u"Root Entry") {
        root = true;
        rootStart = le32(e + 116);
        rootLength = le32(e + 120);
      } else if (name == u"Workbook" || name == u"Book") {
        // FreeXL takes a start of 0xFFFFFFFF for "not found yet" and reads on.
        start = le32(e + 116);
        length = le32(e + 120);
        found = start != kFreeSector;
      }
    }
    if (!found) return true;
    miniStream = length <= miniCutoff_;
    if (miniStream) {
      streamSize = length;
      return readMiniStream(root, rootStart, rootLength, length, stream, reason);
    }
    // The sectors the stream's size needs (FreeXL reads the first in any case); a chain that
    // runs on past them has FreeXL read past the stream's end into whatever follows.
    const uint64_t needed = std::max<uint64_t>(1, (uint64_t{length} + sectorSize_ - 1) / sectorSize_);
    stream.clear();
    uint32_t s = start;
    for (uint64_t count = 1;; ++count) {
      const uint8_t* p = sector(s);
      if (p == nullptr || count > sectors_ || s >= fat_.size()) return false;
      stream.insert(stream.end(), p, p + sectorSize_);
      if (count == needed) {
        if (fat_[s] != kEndOfChain) {
          reason = kCannotRead + "the sector chain of its workbook stream runs on past the "
                                 "stream's size";
          return false;
        }
        break;
      }
      if (fat_[s] == kEndOfChain) break;
      s = fat_[s];
    }
    // FreeXL takes a record's header only within the stream's size, but the rest of a record
    // that runs on into a following sector from that sector whole: the chain's bytes stay.
    streamSize = length;
    return true;
  }

 private:
  // FreeXL computes a sector's offset in 32-bit arithmetic.
  const uint8_t* sector(uint32_t s) const {
    const uint32_t offset = (s + 1u) * sectorSize_;
    return std::size_t{offset} + sectorSize_ <= size_ ? bytes_ + offset : nullptr;
  }

  bool readFatSector(uint32_t s, std::string& reason) {
    const uint8_t* p = sector(s);
    if (p == nullptr) return false;
    // A file has no more allocation table sectors than sectors.
    if (++fatSectors_ > sectors_) {
      reason = kCannotRead + "it lists more allocation table sectors than it holds";
      return false;
    }
    for (std::size_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(le32(p + 4 * i));
    return true;
  }

  // FreeXL reads the root entry's stream whole and takes the workbook's records from its
  // start, up to the workbook stream's size.
  bool readMiniStream(bool root, uint32_t s, uint32_t rootLength, uint32_t length,
                      std::vector<uint8_t>& stream, std::string& reason) {
    if (!root || rootLength > size_) return false;
    if (length > rootLength) {
      reason = kCannotRead + "its workbook stream is longer than the mini stream that holds it";
      return false;
    }
    stream.clear();
    bool end = false;
    while (stream.size() < rootLength) {
      const uint8_t* p = sector(s);
      if (p == nullptr || s >= fat_.size()) return false;
      const std::size_t take = std::min<std::size_t>(sectorSize_, rootLength - stream.size());
      stream.insert(stream.end(), p, p + take);
      if (fat_[s] == kEndOfChain) {
        end = true;
        break;
      }
      s = fat_[s];
    }
    if (!end || stream.size() != rootLength) return false;
    stream.resize(length);
    return true;
  }

  const uint8_t* bytes_;
  std::size_t size_;
  uint32_t sectorSize_ = 512;
  std::size_t sectors_ = 0, fatSectors_ = 0;
  uint32_t miniCutoff_ = 0;
  std::vector<uint32_t> fat_;
};

enum class Step { Go, Stop, Refuse };

// The record types FreeXL reads.
constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C, kBoundSheet = 0x0085,
                   kDimensions = 0x0200, kSst = 0x00FC, kFormat = 0x041E, kLabel = 0x0204,
                   kLabelSst = 0x00FD, kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD,
                   kBoolErr = 0x0205, kXf = 0x00E0;

// FreeXL keeps the number formats of this many cell formats (XF records); it looks up a cell's
// format by its index among every XF record of the workbook, past that table for the ones
// beyond it.
constexpr std::size_t kMaxCellFormats = 8192;

// The flags of a BIFF8 string: high bytes, rich-text runs, extended data; the other bits are
// reserved.
constexpr uint8_t kWide = 0x01, kExtended = 0x04, kRich = 0x08;
constexpr uint8_t kStringFlags = kWide | kExtended | kRich;

// The records of the workbook stream in turn, with the state FreeXL keeps from one to the
// next: the substream (BOF ... EOF) it is in and the shared string table's string that a
// record left unfinished.
class RecordWalk {
 public:
  explicit RecordWalk(XlsPrescan& found) : found_(found) {}

  Step record(uint16_t type, const uint8_t* body, std::size_t length, std::size_t at) {
    at_ = at;
    type_ = type;
    if (type == kContinue) return previous_ == kSst ? sstContinue(body, length) : Step::Go;
    previous_ = type;
    if (bof_ != 1) {
      // FreeXL takes nothing but a BOF where a substream begins, and refuses the file.
      if (type != kBof) return Step::Stop;
      if (length < 4) return shortRecord();
      if (bof_ == -1) {
        const uint16_t version = le16(body);
        if (version != 0x0500 && version != 0x0600) return Step::Stop;
        biff8_ = version == 0x0600;
      } else {
        startSheet();
      }
      bof_ = 1;
      return Step::Go;
    }
    switch (type) {
      case kEof:
        bof_ = 0;
        endSheet();
        return Step::Go;
      case kSst:
        if (length < 8) return shortRecord();
        return sstStarted_ ? sstContinue(body, length) : sstStart(body, length);
      case kBoundSheet: return boundSheet(body, length);
      case kXf:
        if (++cellFormats_ > kMaxCellFormats)
          return refuse("is the cell format " + std::to_string(cellFormats_) + "; at most " +
                        std::to_string(kMaxCellFormats) + " can be read");
        return Step::Go;
      case kDimensions: {
        if (length < (biff8_ ? 12u : 8u)) return shortRecord();
        found_.cells += biff8_ ? uint64_t{le32(body + 4)} * le16(body + 10)
                               : uint64_t{le16(body + 2)} * le16(body + 6);
        dimensions_ = true;
        return Step::Go;
      }
      case kFormat:
        return biff8_ ? biff8String(body, length, 2, 4, true) : format5(body, length);
      case kLabel:
        // FreeXL reads a label's text only once its sheet's range is known (on a second pass
        // over the stream for a sheet without DIMENSIONS): an empty one does not end the
        // first pass.
        if (!cell(body, length)) return shortRecord();
        return biff8_ ? biff8String(body, length, 6, 8, false) : label5(body, length);
      case kLabelSst:
        if (!biff8_) return Step::Go;
        [[fallthrough]];
      case kNumber:
      case kRk:
      case kMulRk:
      case kBoolErr:
        return cell(body, length) ? Step::Go : shortRecord();
      default:
        return Step::Go;
    }
  }

  void finish() { endSheet(); }

  const std::string& reason() const { return reason_; }

 private:
  Step refuse(const std::string& what) {
    char where[64];
    std::snprintf(where, sizeof where, "the record 0x%04X at byte %zu of its workbook stream ",
                  static_cast<unsigned>(type_), at_);
    reason_ = kCannotRead + where + what;
    return Step::Refuse;
  }
  Step shortRecord() { return refuse("is shorter than its fields"); }
  Step pastRecord() { return refuse("holds a text that runs past the record"); }
  Step badFlags() { return refuse("gives a text flags no text has"); }

  // A cell's row and column: for a sheet without DIMENSIONS FreeXL allocates the range its
  // cells span.
  bool cell(const uint8_t* body, std::size_t length) {
    if (length < 4) return false;
    maxRow_ = std::max<uint32_t>(maxRow_, le16(body));
    maxColumn_ = std::max<uint32_t>(maxColumn_, le16(body + 2));
    return true;
  }
  void startSheet() {
    sheet_ = true;
    dimensions_ = false;
    maxRow_ = maxColumn_ = 0;
  }
  void endSheet() {
    if (sheet_ && !dimensions_) found_.cells += (uint64_t{maxRow_} + 1) * (uint64_t{maxColumn_} + 1);
    sheet_ = false;
  }

  // BOUNDSHEET: a character count, then (BIFF8) a flags byte of 0 (8-bit) or 1 (UTF-16LE),
  // then the characters. FreeXL takes any flags but 0 for UTF-16LE.
  Step boundSheet(const uint8_t* body, std::size_t length) {
    if (length < (biff8_ ? 8u : 7u)) return shortRecord();
    const std::size_t count = body[6];
    if (count == 0) return Step::Stop;
    const bool wide = biff8_ && body[7] != 0;
    if (biff8_ && body[7] > kWide) return badFlags();
    const std::size_t start = biff8_ ? 8 : 7;
    if (start + count * (wide ? 2 : 1) > length) return pastRecord();
    if ((body[4] & 0x03) != 0) {
      std::string name;
      for (std::size_t i = 0; i < count; ++i)
        appendUtf8(name, wide ? le16(body + start + 2 * i) : body[start + i]);
      found_.hiddenSheets.push_back(std::move(name));
    }
    return Step::Go;
  }

  // BIFF5 FORMAT: FreeXL takes the count at byte 3 and reads that many bytes from byte 3.
  Step format5(const uint8_t* body, std::size_t length) {
    if (length < 4) return shortRecord();
    return 3 + std::size_t{body[3]} > length ? pastRecord() : Step::Go;
  }
  // BIFF5 LABEL: a 16-bit count at byte 6, the 8-bit characters from byte 8.
  Step label5(const uint8_t* body, std::size_t length) {
    if (length < 8) return shortRecord();
    return 8 + std::size_t{le16(body + 6)} > length ? pastRecord() : Step::Go;
  }

  // A BIFF8 string within its record: the 16-bit count at countAt, the flags at flagsAt, the
  // optional run count and extended size, the characters. FreeXL refuses an empty one, and
  // reads no further when emptyStops.
  Step biff8String(const uint8_t* body, std::size_t length, std::size_t countAt,
                   std::size_t flagsAt, bool emptyStops) {
    if (length < flagsAt + 1) return shortRecord();
    const std::size_t count = le16(body + countAt);
    const uint8_t flags = body[flagsAt];
    if ((flags & ~kStringFlags) != 0) return badFlags();
    if (count == 0) return emptyStops ? Step::Stop : Step::Go;
    const std::size_t header = flagsAt + 1 + ((flags & kRich) ? 2 : 0) +
                               ((flags & kExtended) ? 4 : 0);
    return header + count * ((flags & kWide) ? 2 : 1) > length ? pastRecord() : Step::Go;
  }

  // ---- the shared string table, as FreeXL reads it across its CONTINUE records ----
  //
  // FreeXL reads each string's count and flags, then its characters; a string that does not
  // fit its record is finished from the start of the next (after that record's flags byte),
  // which must then hold all the rest. The rich-text runs and extended data after a string are
  // skipped, into the next record when they run past this one.

  Step sstStart(const uint8_t* body, std::size_t length) {
    sstStarted_ = true;
    sstCount_ = le32(body + 4);
    // A string takes at least three bytes of the stream. (FreeXL itself refuses a table of
    // more than 2^20 strings.)
    if (sstCount_ > streamLength_ / 3 + 1) {
      reason_ = kCannotRead + "its shared string table declares more strings than it holds";
      return Step::Refuse;
    }
    if (sstCount_ > (1u << 20)) return Step::Stop;
    sstIndex_ = 0;
    return sstStrings(body, length, 8);
  }

  Step sstContinue(const uint8_t* body, std::size_t length) {
    std::size_t p = 0;
    if (pendingLength_ > 0) {
      if (length < 1) return shortRecord();
      const bool wide = (body[0] & kWide) != 0;
      const std::size_t rest = std::size_t{pendingLength_ - pendingDone_} * (wide ? 2 : 1);
      if (1 + rest > length)
        return refuse("does not hold the rest of a shared string that the record before it "
                      "began");
      p = 1 + rest + pendingSkip_;
      // FreeXL keeps this string's trailing bytes as the skip of the string that follows,
      // which resets it: bytes past this record are not skipped.
      pendingSkip_ = 0;
      nextSkip_ = 0;
      pendingLength_ = pendingDone_ = 0;
      ++sstIndex_;
    }
    return sstStrings(body, length, p);
  }

  Step sstStrings(const uint8_t* body, std::size_t length, uint64_t p) {
    for (; sstIndex_ < sstCount_; ++sstIndex_) {
      if (p >= length) return Step::Go;
      p += nextSkip_;
      nextSkip_ = 0;
      if (p + 3 > length) return refuse("holds a shared string whose header runs past the record");
      const std::size_t count = le16(body + p);
      const uint8_t flags = body[p + 2];
      if ((flags & ~kStringFlags) != 0) return badFlags();
      const uint64_t header = 3 + ((flags & kRich) ? 2 : 0) + ((flags & kExtended) ? 4 : 0);
      if (p + header > length) return refuse("holds a shared string whose header runs past the record");
      // FreeXL adds the two in 32 bits, and keeps what runs past the record in 32 bits.
      uint32_t skip = 0;
      if (flags & kRich) skip += uint32_t{le16(body + p + 3)} * 4;
      if (flags & kExtended) skip += le32(body + p + 3 + ((flags & kRich) ? 2 : 0));
      p += header;
      const uint64_t bytes = uint64_t{count} * ((flags & kWide) ? 2 : 1);
      if (bytes > length - p) {
        // Finished in the next record.
        pendingLength_ = static_cast<uint32_t>(count);
        pendingDone_ = static_cast<uint32_t>((flags & kWide) ? (length - p) / 2 : length - p);
        pendingSkip_ = skip;
        return Step::Go;
      }
      if (count == 0) return Step::Stop;
      p += bytes + skip;
      if (p >= length) nextSkip_ = static_cast<uint32_t>(p - length);
    }
    return Step::Go;
  }

 public:
  void setStreamLength(std::size_t length) { streamLength_ = length; }

 private:
  XlsPrescan& found_;
  std::string reason_;
  std::size_t at_ = 0, streamLength_ = 0;
  uint16_t type_ = 0, previous_ = 0;
  std::size_t cellFormats_ = 0;
  int bof_ = -1;
  bool biff8_ = true;
  bool sheet_ = false, dimensions_ = false;
  uint32_t maxRow_ = 0, maxColumn_ = 0;
  bool sstStarted_ = false;
  uint32_t sstCount_ = 0, sstIndex_ = 0, pendingLength_ = 0, pendingDone_ = 0;
  uint32_t pendingSkip_ = 0, nextSkip_ = 0;
};

}  // namespace

bool prescanXls(const uint8_t* bytes, std::size_t size, XlsPrescan& found, std::string& reason) {
  found = {};
  Container file(bytes, size);
  if (!file.open(reason)) return false;
  std::vector<uint8_t> stream;
  std::size_t streamSize = 0;
  bool workbook = false, mini = false;
  if (!file.workbookStream(stream, streamSize, workbook, mini, reason)) return false;
  reason.clear();
  if (!workbook) return true;
  RecordWalk walk(found);
  walk.setStreamLength(stream.size());
  for (std::size_t at = 0; at + 4 <= std::min(stream.size(), streamSize);) {
    const uint16_t type = le16(stream.data() + at), length = le16(stream.data() + at + 2);
    // Where FreeXL ends the stream, or refuses it.
    if (mini ? length >= 8192 : (length > 8224 || (type == 0 && length == 0))) break;
    // FreeXL ends the stream at a record that runs past the bytes it has (in the mini stream
    // it refuses it).
    if (at + 4 + length > stream.size()) break;
    const Step step = walk.record(type, stream.data() + at + 4, length, at);
    if (step == Step::Refuse) {
      reason = walk.reason();
      return false;
    }
    if (step == Step::Stop) break;
    at += 4 + std::size_t{length};
  }
  walk.finish();
  return true;
}
