/*
 * Exercises the ZIP reader and writer from two sides: archives the Writer builds must come back
 * unchanged, and hand-made ones must be read or refused with a given message. build() turns a
 * RawArchive of RawEntry values into bytes on its own, so a test can set sizes, offsets and flags
 * that contradict each other. Problems in the archive's structure are expected from ReadDirectory,
 * problems inside an entry from Extract, which runs on what ReadDirectory returned. deflated()
 * borrows the Writer to get compressed bytes, so the hand-made deflate entries depend on the
 * Writer and ReadDirectory working. Entry::Raw returns a view, so the archive string has to
 * outlive the entries' use.
 */
#include "docx/zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docx::zip {
namespace {

// Writes the low 16 bits of v, low byte first as ZIP stores numbers: 0x0102 becomes 02 01. The
// parameter is 64 bits wide so that sizes and offsets can be passed without casts; higher bits are
// dropped, so 70000 would be written as 4464.
void put16(std::string& out, uint64_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char((v >> 8) & 0xff));
}
// Low half first, which keeps the four bytes little-endian. Bits above 32 are lost, so a larger
// value needs the ZIP64 fields.
void put32(std::string& out, uint64_t v) {
  put16(out, v & 0xffff);
  put16(out, (v >> 16) & 0xffff);
}
void put64(std::string& out, uint64_t v) {
  put32(out, v & 0xffffffff);
  put32(out, v >> 32);
}

// One entry of a hand-made archive: every field as it goes on disk, so that
// tests can write what our writer never would.
struct RawEntry {
  std::string name = "a.txt";
  uint16_t made_by = 20;
  uint16_t flags = 0;
  uint16_t method = kStored;
  // A separate value makes the local header contradict the central directory, which takes its
  // method from `method`.
  uint16_t local_method = 0xFFFF;  // 0xFFFF: same as method
  uint16_t time = 0x6C21, date = 0x5A8F;
  std::string stored;               // the bytes after the local header
  // Goes into both headers, so a wrong value is consistent between them and shows up when the data
  // is checked.
  uint32_t crc = 0;                 // 0: the CRC of `plain`
  // Supplies the default CRC and uncompressed size and is never written itself. A stored entry
  // therefore has to set `stored` to the same bytes to be valid.
  std::string plain;                // what `stored` decompresses to
  // Set by hand when `stored` holds more than the data, such as a trailing data descriptor, or
  // when the entry is meant to claim bytes it does not have.
  uint64_t csize = UINT64_MAX;      // UINT64_MAX: stored.size()
  uint64_t usize = UINT64_MAX;      // UINT64_MAX: plain.size()
  std::string local_extra, central_extra;
  bool zip64_sizes = false;         // put the sizes in a ZIP64 extra record
  uint64_t offset_shift = 0;        // added to the local header offset
  // An index into RawArchive::entries. The entry's own local header and data are still written,
  // but the directory no longer leads to them.
  int point_at = -1;                // >= 0: the directory names that entry's local header instead
};

struct RawArchive {
  std::vector<RawEntry> entries;
  bool zip64_end = false;
  uint64_t dir_offset_shift = 0;
};

