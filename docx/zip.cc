#include "docx/zip.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "base/format.h"
#include "base/platform.h"

namespace docx::zip {
namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
constexpr uint32_t kLocator64Sig = 0x07064b50;
constexpr size_t kLocalLen = 30;
constexpr size_t kCentralLen = 46;
constexpr size_t kEndLen = 22;
constexpr size_t kLocator64Len = 20;
constexpr size_t kEnd64Len = 56;
constexpr uint16_t kZip64ExtraID = 0x0001;

// Flags that mean the data or the headers are encrypted: traditional
// encryption (0), strong encryption (6), masked local headers (13).
constexpr uint16_t kEncryptedFlags = 0x0001 | 0x0040 | 0x2000;
constexpr uint16_t kDataDescriptorFlag = 0x0008;
constexpr uint16_t kUTF8Flag = 0x0800;

// Deflate codes at best 258 bytes in two bits; an entry that declares more
// than that ratio allows lies about its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

uint16_t u16(std::string_view b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t u32(std::string_view b, size_t at) {
  return uint32_t(u16(b, at)) | uint32_t(u16(b, at + 2)) << 16;
}
uint64_t u64(std::string_view b, size_t at) {
  return uint64_t(u32(b, at)) | uint64_t(u32(b, at + 4)) << 32;
}

void put16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}
void put32(std::string& out, uint32_t v) {
  put16(out, uint16_t(v & 0xffff));
  put16(out, uint16_t(v >> 16));
}

// `extra` without its ZIP64 records. A malformed extra field is kept as it
// is: its records cannot be told apart safely.
std::string withoutZip64(std::string_view extra) {
  std::string out;
  size_t i = 0;
  while (i + 4 <= extra.size()) {
    uint16_t id = u16(extra, i);
    size_t len = u16(extra, i + 2);
    if (i + 4 + len > extra.size()) return std::string(extra);
    if (id != kZip64ExtraID) out.append(extra.substr(i, 4 + len));
    i += 4 + len;
  }
  if (i != extra.size()) return std::string(extra);
  return out;
}

// The ZIP64 record of a central extra field, or an empty view.
std::string_view findZip64(std::string_view extra) {
  size_t i = 0;
  while (i + 4 <= extra.size()) {
    uint16_t id = u16(extra, i);
    size_t len = u16(extra, i + 2);
    if (i + 4 + len > extra.size()) return {};
    if (id == kZip64ExtraID) return extra.substr(i + 4, len);
    i += 4 + len;
  }
  return {};
}

// `a + b <= limit`, without overflow.
bool fits(uint64_t a, uint64_t b, uint64_t limit) { return a <= limit && b <= limit - a; }

// True for the entries a package parses as XML.
bool isXMLName(std::string_view name) {
  auto endsWith = [&](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    std::string_view tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
      char c = tail[i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != suffix[i]) return false;
    }
    return true;
  };
  return endsWith(".xml") || endsWith(".rels");
}

// A limit as people read it: whole mebibytes as "256 MiB", else bytes.
std::string sizeName(uint64_t n) {
  if (n >= (uint64_t{1} << 20) && n % (uint64_t{1} << 20) == 0) return base::Sprintf("%d MiB", n >> 20);
  return base::Sprintf("%d bytes", n);
}

// The bytes of the archive an entry takes: its local header and its
// compressed data. A data descriptor after the data is not counted: its
// length cannot be known from the directory, and it holds nothing that
// is read.
struct Extent {
  uint64_t start = 0;
  uint64_t end = 0;
  size_t entry = 0;  // position in the directory
};

struct EndRecord {
  uint64_t count = 0;
  uint64_t dir_size = 0;
  uint64_t dir_offset = 0;
  uint64_t end = 0;  // where the end records start; the directory must end before
};

