// Build-time generator behind zoror_embed() (cmake/embed.cmake).
//
//   embedgen <data folder> <output .cc> <function name> [<entry>...]
//
// Writes a C++ source that holds every file under the data folder (or,
// given entries, under those files and folders of it only) as a
// constant byte array and defines `const base::EmbeddedFS& <function>()`
// over them. The function name may be namespace-qualified ("styles::Embedded").
// Files and folders whose name starts with "." are left out; a folder left
// with nothing in it is still listed, as an empty folder.
//
// The output depends only on the folder's content: paths are relative and
// sorted byte-wise, and nothing about the build machine or time is written,
// so two builds of the same tree produce the same file.
//
// Bytes go out as numeric array initialisers, a short line at a time: the
// compiler takes a megabyte of them in about a second, where one giant
// string literal would strain it and the file's readers.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Tree {
  std::vector<std::string> files;  // relative paths with "/"
  std::vector<std::string> dirs;
};

bool Hidden(const fs::path& p) {
  std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

void Walk(const fs::path& root, const fs::path& dir, Tree& tree) {
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (Hidden(e.path())) continue;
    std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      tree.dirs.push_back(rel);
      Walk(root, e.path(), tree);
    } else if (e.is_regular_file()) {
      tree.files.push_back(rel);
    }
  }
}

// A C++ string literal for `s`: printable ASCII as it is, everything else
// (and the quote and backslash) as three-digit octal escapes, which cannot
// run into a following digit the way hex escapes do.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool ValidIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_';
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: embedgen <data folder> <output .cc> <function name> [<entry>...]\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];
  std::string symbol = argv[3];

  std::vector<std::string> names;  // namespaces, then the function
  if (symbol.rfind("::", 0) == 0) symbol.erase(0, 2);
  for (size_t start = 0;;) {
    size_t sep = symbol.find("::", start);
    names.push_back(symbol.substr(start, sep == std::string::npos ? sep : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  for (const std::string& n : names) {
    if (!ValidIdentifier(n)) {
      std::cerr << "embedgen: bad function name " << argv[3] << "\n";
      return 2;
    }
  }

  Tree tree;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::cerr << "embedgen: " << root.string() << " is not a folder\n";
    return 1;
  }
  try {
    if (argc == 4) {
      Walk(root, root, tree);
    } else {
      // Chosen entries directly under the root; paths still start at the root.
      for (int i = 4; i < argc; ++i) {
        const fs::path entry = root / argv[i];
        if (fs::is_directory(entry)) {
          tree.dirs.push_back(fs::relative(entry, root).generic_string());
          Walk(root, entry, tree);
        } else if (fs::is_regular_file(entry)) {
          tree.files.push_back(fs::relative(entry, root).generic_string());
        } else {
          std::cerr << "embedgen: " << entry.string() << " is neither a file nor a folder\n";
          return 1;
        }
      }
    }
  } catch (const fs::filesystem_error& e) {
    std::cerr << "embedgen: " << e.what() << "\n";
    return 1;
  }
  std::sort(tree.files.begin(), tree.files.end());
  std::sort(tree.dirs.begin(), tree.dirs.end());
  // An entry named twice is embedded once.
  tree.files.erase(std::unique(tree.files.begin(), tree.files.end()), tree.files.end());
  tree.dirs.erase(std::unique(tree.dirs.begin(), tree.dirs.end()), tree.dirs.end());

  std::ostringstream o;
  o << "// Generated by embedgen from the data folder "
    << Literal(root.filename().empty() ? root.parent_path().filename().string()
                                       : root.filename().string())
    << "; do not edit.\n"
    << "#include <span>\n#include <string_view>\n\n#include \"base/embed.h\"\n\n"
    << "namespace {\n\n";
  std::vector<size_t> sizes;
  for (size_t i = 0; i < tree.files.size(); ++i) {
    std::string data;
    if (!ReadFile(root / tree.files[i], data)) {
      std::cerr << "embedgen: cannot read " << (root / tree.files[i]).string() << "\n";
      return 1;
    }
    sizes.push_back(data.size());
    if (data.empty()) continue;  // a zero-length array is not C++
    o << "// " << Literal(tree.files[i]) << "\n"
      << "constexpr unsigned char kFile" << i << "[] = {\n";
    for (size_t j = 0; j < data.size(); j += 32) {
      size_t end = std::min(data.size(), j + 32);
      for (size_t k = j; k < end; ++k) {
        o << static_cast<unsigned>(static_cast<unsigned char>(data[k])) << ',';
      }
      o << '\n';
    }
    o << "};\n\n";
  }
  o << "}  // namespace\n\n";

  for (size_t i = 0; i + 1 < names.size(); ++i) o << "namespace " << names[i] << " {\n";
  o << "\nconst base::EmbeddedFS& " << names.back() << "() {\n";
  if (!tree.files.empty()) {
    o << "  static const base::EmbeddedFile kFiles[] = {\n";
    for (size_t i = 0; i < tree.files.size(); ++i) {
      o << "      {" << Literal(tree.files[i]) << ", ";
      if (sizes[i] == 0) {
        o << "std::string_view()";
      } else {
        o << "std::string_view(reinterpret_cast<const char*>(kFile" << i << "), " << sizes[i]
          << ")";
      }
      o << "},\n";
    }
    o << "  };\n";
  }
  if (!tree.dirs.empty()) {
    o << "  static const std::string_view kDirs[] = {\n";
    for (const std::string& d : tree.dirs) o << "      " << Literal(d) << ",\n";
    o << "  };\n";
  }
  // A function-local static is built on first use, so another component's
  // start-up code may call this safely whatever the order of initialisation.
  o << "  static const base::EmbeddedFS fs("
    << (tree.files.empty() ? "std::span<const base::EmbeddedFile>()" : "kFiles") << ", "
    << (tree.dirs.empty() ? "std::span<const std::string_view>()" : "kDirs") << ");\n"
    << "  return fs;\n}\n\n";
  for (size_t i = names.size() - 1; i-- > 0;) o << "}  // namespace " << names[i] << "\n";

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << o.str();
  out.close();
  if (!out) {
    std::cerr << "embedgen: cannot write " << output.string() << "\n";
    return 1;
  }
  return 0;
}