// Writes the local headers with their data, then the central directory, then the optional ZIP64
// end records, then the end record. The order matters: the directory needs the local offsets, and
// the end records need the directory's start and length, all of which are measured from out.size()
// along the way.
std::string build(const RawArchive& a) {
  std::string out;
  std::vector<uint64_t> offsets;
  for (const RawEntry& e : a.entries) {
    offsets.push_back(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.local_method == 0xFFFF ? e.method : e.local_method);
    put16(out, e.time);
    put16(out, e.date);
    put32(out, e.crc ? e.crc : Crc32(e.plain));
    // Both local sizes stay zero, whatever the flags say, so the central directory is the one
    // place that tells how long the data is.
    put32(out, 0);
    put32(out, 0);
    put16(out, e.name.size());
    put16(out, e.local_extra.size());
    out += e.name + e.local_extra + e.stored;
  }
  uint64_t dir = out.size();
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const RawEntry& e = a.entries[i];
    uint64_t csize = e.csize == UINT64_MAX ? e.stored.size() : e.csize;
    uint64_t usize = e.usize == UINT64_MAX ? e.plain.size() : e.usize;
    std::string extra = e.central_extra;
    if (e.zip64_sizes) {
      // A ZIP64 extra record: id 1, then 16 for the two 8-byte sizes that follow. The uncompressed
      // size comes first here, while the 32-bit fields of the central header below put the
      // compressed size first.
      std::string z;
      put16(z, 1);
      put16(z, 16);
      put64(z, usize);
      put64(z, csize);
      // The ZIP64 record goes ahead of the entry's own extra bytes, so a reader has to cut it out
      // and keep what comes after.
      extra = z + extra;
    }
    put32(out, 0x02014b50);
    put16(out, e.made_by);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, e.time);
    put16(out, e.date);
    put32(out, e.crc ? e.crc : Crc32(e.plain));
    // All ones in a 32-bit size field tells the reader to look in the ZIP64 record. The local
    // header offset below keeps its real value, which is why the record holds no offset.
    put32(out, e.zip64_sizes ? 0xFFFFFFFF : csize);
    put32(out, e.zip64_sizes ? 0xFFFFFFFF : usize);
    put16(out, e.name.size());
    put16(out, extra.size());
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, (e.point_at >= 0 ? offsets[size_t(e.point_at)] : offsets[i]) + e.offset_shift);
    out += e.name + extra;
  }
  // Taken before any end record is appended, since those do not count as part of the directory.
  uint64_t dir_size = out.size() - dir;
  uint64_t dir_offset = dir + a.dir_offset_shift;
  if (a.zip64_end) {
    // Remembered before the record is written, because the locator after it has to point back to
    // this offset.
    uint64_t end64 = out.size();
    put32(out, 0x06064b50);
    // The length of the rest of the record, without the 4-byte signature and this 8-byte field: 2
    // + 2 + 4 + 4 + 4 * 8 = 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, a.entries.size());
    put64(out, a.entries.size());
    put64(out, dir_size);
    put64(out, dir_offset);
    // The ZIP64 locator sits directly before the ordinary end record, where a reader looks for it:
    // disk number, offset of the ZIP64 end record, number of disks.
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, end64);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // With ZIP64 end records the ordinary fields are filled with ones, which sends the reader to the
  // wider ones. A count of 70000 would not fit into 16 bits anyway.
  put16(out, a.zip64_end ? 0xFFFF : a.entries.size());
  put16(out, a.zip64_end ? 0xFFFF : a.entries.size());
  put32(out, a.zip64_end ? 0xFFFFFFFF : dir_size);
  put32(out, a.zip64_end ? 0xFFFFFFFF : dir_offset);
  put16(out, 0);
  return out;
}

// Gets a bare deflate stream by writing a one-entry archive and cutting out that entry's
// compressed bytes. The result is copied into a string because Raw points into `zip`, which is
// gone on return.
std::string deflated(std::string_view plain) {
  Writer w;
  EXPECT_TRUE(w.Add(NewHeader("x"), plain).ok());
  std::string zip = w.Finish().value();
  auto dir = ReadDirectory(zip).value();
  return std::string(dir[0].Raw(zip));
}

// Reads every entry, failing the test on any error.
std::vector<std::string> extractAll(std::string_view zip, const std::vector<Entry>& dir) {
  std::vector<std::string> out;
  for (const Entry& e : dir) {
    auto data = Extract(zip, e);
    EXPECT_TRUE(data.ok()) << e.header.name << ": " << data.error().message();
    // A failed entry still adds an empty string, so that results keep the same index as their
    // entries in `dir`.
    out.push_back(data.ok() ? *data : "");
  }
  return out;
}