base::Result<EndRecord> readEnd(std::string_view b) {
  if (b.size() < kEndLen) return base::Errorf("no zip end record (not a zip archive, or truncated)");
  // The end record sits at the end, followed only by its comment (at most
  // 65535 bytes); search backwards for the last one that fits.
  size_t lowest = b.size() - kEndLen > 65535 ? b.size() - kEndLen - 65535 : 0;
  size_t pos = b.size() - kEndLen;
  bool found = false;
  for (;; --pos) {
    if (u32(b, pos) == kEndSig && pos + kEndLen + u16(b, pos + 20) <= b.size()) {
      found = true;
      break;
    }
    if (pos == lowest) break;
  }
  if (!found) return base::Errorf("no zip end record (not a zip archive, or truncated)");

  EndRecord r;
  uint16_t disk = u16(b, pos + 4), dir_disk = u16(b, pos + 6);
  uint16_t on_disk = u16(b, pos + 8);
  r.count = u16(b, pos + 10);
  r.dir_size = u32(b, pos + 12);
  r.dir_offset = u32(b, pos + 16);
  r.end = pos;

  const bool zip64 = pos >= kLocator64Len && u32(b, pos - kLocator64Len) == kLocator64Sig;
  if (!zip64 && (disk != 0 || dir_disk != 0 || on_disk != r.count)) {
    return base::Errorf("multi-volume zip archives are not supported");
  }
  if (zip64) {
    size_t loc = pos - kLocator64Len;
    uint32_t end64_disk = u32(b, loc + 4);
    uint64_t end64 = u64(b, loc + 8);
    uint32_t disks = u32(b, loc + 16);
    if (end64_disk != 0 || disks > 1) return base::Errorf("multi-volume zip archives are not supported");
    if (!fits(end64, kEnd64Len, loc) || u32(b, end64) != kEnd64Sig) {
      return base::Errorf("zip64 end record missing or outside the archive");
    }
    uint32_t disk64 = u32(b, end64 + 16), dir_disk64 = u32(b, end64 + 20);
    uint64_t on_disk64 = u64(b, end64 + 24);
    r.count = u64(b, end64 + 32);
    r.dir_size = u64(b, end64 + 40);
    r.dir_offset = u64(b, end64 + 48);
    r.end = end64;
    if (disk64 != 0 || dir_disk64 != 0 || on_disk64 != r.count) {
      return base::Errorf("multi-volume zip archives are not supported");
    }
  }
  if (!fits(r.dir_offset, r.dir_size, r.end)) {
    return base::Errorf("central directory (%d bytes at offset %d) lies outside the archive", r.dir_size,
                        r.dir_offset);
  }
  if (r.count > r.dir_size / kCentralLen) {
    return base::Errorf("central directory of %d bytes cannot hold %d entries", r.dir_size, r.count);
  }
  return r;
}

// Room for `n` bytes in `s`, asking the kernel to back a large buffer with
// transparent huge pages: faulting in a part of many megabytes 4 KiB at a
// time costs more than inflating it. Only advice; nothing depends on it.
void reserveLarge(std::string& s, size_t n) {
  s.reserve(n);
  if (n >= 2 * base::platform::kHugePage) base::platform::AdviseHugePages(s.data(), n);
}

}  // namespace

bool Header::IsDirectory() const {
  if (!name.empty() && name.back() == '/') return true;
  switch (version_made_by >> 8) {
    case 3:   // Unix
    case 19:  // macOS
      return ((external_attrs >> 16) & 0xF000) == 0x4000;
    case 0:   // MS-DOS
    case 11:  // NTFS
    case 14:  // VFAT
      return (external_attrs & 0x10) != 0;
    default:
      return false;
  }
}

