// Packages made to hurt: bombs, lies and look-alikes, each refused with a
// message that says what is wrong. Every input is built here from bytes;
// the bombs are small streams that would inflate to hundreds of megabytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/testing.h"
#include "docx/zip.h"

namespace docx {
namespace {

void put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char((v >> 8) & 0xff));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// A deflate stream that inflates to `n` (at least 1) bytes "a" from about
// n/160 bytes: one literal, then copies of 258 bytes from one byte back,
// in a single block of fixed codes. No compressor needs to see the output.
std::string deflateBomb(uint64_t n) {
  std::string out;
  uint64_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t v, int len) {
    acc |= uint64_t(v) << bits;
    bits += len;
    while (bits >= 8) {
      out.push_back(char(acc & 0xff));
      acc >>= 8;
      bits -= 8;
    }
  };
  // Huffman codes go most significant bit first, the rest least first.
  auto reversed = [](uint32_t c, int len) {
    uint32_t r = 0;
    for (int i = 0; i < len; ++i) r |= ((c >> i) & 1) << (len - 1 - i);
    return r;
  };
  const uint32_t literalA = reversed(0x30 + 'a', 8), copy258 = reversed(0xC5, 8);
  put(1, 1);  // the last block
  put(1, 2);  // fixed codes
  put(literalA, 8);
  uint64_t left = n - 1;
  for (; left >= 258; left -= 258) {
    put(copy258, 8);
    put(0, 5);  // distance 1
  }
  for (; left > 0; --left) put(literalA, 8);
  put(0, 7);  // end of block
  if (bits) put(0, 8 - bits);
  return out;
}

// A package of the entries as given, through the writer's raw path, so that
// sizes and checksums may lie.
struct RawPart {
  std::string name;
  std::string raw;
  uint32_t crc;
  uint64_t size;
};
std::string rawPackage(const std::vector<RawPart>& parts) {
  zip::Writer w;
  for (const RawPart& p : parts) {
    base::Error err = w.AddRaw(zip::NewHeader(p.name), p.raw, p.crc, p.size);
    EXPECT_TRUE(err.ok()) << err.message();
  }
  return w.Finish().value();
}

// Deflated entries exactly as given, duplicates included.
std::string entries(const std::vector<testdoc::Part>& parts) {
  zip::Writer w;
  for (const testdoc::Part& p : parts) EXPECT_TRUE(w.Add(zip::NewHeader(p.name), p.data).ok());
  return w.Finish().value();
}

// One local header with the main part, named by `count` directory
// entries: "word/document.xml", then "word/p01.xml" and on.
std::string sharedHeaderBomb(int count) {
  const std::string doc = testdoc::MainPart("<w:p><w:r><w:t>" + std::string(2000, 'x') + "</w:t></w:r></w:p>");
  zip::Writer w;
  EXPECT_TRUE(w.Add(zip::NewHeader("word/document.xml"), doc).ok());
  const std::string one = w.Finish().value();
  const auto dir = zip::ReadDirectory(one).value();
  const zip::Entry& e = dir[0];
  std::string out = one.substr(0, e.data_offset + e.compressed_size);
  const size_t dir_offset = out.size();
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "word/p%02d.xml", i);
    const std::string n = i == 0 ? "word/document.xml" : name;
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    put16(out, 0);
    put16(out, zip::kDeflate);
    put32(out, 0);  // time and date
    put32(out, e.crc32);
    put32(out, uint32_t(e.compressed_size));
    put32(out, uint32_t(e.size));
    put16(out, uint32_t(n.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, 0);  // every entry at the one local header
    out += n;
  }
  const size_t dir_size = out.size() - dir_offset;
  put32(out, 0x06054b50);
  put32(out, 0);
  put16(out, uint32_t(count));
  put16(out, uint32_t(count));
  put32(out, uint32_t(dir_size));
  put32(out, uint32_t(dir_offset));
  put16(out, 0);
  return out;
}

// A compound file as Word writes for a password-protected document (its
// streams named in UTF-16) or for a Word 97-2003 one.
std::string compoundFile(const std::vector<std::string>& streams) {
  std::string out("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.resize(512, '\0');
  for (const std::string& s : streams) {
    std::string entry;
    for (char c : s) {
      entry.push_back(c);
      entry.push_back('\0');
    }
    entry.resize(128, '\0');
    out += entry;
  }
  out.resize(4096, '\0');
  return out;
}

std::string utf16(std::string_view ascii, bool bigEndian, bool bom) {
  std::string out;
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (bigEndian) out.push_back('\0');
    out.push_back(c);
    if (!bigEndian) out.push_back('\0');
  }
  return out;
}