// Sets each field to something other than its default where the round trip could lose it; the
// tests change the name and method for further entries.
Header storedHeader() {
  Header h;
  h.name = "word/media/image1.png";
  h.version_made_by = 0x031E;  // Unix, 3.0
  h.version_needed = 10;
  h.flags = 0x0800;
  h.method = kStored;
  h.mod_time = 0x7A5B;  // 15:18:54
  h.mod_date = 0x5B21;  // 2025-09-01
  // The length is given because the bytes contain a zero, at which a plain literal would end after
  // three characters. One record: 2 bytes of id, 2 of length (5), 5 of data, 9 in all.
  h.local_extra = std::string("UT\x05\x00\x03\x11\x22\x33\x44", 9);
  // The same record followed by an empty one of 4 bytes, 13 in all. Being different from
  // local_extra, it shows up if the two fields are swapped.
  h.central_extra = std::string("UT\x05\x00\x03\x11\x22\x33\x44\xCA\xFE\x00\x00", 13);
  h.comment = "kept";
  h.internal_attrs = 1;
  // The Unix mode is in the upper 16 bits: 0x81A4 is octal 100644, a regular file.
  h.external_attrs = 0x81A40000;
  return h;
}

// Compares field by field, so a failure names the field and the rest are still checked. A field
// added to Header has to be added here too, or its loss goes unnoticed.
void expectSameHeader(const Header& a, const Header& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.version_made_by, b.version_made_by);
  EXPECT_EQ(a.version_needed, b.version_needed);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.method, b.method);
  EXPECT_EQ(a.mod_time, b.mod_time);
  EXPECT_EQ(a.mod_date, b.mod_date);
  EXPECT_EQ(a.local_extra, b.local_extra);
  EXPECT_EQ(a.central_extra, b.central_extra);
  EXPECT_EQ(a.comment, b.comment);
  EXPECT_EQ(a.internal_attrs, b.internal_attrs);
  EXPECT_EQ(a.external_attrs, b.external_attrs);
}

TEST(Zip, HeadersAndDataSurviveAWriteAndRead) {
  Header stored = storedHeader();
  Header deflate = stored;
  deflate.name = "word/document.xml";
  deflate.method = kDeflate;
  // A long run of one byte is sure to shrink, which the compressed_size check below relies on.
  const std::string xml(5000, 'x');
  Writer w;
  ASSERT_TRUE(w.Add(stored, "\x89PNG binary").ok());
  ASSERT_TRUE(w.Add(deflate, xml).ok());
  ASSERT_TRUE(w.Add(NewHeader("word/comments.xml"), "<c/>").ok());
  std::string zip = w.Finish().value();

  auto dir = ReadDirectory(zip);
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  ASSERT_EQ(dir->size(), 3u);
  expectSameHeader((*dir)[0].header, stored);
  expectSameHeader((*dir)[1].header, deflate);
  EXPECT_LT((*dir)[1].compressed_size, xml.size());

  const Header& created = (*dir)[2].header;
  EXPECT_EQ(created.method, kDeflate);
  // 1980-01-01 00:00: a created entry carries the earliest valid MS-DOS
  // date, never the invalid zero date (month 0, day 0).
  EXPECT_EQ(created.mod_time, 0);
  EXPECT_EQ(created.mod_date, (1 << 5) | 1);
  EXPECT_EQ(created.flags, 0);
  EXPECT_TRUE(created.local_extra.empty() && created.central_extra.empty() && created.comment.empty());
  EXPECT_EQ(created.external_attrs, 0u);

  EXPECT_EQ(extractAll(zip, *dir), (std::vector<std::string>{"\x89PNG binary", xml, "<c/>"}));
}