Header NewHeader(std::string name) {
  Header h;
  h.name = std::move(name);
  // A zero date (month 0, day 0) is no valid MS-DOS date, which strict
  // readers refuse; the earliest one, 1980-01-01 00:00, stands for none.
  h.mod_time = kEarliestDosTime;
  h.mod_date = kEarliestDosDate;
  if (std::any_of(h.name.begin(), h.name.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
    h.flags |= kUTF8Flag;
  }
  return h;
}

uint32_t Crc32(std::string_view data) { return libdeflate_crc32(0, data.data(), data.size()); }

base::Result<std::vector<Entry>> ReadDirectory(std::string_view b, const ReadOptions& options) {
  if (b.empty()) return base::Errorf("the file is empty");
  auto end = readEnd(b);
  if (!end.ok()) return end.error();

  if (end->count > options.max_entries) {
    return base::Errorf("%d entries, more than the %d supported", end->count, options.max_entries);
  }
  std::vector<Entry> entries;
  // The count is bounded by the directory's size (readEnd), which the
  // buffer holds; reserving no more than a real package needs keeps a
  // lying count from costing anything up front.
  const size_t expect = size_t(std::min<uint64_t>(end->count, 4096));
  entries.reserve(expect);
  std::vector<Extent> extents;
  extents.reserve(expect);
  // Names as they lie in the directory, which the buffer keeps in place.
  std::unordered_set<std::string_view> names;
  names.reserve(expect);
  size_t p = size_t(end->dir_offset);
  const size_t dir_end = size_t(end->dir_offset + end->dir_size);
  uint64_t total = 0;
  uint64_t xml_total = 0;
  for (uint64_t i = 0; i < end->count; ++i) {
    if (!fits(p, kCentralLen, dir_end) || u32(b, p) != kCentralSig) {
      return base::Errorf("central directory entry %d is missing or damaged", i + 1);
    }
    size_t name_len = u16(b, p + 28), extra_len = u16(b, p + 30), comment_len = u16(b, p + 32);
    if (!fits(p + kCentralLen, name_len + extra_len + comment_len, dir_end)) {
      return base::Errorf("central directory entry %d runs past the directory", i + 1);
    }
    Entry e;
    Header& h = e.header;
    h.version_made_by = u16(b, p + 4);
    h.version_needed = u16(b, p + 6);
    h.flags = u16(b, p + 8);
    h.method = u16(b, p + 10);
    h.mod_time = u16(b, p + 12);
    h.mod_date = u16(b, p + 14);
    e.crc32 = u32(b, p + 16);
    e.compressed_size = u32(b, p + 20);
    e.size = u32(b, p + 24);
    h.internal_attrs = u16(b, p + 36);
    h.external_attrs = u32(b, p + 38);
    uint64_t local = u32(b, p + 42);
    size_t q = p + kCentralLen;
    const std::string_view stored_name = b.substr(q, name_len);
    h.name = std::string(stored_name);
    std::string_view extra = b.substr(q + name_len, extra_len);
    h.comment = std::string(b.substr(q + name_len + extra_len, comment_len));
    p = q + name_len + extra_len + comment_len;

    // Saturated fields live in the ZIP64 record, in this order.
    if (e.size == 0xFFFFFFFF || e.compressed_size == 0xFFFFFFFF || local == 0xFFFFFFFF) {
      std::string_view z = findZip64(extra);
      size_t at = 0;
      for (uint64_t* field : {&e.size, &e.compressed_size, &local}) {
        if (*field != 0xFFFFFFFF) continue;
        if (at + 8 > z.size()) {
          return base::Errorf("entry %q: zip64 extra field is missing or too short", h.name);
        }
        *field = u64(z, at);
        at += 8;
      }
    }
    h.central_extra = withoutZip64(extra);

    if (e.size > options.max_total_size || total + e.size > options.max_total_size) {
      return base::Errorf("entries declare more than %d bytes uncompressed in all (entry %q declares %d)",
                          options.max_total_size, h.name, e.size);
    }
    total += e.size;
    if (isXMLName(h.name)) {
      if (e.size > options.max_xml_size || xml_total + e.size > options.max_xml_size) {
        return base::Errorf(
            "XML parts declare more than %s uncompressed in all, the most a package may hold "
            "(entry %q declares %d bytes)",
            sizeName(options.max_xml_size), h.name, e.size);
      }
      xml_total += e.size;
    }
    // Readers disagree on which of two entries of one name they read, so
    // what is checked would not be what the reader sees.
    if (!names.insert(stored_name).second) return base::Errorf("two entries named %q", h.name);
    if (h.method == kDeflate && e.size / kMaxDeflateRatio > e.compressed_size) {
      return base::Errorf("entry %q declares %d bytes from %d compressed bytes, more than deflate can produce",
                          h.name, e.size, e.compressed_size);
    }

    if (!fits(local, kLocalLen, b.size()) || u32(b, size_t(local)) != kLocalSig) {
      return base::Errorf("entry %q: local header missing or outside the archive", h.name);
    }
    size_t lo = size_t(local);
    size_t local_name = u16(b, lo + 26), local_extra = u16(b, lo + 28);
    if (!fits(lo + kLocalLen, local_name + local_extra, b.size())) {
      return base::Errorf("entry %q: local header runs past the archive", h.name);
    }
    h.local_extra = withoutZip64(b.substr(lo + kLocalLen + local_name, local_extra));
    e.data_offset = lo + kLocalLen + local_name + local_extra;
    if (!fits(e.data_offset, e.compressed_size, b.size())) {
      return base::Errorf("entry %q: %d bytes of data at offset %d lie outside the archive", h.name,
                          e.compressed_size, e.data_offset);
    }
    if (u16(b, lo + 8) != h.method) {
      return base::Errorf("entry %q: local header and central directory disagree on the method", h.name);
    }
    extents.push_back({local, e.data_offset + e.compressed_size, entries.size()});
    entries.push_back(std::move(e));
  }

  // Every entry must own its bytes. Sorted by where they start, an entry
  // that begins before the one before it ends shares bytes with it.
  std::sort(extents.begin(), extents.end(),
            [](const Extent& x, const Extent& y) { return x.start < y.start || (x.start == y.start && x.entry < y.entry); });
  for (size_t i = 1; i < extents.size(); ++i) {
    const Extent& prev = extents[i - 1];
    const Extent& cur = extents[i];
    if (cur.start < prev.end) {
      const size_t first = std::min(prev.entry, cur.entry), second = std::max(prev.entry, cur.entry);
      return base::Errorf("entries %q and %q share or overlap their data, as zip bombs do", entries[first].header.name,
                          entries[second].header.name);
    }
  }
  for (const Extent& x : extents) {
    if (x.start < dir_end && end->dir_offset < x.end) {
      return base::Errorf("entry %q overlaps the central directory, as zip bombs do", entries[x.entry].header.name);
    }
  }
  return entries;
}

base::Result<std::string> Extract(std::string_view archive, const Entry& e) {
  const Header& h = e.header;
  if (h.flags & kEncryptedFlags) return base::Errorf("encrypted entries are not supported");
  std::string_view raw = e.Raw(archive);
  std::string data;
  switch (h.method) {
    case kStored:
      if (e.size != e.compressed_size) {
        return base::Errorf("stored entry declares %d bytes but holds %d", e.size, e.compressed_size);
      }
      reserveLarge(data, raw.size());
      data.assign(raw);
      break;
    case kDeflate: {
      reserveLarge(data, size_t(e.size));
      data.resize(size_t(e.size));
      std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
          libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
      if (!d) throw std::bad_alloc();
      size_t got = 0;
      char none = 0;
      libdeflate_result r = libdeflate_deflate_decompress_ex(d.get(), raw.data(), raw.size(),
                                                             data.empty() ? &none : data.data(),
                                                             data.size(), nullptr, &got);
      if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
        return base::Errorf("data inflates to more than the declared %d bytes", e.size);
      }
      if (r != LIBDEFLATE_SUCCESS) return base::Errorf("corrupt deflate data");
      if (got != e.size) return base::Errorf("data inflates to %d bytes, not the declared %d", got, e.size);
      break;
    }
    default:
      return base::Errorf("compression method %d is not supported (only stored and deflate)", h.method);
  }
  if (Crc32(data) != e.crc32) return base::Errorf("checksum error");
  return data;
}