std::string para(std::string_view content) { return "<w:p>" + std::string(content) + "</w:p>"; }
std::string run(std::string_view text) { return "<w:r><w:t>" + std::string(text) + "</w:t></w:r>"; }

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(Hostile, EveryPackageIsRefusedWithWhatIsWrong) {
  const std::string tabs = [] {
    std::string s = "<w:r>";
    for (int i = 0; i < 1200000; ++i) s += "<w:tab/>";
    return s + "</w:r>";
  }();
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // the whole message, or its start when it ends in "..."
  };
  const std::string lie = deflateBomb(64 * kMiB);
  const Case cases[] = {
      {"a main part that inflates to 600 MB", rawPackage({{"word/document.xml", deflateBomb(600000000), 0, 600000000}}),
       "in.docx is not a readable .docx (zip): XML parts declare more than 256 MiB uncompressed in all, the most a "
       "package may hold (entry \"word/document.xml\" declares 600000000 bytes)"},
      {"XML parts that are over the limit together",
       rawPackage({{"word/document.xml", deflateBomb(150 * kMiB), 0, 150 * kMiB},
                   {"word/styles.xml", deflateBomb(150 * kMiB), 0, 150 * kMiB}}),
       "in.docx is not a readable .docx (zip): XML parts declare more than 256 MiB uncompressed in all, the most a "
       "package may hold (entry \"word/styles.xml\" declares 157286400 bytes)"},
      {"a bomb that declares less than it holds", rawPackage({{"word/document.xml", lie, 0, kMiB}}),
       "reading word/document.xml from in.docx: data inflates to more than the declared 1048576 bytes"},
      {"61 entries at one local header", sharedHeaderBomb(61),
       "in.docx is not a readable .docx (zip): entries \"word/document.xml\" and \"word/p01.xml\" share or overlap "
       "their data, as zip bombs do"},
      {"two main parts",
       entries({{"word/document.xml", testdoc::MainPart(para(run("read")))},
                {"word/document.xml", testdoc::MainPart(para(run("shown")))}}),
       "in.docx is not a readable .docx (zip): two entries named \"word/document.xml\""},
      {"two names for the main part",
       entries({{"word/document.xml", testdoc::MainPart(para(run("read")))},
                {"Word/./Document.xml", testdoc::MainPart(para(run("shown")))}}),
       "in.docx is not a readable .docx (zip): entries \"word/document.xml\" and \"Word/./Document.xml\" name the "
       "same part"},
      {"password-protected", compoundFile({"Root Entry", "EncryptionInfo", "EncryptedPackage"}),
       "in.docx is password-protected; open it in Word and save it without a password"},
      {"Word 97-2003", compoundFile({"Root Entry", "WordDocument", "1Table"}),
       "in.docx is a Word 97-2003 file, not a .docx; open it in Word and save it as a .docx"},
      {"a UTF-16 main part", testdoc::Package(utf16(testdoc::MainPart(para(run("hi"))), false, true)),
       "parsing word/document.xml: the part is UTF-16; only UTF-8 parts are read"},
      {"a UTF-16 main part without a byte order mark",
       testdoc::Package(utf16(testdoc::MainPart(para(run("hi"))), true, false)),
       "parsing word/document.xml: the part is UTF-16; only UTF-8 parts are read"},
      {"one paragraph of over 4 MiB in one run",
       testdoc::Package(testdoc::MainPart(para(run("short")) + para(run(std::string(4 * kMiB + 1, 'a'))) + para(run("after")))),
       "in.docx: paragraph 1 holds more than 4 MiB of text, the most one paragraph may hold"},
      {"one paragraph of over 4 MiB in many runs",
       testdoc::Package(testdoc::MainPart(
           para(run(std::string(kMiB, 'a')) + run(std::string(kMiB, 'b')) + run(std::string(kMiB, 'c')) +
                "<w:ins w:id=\"1\">" + run(std::string(kMiB, 'd')) + "</w:ins>" + run("!")))),
       "in.docx: paragraph 0 holds more than 4 MiB of text, the most one paragraph may hold"},
      {"text and a million tabs",
       testdoc::Package(testdoc::MainPart(para(run(std::string(3 * kMiB, 'a')) + tabs) + "<w:sectPr/>")),
       "in.docx: paragraph 0 holds more than 4 MiB of text, the most one paragraph may hold"},
      {"a nested paragraph over the limit",
       testdoc::Package(testdoc::MainPart(para(run("outer") + "<w:r><w:txbxContent>" +
                                                para(run(std::string(5 * kMiB, 'n'))) + "</w:txbxContent></w:r>"))),
       "in.docx: paragraph 1 holds more than 4 MiB of text, the most one paragraph may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = openBytes(c.bytes, "in.docx");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().message(), c.message);
  }
}

TEST(Hostile, PackagesWithinTheLimitsOpen) {
  // Near the paragraph limit, in paragraphs that are each within it (a
  // nested one counting apart from the paragraph around it), and a main
  // part built by the bomb maker itself, declared honestly.
  const std::string big(3 * kMiB, 'a');
  auto d = openBytes(testdoc::Package(testdoc::MainPart(
                         para(run(big)) + para(run(big)) +
                         para(run(big) + "<w:r><w:txbxContent>" + para(run(big)) + "</w:txbxContent></w:r>"))),
                     "in.docx");
  ASSERT_TRUE(d.ok()) << d.error().message();
  EXPECT_EQ((*d)->BodyParagraphs().size(), 4u);
  EXPECT_EQ((*d)->BodyParagraphs()[3].Text(), big);

  const std::string prefix = testdoc::MainPart(para(run(std::string(4 * kMiB - 64, 'a'))));
  ASSERT_TRUE(openBytes(testdoc::Package(prefix), "in.docx").ok());

  const std::string inflated(1000000, 'a');
  // The bomb maker's streams are real: this one inflates to what it says.
  const std::string bomb = rawPackage({{"word/document.xml", deflateBomb(inflated.size()), zip::Crc32(inflated),
                                        inflated.size()}});
  const auto dir = zip::ReadDirectory(bomb);
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  auto data = zip::Extract(bomb, dir.value()[0]);
  ASSERT_TRUE(data.ok()) << data.error().message();
  EXPECT_EQ(*data, inflated);
}

}  // namespace
}  // namespace docx