TEST(Zip, CopyingEntriesRawReproducesTheArchive) {
  Writer w;
  ASSERT_TRUE(w.Add(storedHeader(), "stored bytes").ok());
  Header d = storedHeader();
  d.name = "b.xml";
  d.method = kDeflate;
  ASSERT_TRUE(w.Add(d, std::string(3000, 'q') + "tail").ok());
  std::string zip = w.Finish().value();

  auto dir = ReadDirectory(zip).value();
  Writer copy;
  // Entries come in central-directory order, the order they were added, so the copy can match byte
  // for byte, offsets included.
  for (const Entry& e : dir) ASSERT_TRUE(copy.AddRaw(e.header, e.Raw(zip), e.crc32, e.size).ok());
  EXPECT_EQ(copy.Finish().value(), zip);
}

TEST(Zip, DataDescriptorsAndZip64RecordsAreDroppedOnRewrite) {
  // As some streaming writers leave them: sizes only in the central
  // directory (flag 3) and in ZIP64 extra records, ZIP64 end records.
  RawArchive a;
  RawEntry e;
  e.name = "word/document.xml";
  e.flags = 0x0008;
  e.method = kDeflate;
  e.plain = "<w:document/>";
  e.stored = deflated(e.plain);
  e.zip64_sizes = true;
  // The literal is split because a hex escape takes in every hex digit that follows, and "abcd"
  // would be read as part of \x00. The record is a 2-byte id, a length of 4 and 4 bytes of data.
  e.central_extra = std::string("\x0A\x00\x04\x00" "abcd", 8);
  a.entries.push_back(e);
  a.zip64_end = true;
  std::string zip = build(a);

  auto dir = ReadDirectory(zip);
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  ASSERT_EQ(dir->size(), 1u);
  const Entry& got = (*dir)[0];
  EXPECT_EQ(got.size, e.plain.size());
  EXPECT_EQ(got.compressed_size, e.stored.size());
  EXPECT_EQ(got.header.central_extra, e.central_extra);  // the ZIP64 record is gone
  EXPECT_EQ(got.header.mod_time, e.time);
  EXPECT_EQ(got.header.mod_date, e.date);
  EXPECT_EQ(extractAll(zip, *dir)[0], e.plain);

  Writer w;
  ASSERT_TRUE(w.AddRaw(got.header, got.Raw(zip), got.crc32, got.size).ok());
  std::string again = w.Finish().value();
  auto dir2 = ReadDirectory(again).value();
  EXPECT_EQ(dir2[0].header.flags, 0);  // no data descriptor follows
  // The expected header is the one read before, with its flags cleared; the data-descriptor bit
  // was the sole flag set.
  expectSameHeader(dir2[0].header, [&] {
    Header h = got.header;
    h.flags = 0;
    return h;
  }());
  EXPECT_EQ(extractAll(again, dir2)[0], e.plain);
}

TEST(Zip, DirectoriesAreRecognised) {
  struct Case {
    std::string name;
    uint16_t made_by;
    uint32_t attrs;
    bool dir;
  };
  // The high byte of made_by names the host system and so decides how attrs is read: 0 and 11 use
  // the MS-DOS bit 0x10, 3 uses the Unix file type in the upper 16 bits. A name ending in "/" is
  // enough without any attributes.
  const Case cases[] = {
      {"word/", 20, 0, true},
      {"word", 0x0014, 0x10, true},            // MS-DOS directory bit
      {"word", 0x0B14, 0x10, true},            // NTFS
      {"word", 0x0614, 0x10, false},           // host 6: attributes not understood
      {"word", 0x031E, 0x41ED0000, true},      // Unix drwxr-xr-x
      {"word", 0x031E, 0x81A40000, false},     // Unix regular file
      {"word/document.xml", 20, 0, false},
  };
  for (const Case& c : cases) {
    Header h;
    h.name = c.name;
    h.version_made_by = c.made_by;
    h.external_attrs = c.attrs;
    EXPECT_EQ(h.IsDirectory(), c.dir) << c.name << " " << c.made_by;
  }
}