struct Writer::Central {
  Header header;
  uint32_t crc32;
  uint32_t compressed_size;
  uint32_t size;
  uint32_t offset;
};

struct Writer::Compressor {
  libdeflate_compressor* c = nullptr;
  ~Compressor() { libdeflate_free_compressor(c); }
};

Writer::Writer() = default;
Writer::~Writer() = default;

base::Error Writer::Add(const Header& header, std::string_view data) {
  if (finished_) return base::Errorf("archive already finished");
  if (header.method == kStored) return append(header, data, Crc32(data), data.size());
  if (header.method != kDeflate) {
    return base::Errorf("compression method %d is not supported (only stored and deflate)", header.method);
  }
  if (!compressor_) {
    compressor_ = std::make_unique<Compressor>();
    compressor_->c = libdeflate_alloc_compressor(6);
    if (!compressor_->c) throw std::bad_alloc();
  }
  // The bound is about the size of the input, and the output a fraction
  // of it: the buffer is left uninitialised, so that the pages the
  // compressor never reaches are never touched.
  const size_t bound = libdeflate_deflate_compress_bound(compressor_->c, data.size());
  const std::unique_ptr<char[]> packed(new char[bound]);
  size_t n = libdeflate_deflate_compress(compressor_->c, data.data(), data.size(), packed.get(), bound);
  if (n == 0) return base::Errorf("compressing %d bytes failed", data.size());
  return append(header, std::string_view(packed.get(), n), Crc32(data), data.size());
}

