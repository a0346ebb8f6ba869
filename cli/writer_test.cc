#include "cli/writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace cli {
namespace {

// A message with a dash, accented and Cyrillic letters and a character
// beyond the Basic Multilingual Plane.
const std::string kMessage = "tovrel-prose: caf\u00e9 \u2014 \u0401\u043b\u043a\u0430 \U0001F600\n";

// Redirected to a file (or a pipe), the output is the message's own UTF-8
// bytes, whatever the system.
TEST(FileWriter, RedirectedOutputIsTheBytesThemselves) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    FileWriter w(f);
    ASSERT_FALSE(w.Write(kMessage));
  }
  std::rewind(f);
  std::string back(kMessage.size() + 8, '\0');
  back.resize(std::fread(back.data(), 1, back.size(), f));
  std::fclose(f);
  EXPECT_EQ(back, kMessage);
}

#ifdef _WIN32
// On a console the message shows as its characters: what the console's
// screen holds afterwards is the message, not its bytes read in the
// console's code page.
TEST(FileWriter, ConsoleShowsTheCharacters) {
  if (GetConsoleWindow() == nullptr && !AllocConsole()) {
    GTEST_SKIP() << "no console could be made: the console's text not checked";
  }
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Plain 437, the code page that shows UTF-8's "—" as "ΓÇö".
  SetConsoleOutputCP(437);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(h, &before));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY);
  ASSERT_GE(fd, 0);
  std::FILE* con = _fdopen(fd, "wb");
  ASSERT_NE(con, nullptr);
  {
    FileWriter w(con);
    ASSERT_FALSE(w.Write(kMessage));
  }
  const std::wstring want = L"tovrel-prose: caf\u00e9 \u2014 \u0401\u043b\u043a\u0430 \U0001F600";
  std::wstring shown(want.size(), L'\0');
  DWORD n = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(h, shown.data(), DWORD(shown.size()), before.dwCursorPosition, &n));
  shown.resize(n);
  EXPECT_EQ(shown, want);
  std::fclose(con);
}
#endif

}  // namespace
}  // namespace cli
