// The program as a user starts it, in its own process: its arguments come
// from the system's command line (on Windows the wide one), so file names in
// any script must reach the commands, their reports and the guard against
// writing over an input as themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/platform.h"
#include "cli/clitest.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace cli {
namespace {

using clitest::Captured;

struct ran {
  int code = -1;
  std::string out, err;
};

class Program : public Captured {
 protected:
  // Runs the program in the scratch folder with `args` (names relative to
  // the folder, holding no quotes), standard input read from the file
  // `input` of the folder when one is named.
  ran start(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string outPath = path("stdout.txt"), errPath = path("stderr.txt");
    ran r;
#ifdef _WIN32
    std::wstring program = base::platform::FsPath(ZOROR_PROGRAM).native();
    for (wchar_t& c : program) {
      if (c == L'/') c = L'\\';
    }
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& a : args) line += L" \"" + base::platform::FsPath(a).native() + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto create = [&](const std::string& p) {
      return CreateFileW(base::platform::FsPath(p).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = create(outPath), err = create(errPath);
    HANDLE in = input.empty() ? INVALID_HANDLE_VALUE
                              : CreateFileW(base::platform::FsPath(path(input)).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir().c_str(), &si, &pi)) {
      WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      r.code = int(code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
#else
    std::string line = "cd '" + dir().string() + "' && '" ZOROR_PROGRAM "'";
    for (const std::string& a : args) line += " '" + a + "'";
    line += " >'" + outPath + "' 2>'" + errPath + "' <'" + (input.empty() ? "/dev/null" : path(input)) + "'";
    const int status = std::system(line.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    r.out = read(outPath);
    r.err = read(errPath);
    return r;
  }
};

// Latin, Cyrillic and a character beyond the Basic Multilingual Plane.
const std::string kNames[] = {"caf\u00e9.docx", "\u0401\u043b\u043a\u0430.docx", "notes \U0001F600.docx"};

TEST_F(Program, NamesInAnyScriptReachTheCommands) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    const std::string doc = copy(clitest::kSample, name);
    const std::string original = read(doc);

    // The chapter JSON names the document as the user typed it, and lands
    // under the name given.
    ran r = start({"extract", "-i", name, "-o", name + ".json"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string json = read(path(name + ".json"));
    EXPECT_NE(json.find("\"sourcePath\": \"" + name + "\""), std::string::npos) << json.substr(0, 200);

    // A report that names a file names it in UTF-8.
    r = start({"extract", "-i", "missing " + name});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("open missing " + name + ": no such file or directory"), std::string::npos) << r.err;

    // The guard sees the input in the output, however spelled.
    std::vector<std::string> spellings = {name, "./" + name};
#ifdef _WIN32
    std::wstring upper = base::platform::FsPath(name).native();
    CharUpperBuffW(upper.data(), DWORD(upper.size()));
    spellings.push_back(base::platform::PathText(upper));
    spellings.push_back(".\\" + name);
#endif
    for (const std::string& out : spellings) {
      SCOPED_TRACE(out);
      r = start({"accept", "-i", name, "-o", out});
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.err, clitest::kSameFile);
      EXPECT_EQ(read(doc), original);
    }
  }
}

// An edit list reads the same piped as named, whatever bytes it holds: a
// Ctrl-Z (which a text-mode Windows stream takes for the end of the input)
// and a file saved as UTF-16 with its byte-order mark, as Notepad saves
// "Unicode".
TEST_F(Program, EditListsReadTheSamePipedAsNamed) {
  copy(clitest::kSample, "chapter.docx");
  const std::string list = R"({"edits": [{"pid": 1, "find": "zzz-not-there", "replace": "x"}]})";
  auto utf16 = [](std::string_view ascii, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  struct {
    const char* name;
    std::string bytes;
    int code;  // 1: the edit is refused; 3: the list is refused
  } cases[] = {
      {"utf-8", list, 1},
      {"utf-16le", utf16(list, true), 1},
      {"utf-16be", utf16(list, false), 1},
      {"ctrl-z", list + "\x1A{\"edits\": []}", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("edits.json", c.bytes);
    ran named = start({"check-edit", "--chapter", "chapter.docx", "--accept", "--edits", "edits.json", "--json"});
    ran piped = start({"check-edit", "--chapter", "chapter.docx", "--accept", "--edits", "-", "--json"}, "edits.json");
    EXPECT_EQ(named.code, c.code) << named.err;
    EXPECT_EQ(piped.code, c.code) << piped.err;
    EXPECT_EQ(piped.out, named.out);
    if (c.code == 1) EXPECT_NE(named.out.find("find_missing"), std::string::npos) << named.out;
  }
}

#ifdef _WIN32
// Windows reads a program's manifest from its resources at start: without
// one that declares long paths, a path past 260 characters fails.
TEST(ProgramManifest, DeclaresLongPathsAndUTF8) {
  HMODULE m = LoadLibraryExW(base::platform::FsPath(ZOROR_PROGRAM).c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(m, nullptr);
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(r, nullptr) << "the program has no application manifest";
  HGLOBAL h = LoadResource(m, r);
  const std::string manifest(static_cast<const char*>(LockResource(h)), SizeofResource(m, r));
  FreeLibrary(m);
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos) << manifest;
}
#endif

}  // namespace
}  // namespace cli