TEST(Zip, ArchiveProblemsAreRefusedBeforeAnythingIsInflated) {
  // Written by the real Writer and then cut for the truncation cases. "truncated body" joins the
  // first 40 bytes to the last 22, the end record, whose directory offset now points beyond the 62
  // bytes left.
  std::string good;
  {
    Writer w;
    ASSERT_TRUE(w.Add(NewHeader("word/document.xml"), std::string(2000, 'z')).ok());
    good = w.Finish().value();
  }
  auto one = [](RawEntry e) {
    RawArchive a;
    a.entries.push_back(std::move(e));
    return build(a);
  };
  RawEntry plain;
  plain.plain = plain.stored = "hello";

  struct Case {
    const char* what;
    std::string bytes;
    const char* cause;
    // The two limits default to those of ReadOptions, so cases that leave them out run against the
    // normal limits.
    uint64_t limit = uint64_t{1} << 30;
    uint64_t xml_limit = uint64_t{256} << 20;
  };
  auto named = [&](std::vector<std::string> names) {
    RawArchive a;
    for (const std::string& n : names) {
      a.entries.push_back(plain);
      a.entries.back().name = n;
    }
    return a;
  };
  std::vector<Case> cases = {
      {"empty file", "", "the file is empty"},
      {"not a zip", "<w:document>not a zip at all</w:document>", "no zip end record"},
      {"truncated end", good.substr(0, good.size() - 5), "no zip end record"},
      {"truncated body", good.substr(0, 40) + good.substr(good.size() - 22), "lies outside the archive"},
      {"directory offset past the end", [&] {
         RawArchive a;
         a.entries.push_back(plain);
         a.dir_offset_shift = 1000;
         return build(a);
       }(), "lies outside the archive"},
      {"local header offset past the end", [&] {
         RawEntry e = plain;
         e.offset_shift = 5000;
         return one(e);
       }(), "local header missing or outside the archive"},
      {"data past the end", [&] {
         RawEntry e = plain;
         // Both sizes are raised alike, as a stored entry needs, so the fault is that the data
         // would reach past the end of the buffer.
         e.csize = 1 << 20;
         e.usize = 1 << 20;
         return one(e);
       }(), "lie outside the archive"},
      {"declared size over the limit", [&] {
         RawEntry e;
         e.method = kDeflate;
         e.plain = "x";
         e.stored = deflated("x");
         // 3 GiB still fits in 32 bits, but the shift has to be done in 64 because int would
         // overflow. A few compressed bytes could not inflate to this either, so the expected
         // message also fixes that the total is checked before the ratio.
         e.usize = uint64_t{3} << 30;
         e.zip64_sizes = true;
         return one(e);
       }(), "entries declare more than 1073741824 bytes uncompressed in all"},
      {"declared size beyond any deflate ratio", [&] {
         RawEntry e;
         e.method = kDeflate;
         e.plain = "x";
         e.stored = deflated("x");
         // 100 MiB stays below the total limit, and the default name is not an XML one, so the
         // ratio is what refuses it.
         e.usize = 100 << 20;
         return one(e);
       }(), "more than deflate can produce"},
      {"entries together over the limit", [&] {
         RawArchive a;
         RawEntry e;
         e.plain = e.stored = std::string(600, 'a');
         // Two entries of 600 bytes pass a limit of 1000 one at a time and break it together, at
         // 1200. The second gets its own name so that the duplicate check does not apply.
         a.entries = {e, e};
         a.entries[1].name = "b.txt";
         return build(a);
       }(), "entries declare more than 1000 bytes", 1000},
      {"too many entries", [&] {
         RawArchive a;
         for (int i = 0; i < 70000; ++i) {
           a.entries.push_back(plain);
           a.entries.back().name = std::to_string(i);
         }
         // Needed to state the count at all, as the ordinary end record has 16 bits for it.
         a.zip64_end = true;
         return build(a);
       }(), "70000 entries, more than the 65534 supported"},
      {"methods disagree", [&] {
         RawEntry e = plain;
         e.local_method = kDeflate;
         return one(e);
       }(), "disagree on the method"},
      {"XML entries together over their limit", [&] {
         RawArchive a;
         RawEntry e;
         e.plain = e.stored = std::string(600, 'a');
         // The XML entries come to 600 and then 1200 bytes, so the third entry is the one named.
         // Were the media entry counted, word/document.xml would already cross the limit and be
         // named instead.
         a.entries = {e, e, e};
         a.entries[0].name = "word/media/big.png";  // media count only towards the whole
         a.entries[1].name = "word/document.xml";
         a.entries[2].name = "word/_rels/document.xml.RELS";
         return build(a);
       }(), "XML parts declare more than 1000 bytes uncompressed in all, the most a package may hold "
            "(entry \"word/_rels/document.xml.RELS\" declares 600 bytes)", 1 << 20, 1000},
      {"the default XML limit", [&] {
         RawEntry e;
         e.name = "word/document.xml";
         e.method = kDeflate;
         e.plain = "x";
         e.stored = std::string(300 << 10, 'x');  // never inflated: the sizes alone refuse it
         // Deflate reaches about 1032 to 1, so 300 KiB could just yield 317,030,400 bytes, more
         // than the 314,572,800 declared. The entry is thus possible by ratio and below the total
         // limit, and the XML limit decides.
         e.usize = 300 << 20;
         return one(e);
       }(), "XML parts declare more than 256 MiB uncompressed in all"},
      {"two entries of one name", build(named({"word/document.xml", "word/styles.xml", "word/document.xml"})),
       "two entries named \"word/document.xml\""},
      {"entries share one local header", [&] {
         RawArchive a = named({"a", "b", "c"});
         a.entries[2].point_at = 0;
         return build(a);
       }(), "entries \"a\" and \"c\" share or overlap their data"},
      {"data runs into the next local header", [&] {
         RawArchive a = named({"a", "b"});
         a.entries[0].stored += "12345";
         a.entries[0].plain = a.entries[0].stored;
         // "hello12345" is 10 bytes and 13 are declared, so the last three fall into the local
         // header of "b" while staying inside the archive.
         a.entries[0].csize = a.entries[0].usize = a.entries[0].stored.size() + 3;
         return build(a);
       }(), "entries \"a\" and \"b\" share or overlap their data"},
      {"data runs into the central directory", [&] {
         RawArchive a = named({"a"});
         // Declares 15 bytes where 5 are stored. The extra ten land in the central directory,
         // which is longer than that, so the data still lies within the buffer.
         a.entries[0].csize = a.entries[0].usize = a.entries[0].stored.size() + 10;
         return build(a);
       }(), "entry \"a\" overlaps the central directory"},
  };
  for (const Case& c : cases) {
    ReadOptions opts;
    opts.max_total_size = c.limit;
    opts.max_xml_size = c.xml_limit;
    auto dir = ReadDirectory(c.bytes, opts);
    ASSERT_FALSE(dir.ok()) << c.what;
    EXPECT_NE(dir.error().message().find(c.cause), std::string::npos)
        << c.what << ": " << dir.error().message();
  }
}

