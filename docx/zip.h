// The ZIP container of a .docx package.
//
// A package is read whole from memory and written whole to memory. Reading
// happens in two steps so that a caller can tell a broken archive from a
// broken entry:
//
//   auto dir = docx::zip::ReadDirectory(bytes);      // structure and limits
//   for (const docx::zip::Entry& e : *dir) {
//     auto data = docx::zip::Extract(bytes, e);      // method, inflate, CRC
//     ...
//   }
//
// Every entry keeps its header as stored (method, MS-DOS time and date,
// comment, local and central extra fields, attributes, flags, versions), so
// that writing it back with Writer::AddRaw reproduces the entry with its
// compressed bytes untouched. Entries the program creates get deflate and
// the earliest MS-DOS date, 1980-01-01 00:00 (NewHeader).
//
// Only what a .docx can hold is supported: compression methods stored (0)
// and deflate (8), no encryption, one volume. ZIP64 end records and ZIP64
// extra fields are read; archives are always written without them, which
// the size limits make possible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace docx::zip {

inline constexpr uint16_t kStored = 0;
inline constexpr uint16_t kDeflate = 8;

// The earliest MS-DOS date and time, 1980-01-01 00:00: day 1, month 1,
// year 0 counted from 1980.
inline constexpr uint16_t kEarliestDosDate = (1 << 5) | 1;
inline constexpr uint16_t kEarliestDosTime = 0;

// Limits applied by ReadDirectory. Every entry of a package is decompressed
// at open, so the sum of the entries' sizes is what memory has to hold.
struct ReadOptions {
  // Most uncompressed bytes all entries together may declare (1 GiB).
  uint64_t max_total_size = uint64_t{1} << 30;
  // Most uncompressed bytes the XML entries (names ending in ".xml" or
  // ".rels", in any case) together may declare (256 MiB). A parsed part
  // takes several times its size, and no real manuscript comes near it;
  // media need no such margin, so they only count towards max_total_size.
  uint64_t max_xml_size = uint64_t{256} << 20;
  // Most entries; also what Writer can write back.
  uint64_t max_entries = 65534;
};

// An entry's metadata as stored, without its sizes and checksum (those
// always describe the data actually written).
struct Header {
  std::string name;  // as stored, not cleaned
  uint16_t version_made_by = 20;
  uint16_t version_needed = 20;
  // General-purpose flags. The data-descriptor bit (3) is dropped on write,
  // since the writer always knows the sizes before the data.
  uint16_t flags = 0;
  uint16_t method = kDeflate;
  uint16_t mod_time = 0;  // MS-DOS time and date, as stored
  uint16_t mod_date = 0;
  // Extra fields of the local and the central header as stored, less any
  // ZIP64 record (its sizes would be stale once the entry is rewritten).
  std::string local_extra;
  std::string central_extra;
  std::string comment;
  uint16_t internal_attrs = 0;
  uint32_t external_attrs = 0;

  // True when the entry stands for a directory: its name ends in "/", or
  // its external attributes carry the MS-DOS or Unix directory mark.
  bool IsDirectory() const;
};

// The header of an entry the program creates: deflate, the earliest
// MS-DOS date (kEarliestDosDate, kEarliestDosTime), no extra fields,
// comment or attributes; the UTF-8 name flag is set when the name is not
// plain ASCII.
Header NewHeader(std::string name);

// One entry of the central directory, located in the archive.
struct Entry {
  Header header;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t size = 0;         // declared uncompressed size
  uint64_t data_offset = 0;  // where the compressed bytes start

  // The compressed bytes as stored in `archive` (the buffer the entry was
  // read from).
  std::string_view Raw(std::string_view archive) const {
    return archive.substr(data_offset, compressed_size);
  }
};

// Reads the end record (ZIP64 too), the central directory and every local
// header of `archive`, in central-directory order. Fails, with a cause that
// says what is wrong, on an empty or truncated buffer, a buffer that holds
// no end record, a multi-volume archive, more than `options.max_entries`
// entries, a directory or local header or entry data that lies outside the
// buffer, on declared sizes beyond `options.max_total_size` in all, beyond
// `options.max_xml_size` for the XML entries in all, or beyond what an
// entry's compressed bytes could inflate to, on two entries of one name
// ("two entries named %q"), and on entries whose local headers and data
// share or overlap bytes with each other or with the central directory
// (the trick of overlapping zip bombs, which make a few kilobytes declare
// gigabytes many times over). Nothing is decompressed and nothing large is
// allocated before these checks pass; the time taken is linear in the
// size of the central directory, give or take a sort of its entries.
base::Result<std::vector<Entry>> ReadDirectory(std::string_view archive,
                                               const ReadOptions& options = {});

// The uncompressed bytes of `entry`, which ReadDirectory found in
// `archive`. Fails on an encrypted entry, a method other than stored and
// deflate, corrupt deflate data, data that does not come to the declared
// size exactly, and a checksum mismatch. Inflating writes into a buffer of
// the declared size and stops where it is full, so an entry that lies about
// its size costs no more than the size it declares.
base::Result<std::string> Extract(std::string_view archive, const Entry& entry);

// Builds an archive in memory, entry by entry, in the order added.
//
// The writer refuses what plain (non-ZIP64) headers cannot describe: more
// than 65534 entries, a name, extra field or comment over 65535 bytes, and
// an entry or offset at or past 4 GiB.
class Writer {
 public:
  Writer();
  ~Writer();
  // Not copyable: it owns the compressor and the archive being built.
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends an entry that holds `data`, compressed with header.method
  // (stored or deflate), with the header's other fields as they are.
  base::Error Add(const Header& header, std::string_view data);

  // Appends an entry whose compressed bytes `raw` are copied as they are:
  // `crc32` and `size` describe the data they decompress to, and
  // header.method says how they are compressed. Used to write an entry
  // read earlier without recompressing it.
  base::Error AddRaw(const Header& header, std::string_view raw, uint32_t crc32, uint64_t size);

  // Appends the central directory and the end record and returns the
  // archive. The writer is spent afterwards: further calls fail.
  base::Result<std::string> Finish();

 private:
  struct Central;
  base::Error append(const Header& header, std::string_view raw, uint32_t crc32, uint64_t size);

  std::string out_;
  std::vector<Central> central_;
  struct Compressor;
  std::unique_ptr<Compressor> compressor_;
  bool finished_ = false;
};

// The CRC-32 of `data`, as ZIP records it.
uint32_t Crc32(std::string_view data);

}  // namespace docx::zip