base::Error Writer::AddRaw(const Header& header, std::string_view raw, uint32_t crc32, uint64_t size) {
  if (finished_) return base::Errorf("archive already finished");
  if (header.method != kStored && header.method != kDeflate) {
    return base::Errorf("compression method %d is not supported (only stored and deflate)", header.method);
  }
  return append(header, raw, crc32, size);
}

base::Error Writer::append(const Header& h, std::string_view raw, uint32_t crc32, uint64_t size) {
  // 0xFFFFFFFF and 0xFFFF would tell a reader to look for ZIP64 records.
  constexpr uint64_t kMax32 = 0xFFFFFFFE;
  if (central_.size() >= 0xFFFE) return base::Errorf("too many entries for a zip archive");
  if (h.name.size() > 0xFFFF || h.local_extra.size() > 0xFFFF || h.central_extra.size() > 0xFFFF ||
      h.comment.size() > 0xFFFF) {
    return base::Errorf("entry %q: name, extra field or comment longer than 65535 bytes", h.name);
  }
  if (size > kMax32 || raw.size() > kMax32 || out_.size() > kMax32) {
    return base::Errorf("entry %q: archive would pass 4 GiB", h.name);
  }
  Central c{h, crc32, uint32_t(raw.size()), uint32_t(size), uint32_t(out_.size())};
  c.header.flags &= uint16_t(~kDataDescriptorFlag);

  put32(out_, kLocalSig);
  put16(out_, c.header.version_needed);
  put16(out_, c.header.flags);
  put16(out_, c.header.method);
  put16(out_, c.header.mod_time);
  put16(out_, c.header.mod_date);
  put32(out_, c.crc32);
  put32(out_, c.compressed_size);
  put32(out_, c.size);
  put16(out_, uint16_t(h.name.size()));
  put16(out_, uint16_t(h.local_extra.size()));
  out_ += h.name;
  out_ += h.local_extra;
  out_ += raw;
  central_.push_back(std::move(c));
  return {};
}

base::Result<std::string> Writer::Finish() {
  if (finished_) return base::Errorf("archive already finished");
  finished_ = true;
  const uint64_t dir_offset = out_.size();
  for (const Central& c : central_) {
    const Header& h = c.header;
    put32(out_, kCentralSig);
    put16(out_, h.version_made_by);
    put16(out_, h.version_needed);
    put16(out_, h.flags);
    put16(out_, h.method);
    put16(out_, h.mod_time);
    put16(out_, h.mod_date);
    put32(out_, c.crc32);
    put32(out_, c.compressed_size);
    put32(out_, c.size);
    put16(out_, uint16_t(h.name.size()));
    put16(out_, uint16_t(h.central_extra.size()));
    put16(out_, uint16_t(h.comment.size()));
    put16(out_, 0);  // disk number
    put16(out_, h.internal_attrs);
    put32(out_, h.external_attrs);
    put32(out_, c.offset);
    out_ += h.name;
    out_ += h.central_extra;
    out_ += h.comment;
  }
  const uint64_t dir_size = out_.size() - dir_offset;
  if (dir_offset > 0xFFFFFFFE || dir_size > 0xFFFFFFFE) return base::Errorf("archive would pass 4 GiB");
  put32(out_, kEndSig);
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, uint16_t(central_.size()));
  put16(out_, uint16_t(central_.size()));
  put32(out_, uint32_t(dir_size));
  put32(out_, uint32_t(dir_offset));
  put16(out_, 0);  // comment length
  central_.clear();
  return std::move(out_);
}

}  // namespace docx::zip