TEST(Zip, MediaAndSeparateEntriesPassTheBombChecks) {
  // The XML limit leaves media alone, entries that follow each other
  // closely do not overlap, and a data descriptor between them is room the
  // checks allow for.
  RawArchive a;
  RawEntry media;
  media.name = "word/media/image1.PNG";
  media.plain = media.stored = std::string(5000, 'p');
  RawEntry doc;
  doc.name = "word/document.xml";
  doc.plain = doc.stored = std::string(900, 'd');
  RawEntry described = doc;
  described.name = "word/styles.xml";
  described.plain = "s";
  described.flags = 0x0008;
  described.stored = "s";
  put32(described.stored, 0x08074b50);  // the descriptor, after the data
  put32(described.stored, Crc32("s"));
  put32(described.stored, 1);
  put32(described.stored, 1);
  // Keeps the 16 descriptor bytes out of the data; without it the compressed size would be 17.
  described.csize = 1;
  a.entries = {media, doc, described};
  std::string zip = build(a);
  ReadOptions opts;
  // The media entry alone is 5000 bytes, while the XML entries come to 901, so the archive passes
  // as long as media is left out of this sum.
  opts.max_xml_size = 1000;
  auto dir = ReadDirectory(zip, opts);
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  EXPECT_EQ(extractAll(zip, *dir), (std::vector<std::string>{media.plain, doc.plain, "s"}));
}

