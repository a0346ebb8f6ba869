#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "docx/internal/xml_write.h"
#include "docx/xml.h"

namespace docx::xml {
namespace {

// The escaping rules of Serialize, a byte at a time, to hold the bulk
// copies to.
std::string slowEscape(std::string_view s, bool inAttribute) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '&': out += "&amp;"; ++i; continue;
      case '<': out += "&lt;"; ++i; continue;
      case '>': out += "&gt;"; ++i; continue;
      case '"': out += "&quot;"; ++i; continue;
      case '\'': out += "&apos;"; ++i; continue;
      case '\t': out += inAttribute ? "&#x9;" : "\t"; ++i; continue;
      case '\n': out += inAttribute ? "&#xA;" : "\n"; ++i; continue;
      case '\r': out += inAttribute ? "&#xD;" : "\r"; ++i; continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    if (c < 0x20) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
    const char32_t r = d.rune;
    const bool xmlChar = (r >= 0x80 && r <= 0xD7FF) || (r >= 0xE000 && r <= 0xFFFD) || (r >= 0x10000 && r <= 0x10FFFF);
    if (!d.valid) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out += xmlChar ? std::string(s.substr(i, size_t(d.size))) : "\xEF\xBF\xBD";
    i += size_t(d.size);
  }
  return out;
}

const std::vector<std::string>& cases() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v = {
        "",
        "a",
        "Georgia",
        "preserve",
        "&",
        "<>&\"'",
        "a&b<c>d\"e'f",
        "tab\there, line\nfeed, return\r.",
        "\x01\x1f\x7f",
        // Two- and three-byte sequences on the quick path, and their
        // neighbours that are not.
        "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash",
        "\xC2\x80\xDF\xBF",
        "\xE1\x80\x80\xEC\xBF\xBF\xEE\x80\x80\xEE\xBF\xBF",
        "\xE0\xA0\x80 \xE0\x80\x80",   // U+0800, then an overlong form
        "\xED\x9F\xBF \xED\xA0\x80",   // U+D7FF, then a surrogate
        "\xEF\xBB\xBF \xEF\xBF\xBD \xEF\xBF\xBE \xEF\xBF\xBF",  // U+FEFF, U+FFFD, then two non-characters
        "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xF4\x90\x80\x80",   // four bytes, the last past U+10FFFF
        "\xC0\x80 \xC1\xBF \xC2",     // overlong two-byte forms, a lone lead at the end
        "\xE2\x80",                   // cut short at the end
        "\xE2\x80x \xC3x \x80 \xBF",  // cut short before a plain byte; lone continuation bytes
        "\xF8\x88\x80\x80\x80 \xFF",
    };
    // Specials on either side of every sixteen-byte boundary, and long
    // plain stretches.
    for (size_t n : {15, 16, 17, 31, 32, 33, 47, 100}) {
      v.push_back(std::string(n, 'x'));
      v.push_back(std::string(n, 'x') + "&");
      v.push_back(std::string(n, 'x') + "\xE2\x80\x99" + std::string(n, 'y'));
      v.push_back(std::string(n, 'x') + "<" + std::string(n, 'y') + "\n");
    }
    return v;
  }();
  return all;
}

std::string expected(const std::string& s, StringRole role) {
  return role == StringRole::name ? s : slowEscape(s, role == StringRole::attribute);
}

constexpr StringRole kRoles[] = {StringRole::text, StringRole::attribute, StringRole::name};

// At every alignment, with bytes after the NUL that would be taken for
// more of the string if the copy ran past it.
TEST(SerializeString, MatchesTheRulesAtEveryAlignment) {
  for (const std::string& s : cases()) {
    for (StringRole role : kRoles) {
      const std::string want = expected(s, role);
      for (size_t off = 0; off < 32; ++off) {
        alignas(64) char buf[256];
        std::memset(buf, 'z', sizeof buf);
        ASSERT_LT(off + s.size() + 1, sizeof buf);
        std::memcpy(buf + off, s.c_str(), s.size() + 1);
        EXPECT_EQ(SerializeString(buf + off, role), want)
            << "string \"" << s << "\" at offset " << off << ", role " << int(role);
      }
    }
  }
}

// Against an unreadable page: a string that ends (or starts) in the last
// bytes of a page must be read without touching the next one, which here
// would stop the test with a fault.
TEST(SerializeString, NeverReadsIntoTheNextPage) {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  void* m = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(m, nullptr);
  char* base = static_cast<char*>(m);
  DWORD was = 0;
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &was));
#else
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* m = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  char* base = static_cast<char*>(m);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
#endif
  char* const end = base + page;
  for (const std::string& s : cases()) {
    for (StringRole role : kRoles) {
      const std::string want = expected(s, role);
      // The NUL as the page's last byte, then with a few bytes after it.
      for (size_t slack = 0; slack < 20; ++slack) {
        char* at = end - slack - s.size() - 1;
        std::memset(at, 'z', size_t(end - at));
        std::memcpy(at, s.c_str(), s.size() + 1);
        EXPECT_EQ(SerializeString(at, role), want) << "string \"" << s << "\" ending " << slack << " bytes early";
      }
    }
  }
#ifdef _WIN32
  VirtualFree(m, 0, MEM_RELEASE);
#else
  munmap(m, 2 * page);
#endif
}

// Whole trees: names, values and text longer than a block, at the
// positions the parser happens to leave them.
TEST(SerializeString, TreesWithLongNamesAndValues) {
  const std::string longName = "w:" + std::string(40, 'n');
  const std::string longAttr = "w:" + std::string(23, 'a');
  for (size_t pad = 0; pad < 20; ++pad) {
    const std::string text = std::string(pad, 'p') + "one &amp; two &lt;three&gt; \xE2\x80\x9C" + std::string(pad, 'q') +
                             "\xE2\x80\x9D";
    const std::string value = std::string(pad + 10, 'v') + "&quot;&apos;&#x9;";
    const std::string doc = "<" + longName + " " + longAttr + "=\"" + value + "\" w:b=\"" + std::string(pad, '1') +
                            "\"><w:t>" + text + "</w:t><" + longName + "/></" + longName + ">";
    auto tree = Parse(doc);
    ASSERT_TRUE(tree.ok()) << tree.error().message();
    auto out = Serialize(*tree);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, doc) << "pad " << pad;
  }
}

}  // namespace
}  // namespace docx::xml
