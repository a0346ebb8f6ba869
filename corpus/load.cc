// Reading a corpus file in one pass: JSON Lines a line at a time, the array
// form one element at a time through the parser's event interface, so that
// memory follows the pairs kept and never the size of the file.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/format.h"
#include "base/jsonparse.h"
#include "base/platform.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "corpus/corpus.h"

namespace corpus {
namespace {

constexpr size_t kChunk = 64 * 1024;

std::string reason(int err) {
  std::string s = std::strerror(err);
  if (!s.empty()) s[0] = char(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// A file read forward through one growing buffer.
class reader {
 public:
  reader(std::FILE* f, std::string path) : f_(f), path_(std::move(path)) {}
  ~reader() { std::fclose(f_); }
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;

  // The read error that stopped the reader, if any.
  const base::Error& error() const { return err_; }

  // At least `n` unread bytes in the buffer, unless the file ends first.
  // Returns the number of unread bytes.
  size_t ensure(size_t n) {
    while (end_ - pos_ < n && !eof_) fill();
    return end_ - pos_;
  }
  const char* data() const { return buf_.data() + pos_; }
  void skip(size_t n) { pos_ += n; }

  // Bytes of the file consumed so far.
  uint64_t consumed() const { return read_ - (end_ - pos_); }

  // A file saved as UTF-16 (with its byte-order mark) is read whole and
  // converted, so that the rest of the reader sees UTF-8 as from any other
  // file; one that does not decode gives the error. Call before any read.
  base::Error decodeUTF16() {
    if (ensure(2) < 2 || !(std::memcmp(data(), "\xFF\xFE", 2) == 0 || std::memcmp(data(), "\xFE\xFF", 2) == 0)) {
      return base::Error();
    }
    while (!eof_) fill();
    if (err_) return err_;
    auto text = base::DecodeUserText(std::string(data(), end_ - pos_), path_);
    if (!text.ok()) return text.error();
    buf_.assign(text->begin(), text->end());
    pos_ = 0;
    end_ = buf_.size();
    return base::Error();
  }

  // Skips spaces, tabs, carriage returns and line feeds; returns the next
  // byte unread, or -1 at the end of the file or on a read error.
  int peekFirstToken() {
    for (;;) {
      if (ensure(1) == 0) return -1;
      const char c = buf_[pos_];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return static_cast<unsigned char>(c);
      ++pos_;
    }
  }

  // The next line without its "\n" (a "\r" before it stays; callers trim).
  // False at the end of the file. Sets `tooLong` for a line of more than
  // kMaxLineBytes bytes, which is not read into memory beyond that.
  bool nextLine(std::string_view& line, bool& tooLong) {
    tooLong = false;
    size_t scanned = 0;  // bytes after pos_ already searched for "\n"
    for (;;) {
      const char* from = buf_.data() + pos_;
      const size_t have = end_ - pos_;
      if (const void* nl = std::memchr(from + scanned, '\n', have - scanned)) {
        const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - from);
        if (len > static_cast<size_t>(kMaxLineBytes)) {
          tooLong = true;
          return true;
        }
        line = std::string_view(from, len);
        pos_ += len + 1;
        return true;
      }
      scanned = have;
      if (have > static_cast<size_t>(kMaxLineBytes)) {
        tooLong = true;
        return true;
      }
      if (eof_) {
        if (have == 0) return false;
        line = std::string_view(from, have);
        pos_ = end_;
        return true;
      }
      fill();
    }
  }

 private:
  void fill() {
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (buf_.size() - end_ < kChunk) buf_.resize(std::max(buf_.size() * 2, end_ + kChunk));
    const size_t n = std::fread(buf_.data() + end_, 1, kChunk, f_);
    end_ += n;
    read_ += n;
    if (n == 0) {
      eof_ = true;
      if (std::ferror(f_)) err_ = base::Error::New(base::Sprintf("read %s: %s", path_, reason(errno)));
    }
  }

  std::FILE* f_;
  std::string path_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  uint64_t read_ = 0;
  bool eof_ = false;
  base::Error err_;
};

// The bytes of the reader with each ill-formed UTF-8 byte read as U+FFFD,
// as every JSON text of the program is read; an input iterator for the
// parser.
class sanitized {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  sanitized() = default;
  explicit sanitized(reader* r) : r_(r) { load(); }

  char operator*() const { return pending_[at_]; }
  sanitized& operator++() {
    if (++at_ == len_) load();
    return *this;
  }
  bool operator==(const sanitized& o) const { return done() == o.done(); }
  bool operator!=(const sanitized& o) const { return !(*this == o); }

 private:
  bool done() const { return r_ == nullptr || len_ == 0; }
  void load() {
    at_ = 0;
    len_ = 0;
    const size_t have = r_->ensure(4);
    if (have == 0) return;
    const unsigned char c = static_cast<unsigned char>(*r_->data());
    if (c < 0x80) {
      pending_[0] = static_cast<char>(c);
      len_ = 1;
      r_->skip(1);
      return;
    }
    const base::utf8::Decoded d = base::utf8::DecodeAt(std::string_view(r_->data(), have), 0);
    if (d.valid) {
      std::memcpy(pending_, r_->data(), static_cast<size_t>(d.size));
      len_ = static_cast<size_t>(d.size);
      r_->skip(len_);
    } else {
      std::memcpy(pending_, "\xEF\xBF\xBD", 3);
      len_ = 3;
      r_->skip(1);
    }
  }

  reader* r_ = nullptr;
  char pending_[4] = {};
  size_t at_ = 0, len_ = 0;
};

// After the first records, room for as many more as the rest of the file
// holds at the same size per record: the list then grows once instead of
// being moved again and again, which on a large corpus costs more than the
// parsing. A reservation only claims address space; pages are touched as
// records arrive.
class listSizer {
 public:
  listSizer(const reader& r, uint64_t fileSize) : r_(r), size_(fileSize) {}
  void after(std::vector<Pair>& pairs) {
    if (pairs.size() != kSample || size_ == 0) return;
    const uint64_t used = r_.consumed();
    if (used == 0 || used >= size_) return;
    const double perRecord = static_cast<double>(used) / static_cast<double>(kSample);
    pairs.reserve(kSample + static_cast<size_t>(static_cast<double>(size_ - used) / perRecord * 1.05) + 16);
  }

 private:
  static constexpr size_t kSample = 1024;
  const reader& r_;
  uint64_t size_;
};

// The fields of a record, matched without regard to case as every JSON
// reader of the program matches keys.
enum class field { none, author, pub, docx, pubch, sim, product, category, btype, split };

struct fieldName {
  std::string_view name;
  field f;
};
constexpr fieldName kFields[] = {
    {"author", field::author},   {"pub", field::pub},           {"docx", field::docx},
    {"pubch", field::pubch},     {"sim", field::sim},           {"product", field::product},
    {"category", field::category}, {"btype", field::btype},     {"split", field::split},
};

field fieldOf(std::string_view key, std::string_view& name) {
  // Keys are nearly always written as they are named; folding case is the
  // slow path.
  for (const fieldName& f : kFields) {
    if (key == f.name) {
      name = f.name;
      return f.f;
    }
  }
  for (const fieldName& f : kFields) {
    if (base::unicode::EqualFold(key, f.name)) {
      name = f.name;
      return f.f;
    }
  }
  return field::none;
}

// Parser events decoded straight into pairs, without a tree: the records
// are the top value (a line) or the elements of the top array (the array
// form). A value of a known field is converted as the JSON getters convert
// it, so a wrong type is refused with the same words ("field \"docx\":
// cannot read a string as an integer"); the values of other keys, nested
// or not, are skipped. Nesting deeper than the JSON limit is refused.
class recordReader {
 public:
  using Json = base::json::Json;
  using string_t = Json::string_t;

  recordReader(std::vector<Pair>& out, bool array, listSizer* sizer = nullptr)
      : out_(out), recordDepth_(array ? 1 : 0), sizer_(sizer) {}

  base::Error error;
  bool closed = false;  // the array form's closing bracket was read

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool b) { return scalar(Json(b)); }
  bool number_integer(Json::number_integer_t n) { return scalar(Json(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return scalar(Json(n)); }
  bool number_float(Json::number_float_t d, const string_t&) { return scalar(Json(d)); }
  bool string(string_t& s) {
    if (depth_ == recordDepth_ + 1 && inRecord_ && isText(field_)) {
      // Copied, not moved: the parser reuses its buffer for the next
      // string, so it keeps its capacity and the copy is one allocation.
      text(field_).assign(s);
      return true;
    }
    return scalar(Json(std::move(s)));
  }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() {
    if (recordDepth_ == 1 && depth_ == 1) {
      closed = true;
      --depth_;
      return true;
    }
    return close();
  }
  bool key(string_t& k) {
    if (depth_ == recordDepth_ + 1) field_ = fieldOf(k, fieldName_);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    // what() reads "[json.exception.parse_error.101] parse error at line 1,
    // column 4: syntax error while ..."; keep the place and the cause, as
    // every other JSON input reports them.
    std::string_view what = ex.what();
    if (size_t at = what.find("] "); what.starts_with("[") && at != std::string_view::npos) {
      what.remove_prefix(at + 2);
    }
    const unsigned long long offset = position > 0 ? position - 1 : 0;
    constexpr std::string_view kAt = "parse error at ";
    if (what.starts_with(kAt)) {
      std::string_view rest = what.substr(kAt.size());
      if (size_t colon = rest.find(": "); colon != std::string_view::npos) {
        return fail(base::Errorf("invalid JSON at offset %d (%s): %s", offset, rest.substr(0, colon),
                                 rest.substr(colon + 2)));
      }
    }
    return fail(base::Errorf("invalid JSON at offset %d: %s", offset, what));
  }

 private:
  bool fail(base::Error e) {
    if (recordDepth_ == 1 && !e.message().starts_with("invalid JSON")) {
      e = base::Errorf("element %d: %w", static_cast<unsigned long long>(out_.size() + 1), e);
    }
    error = std::move(e);
    return false;
  }

  // A record that is not an object: null is the empty pair, anything else
  // is refused as the getters refuse it.
  bool notAnObject(const Json& v) {
    if (v.is_null()) {
      out_.push_back(Pair{});
      return true;
    }
    std::string ignored;
    return fail(base::json::GetString(v, "author", ignored));
  }

  bool scalar(Json&& v) {
    if (depth_ == recordDepth_) {
      if (recordDepth_ == 0 && done_) return true;
      done_ = true;
      return notAnObject(v);
    }
    if (depth_ == recordDepth_ + 1 && inRecord_) return assign(v);
    return true;  // inside a value that is skipped
  }

  bool open(bool object) {
    if (depth_ >= base::json::kMaxDepth) {
      return fail(base::Errorf("nesting deeper than %d levels", base::json::kMaxDepth));
    }
    if (recordDepth_ == 1 && depth_ == 0) {  // the corpus array itself
      ++depth_;
      return true;
    }
    if (depth_ == recordDepth_) {
      if (!object) return notAnObject(Json::array());
      ++depth_;
      inRecord_ = true;
      cur_ = Pair{};
      field_ = field::none;
      return true;
    }
    if (depth_ == recordDepth_ + 1 && inRecord_ && field_ != field::none) {
      // No field of a pair holds a list or an object.
      if (!assign(object ? Json::object() : Json::array())) return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == recordDepth_ && inRecord_) {
      inRecord_ = false;
      done_ = true;
      out_.push_back(std::move(cur_));
      if (sizer_ != nullptr) sizer_->after(out_);
    }
    return true;
  }

  static bool isText(field f) {
    return f == field::author || f == field::pub || f == field::product || f == field::category ||
           f == field::btype || f == field::split;
  }
  std::string& text(field f) {
    switch (f) {
      case field::author: return cur_.Author;
      case field::pub: return cur_.Published;
      case field::product: return cur_.Product;
      case field::category: return cur_.Category;
      case field::btype: return cur_.BType;
      default: return cur_.Split;
    }
  }

  // Reads `v` into the current field with the getters' conversion.
  bool assign(const Json& v) {
    base::Error e;
    switch (field_) {
      case field::none: return true;
      case field::docx: e = base::json::AsInt(v, cur_.Docx); break;
      case field::pubch: e = base::json::AsInt(v, cur_.PubChapter); break;
      case field::sim: e = base::json::AsDouble(v, cur_.Sim); break;
      default: e = base::json::AsString(v, text(field_)); break;
    }
    if (e) return fail(base::Errorf("field %q: %w", fieldName_, e));
    return true;
  }

  std::vector<Pair>& out_;
  const int recordDepth_;  // open containers around a record: 0 or 1
  int depth_ = 0;          // containers open now
  bool inRecord_ = false;  // inside a record object
  bool done_ = false;      // a line's record has been read
  Pair cur_;
  field field_ = field::none;
  std::string_view fieldName_;
  listSizer* sizer_;
};

base::Error loadArray(reader& r, listSizer& sizer, const std::string& path, std::vector<Pair>& pairs) {
  recordReader events(pairs, /*array=*/true, &sizer);
  bool ok = false;
  try {
    ok = base::json::Json::sax_parse(sanitized(&r), sanitized(), &events, nlohmann::json::input_format_t::json,
                                     /*strict=*/false, /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    events.error = base::Errorf("invalid JSON: %s", e.what());
  }
  if (r.error()) return base::Errorf("reading corpus %s: %w", path, r.error());
  if (!ok || !events.closed) {
    if (!events.error) events.error = base::Error::New("invalid JSON");
    return base::Errorf("parsing corpus %s: %w", path, events.error);
  }
  return base::Error();
}

// One JSON Lines record into `pairs`.
base::Error decodeLine(std::string_view line, std::vector<Pair>& pairs) {
  // The parser would skip a byte-order mark; a record line holds none.
  if (line.starts_with("\xEF\xBB\xBF")) return base::Error::New("invalid JSON at offset 0: a byte-order mark is not JSON");
  std::string fixed;
  if (!base::utf8::ASCII(line) && !base::utf8::Valid(line)) {
    fixed = base::utf8::Sanitize(line);
    line = fixed;
  }
  recordReader events(pairs, /*array=*/false);
  bool ok = false;
  try {
    ok = base::json::Json::sax_parse(line.begin(), line.end(), &events, nlohmann::json::input_format_t::json,
                                     /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return base::Errorf("invalid JSON: %s", e.what());
  }
  if (!ok) return events.error ? events.error : base::Error::New("invalid JSON");
  return base::Error();
}

base::Error loadLines(reader& r, listSizer& sizer, const std::string& path, std::vector<Pair>& pairs) {
  int64_t lineNo = 0;
  std::string_view line;
  bool tooLong = false;
  while (r.nextLine(line, tooLong)) {
    ++lineNo;
    if (tooLong) {
      return base::Errorf("reading corpus %s: line %d is longer than %d bytes", path, static_cast<long long>(lineNo),
                          static_cast<long long>(kMaxLineBytes));
    }
    const std::string_view trimmed = base::unicode::TrimSpace(line);
    if (trimmed.empty()) continue;
    const size_t before = pairs.size();
    if (base::Error err = decodeLine(trimmed, pairs)) {
      pairs.resize(before);
      return base::Errorf("parsing corpus %s line %d: %w", path, static_cast<long long>(lineNo), err);
    }
    sizer.after(pairs);
  }
  if (r.error()) return base::Errorf("reading corpus %s: %w", path, r.error());
  return base::Error();
}

}  // namespace

base::Result<std::vector<Pair>> Load(const std::string& path) {
  std::FILE* f = base::platform::OpenFile(path, "rb");
  if (f == nullptr) {
    return base::Errorf("reading corpus %s: %w", path,
                        base::Error::New(base::Sprintf("open %s: %s", path, reason(errno))));
  }
  reader r(f, path);
  if (base::Error err = r.decodeUTF16()) return err;
  std::vector<Pair> pairs;
  const int first = r.peekFirstToken();
  if (first < 0) {
    return base::Errorf("reading corpus %s: %w", path, r.error() ? r.error() : base::Error::New("EOF"));
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(base::platform::FsPath(path), ec);
  listSizer sizer(r, ec ? 0 : static_cast<uint64_t>(size));
  base::Error err = first == '[' ? loadArray(r, sizer, path, pairs) : loadLines(r, sizer, path, pairs);
  if (err) return err;
  if (pairs.empty()) return base::Errorf("corpus %s contains no pairs", path);
  return base::Result<std::vector<Pair>>(std::move(pairs));
}

}  // namespace corpus