TEST(Zip, EntryProblemsAreRefusedWhenExtracting) {
  const std::string text = std::string(10000, '0');
  struct Case {
    const char* what;
    RawEntry entry;
    const char* cause;
  };
  // Starts from a valid deflate entry and applies `change` last, so each case differs from a good
  // one in the fields it touches.
  auto entry = [&](auto change) {
    RawEntry e;
    e.method = kDeflate;
    e.plain = text;
    e.stored = deflated(text);
    change(e);
    return e;
  };
  // Each fault has to get through ReadDirectory first, so the declared sizes stay within what the
  // compressed bytes could inflate to: 40 bytes could give about 41,000, well over the 10000
  // declared. Those 0xFF bytes are corrupt from the start, because their first bits select
  // deflate's reserved block type 3.
  const Case cases[] = {
      {"bad checksum", entry([](RawEntry& e) { e.crc = 0x12345678; }), "checksum error"},
      {"encrypted", entry([](RawEntry& e) { e.flags = 0x0001; }), "encrypted entries are not supported"},
      {"strong encryption", entry([](RawEntry& e) { e.flags = 0x0040; }), "encrypted entries are not supported"},
      {"bzip2", entry([](RawEntry& e) { e.method = 12; }), "compression method 12 is not supported"},
      {"inflates beyond its declared size", entry([](RawEntry& e) { e.usize = 100; }),
       "inflates to more than the declared 100 bytes"},
      {"inflates short of its declared size", entry([](RawEntry& e) { e.usize = 20000; }),
       "inflates to 10000 bytes, not the declared 20000"},
      {"corrupt deflate data", entry([](RawEntry& e) { e.stored = std::string(40, '\xFF'); }),
       "corrupt deflate data"},
      {"stored sizes disagree", entry([](RawEntry& e) {
         // `plain` is still the long text, so the checksum would not match either; the expected
         // message fixes that the sizes are compared first.
         e.method = kStored;
         e.stored = "abc";
         e.usize = 4;
       }), "stored entry declares 4 bytes but holds 3"},
  };
  for (const Case& c : cases) {
    RawArchive a;
    a.entries.push_back(c.entry);
    std::string zip = build(a);
    auto dir = ReadDirectory(zip);
    ASSERT_TRUE(dir.ok()) << c.what << ": " << dir.error().message();
    auto data = Extract(zip, (*dir)[0]);
    ASSERT_FALSE(data.ok()) << c.what;
    EXPECT_NE(data.error().message().find(c.cause), std::string::npos)
        << c.what << ": " << data.error().message();
  }
}

TEST(Zip, WriterRefusesWhatPlainHeadersCannotHold) {
  Writer w;
  Header h = NewHeader("x");
  h.method = 12;
  EXPECT_FALSE(w.Add(h, "data").ok());
  // A new header brings the method back to deflate, leaving the name, over the 65535 bytes its
  // length field can state, as the one reason to refuse.
  h = NewHeader(std::string(70000, 'n'));
  EXPECT_FALSE(w.Add(h, "data").ok());
  // Refused entries leave the writer usable, so an archive without entries can still be finished.
  // The second Finish fails because the first one spent the writer.
  EXPECT_TRUE(w.Finish().ok());
  EXPECT_FALSE(w.Finish().ok());
  // The "ï" is not ASCII, which sets bit 11, the mark for UTF-8 names.
  EXPECT_EQ(NewHeader("naïve.xml").flags, 0x0800);
}

}  // namespace
}  // namespace docx::zip
