// Reading the built-in rule image (internal/image.h), and the form a rule
// file takes in it.
#include "rules/internal/image.h"

#include <cstring>

#include "base/format.h"

namespace rules {

namespace {

// Kept per thread, so an imageBypass on one thread does not change what active() returns on
// another.
thread_local bool bypassing = false;

// Linear probing from the key's hash; `same(id)` tells whether slot entry
// id holds the key.
template <class Same>
std::optional<uint32_t> probe(std::span<const uint32_t> slots, uint64_t hash, Same same) {
  // With no slots, size() - 1 would wrap around and the walk would have nothing to read.
  if (slots.empty()) return std::nullopt;
  // The mask stands in for a modulo only because the table size is a power of two, which the
  // generator's slots() ensures.
  const size_t mask = slots.size() - 1;
  // n limits the walk to one lap, so a full table without the key still ends. With 8 slots, a hash
  // of 15 starts at 15 & 7 = 7 and steps on to (7 + 1) & 7 = 0.
  for (size_t i = hash & mask, n = 0; n < slots.size(); i = (i + 1) & mask, ++n) {
    const uint32_t v = slots[i];
    // Slots hold id + 1, which leaves 0 to mean empty. Insertion takes the first empty slot on
    // this same path, so a key not met by now is absent.
    if (v == 0) return std::nullopt;
    if (same(v - 1)) return v - 1;
  }
  return std::nullopt;
}

// Appends values with no tags or padding, so only the order of calls tells a reader what the bytes
// are. Integers are copied in the machine's own byte order.
class writer {
 public:
  void u32(uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out_.append(b, 4);
  }
  void i64(int64_t v) {
    char b[8];
    std::memcpy(b, &v, 8);
    out_.append(b, 8);
  }
  void flag(bool v) { out_.push_back(v ? '\1' : '\0'); }
  void text(std::string_view s) {
    // The length goes first, so the text may hold any byte, zero included: "ab" takes 4 + 2 = 6
    // bytes.
    u32(static_cast<uint32_t>(s.size()));
    out_.append(s);
  }
  void texts(const std::vector<std::string>& v) {
    u32(static_cast<uint32_t>(v.size()));
    for (const std::string& s : v) text(s);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// The first read past the end clears ok_ for good; later reads then yield zero, false or empty. A
// caller can therefore read a whole record and check once at the end. The input is only viewed, so
// it must outlive the reader.
class reader {
 public:
  explicit reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  // Stricter than ok(): bytes left over also count as failure.
  bool done() const { return ok_ && at_ == in_.size(); }

  uint32_t u32() {
    uint32_t v = 0;
    // take() has already moved at_ past the value, hence the step back.
    if (take(4)) std::memcpy(&v, in_.data() + at_ - 4, 4);
    return v;
  }
  int64_t i64() {
    int64_t v = 0;
    if (take(8)) std::memcpy(&v, in_.data() + at_ - 8, 8);
    return v;
  }
  bool flag() { return take(1) && in_[at_ - 1] != '\0'; }
  std::string text() {
    const uint32_t n = u32();
    if (!take(n)) return {};
    return std::string(in_.substr(at_ - n, n));
  }
  std::vector<std::string> texts() {
    const uint32_t n = u32();
    std::vector<std::string> v;
    // Each string needs at least four bytes for its length, so a count above the bytes left must
    // be wrong. Checking before reserve() keeps such a count from requesting a huge allocation.
    if (n > in_.size() - at_) {
      ok_ = false;
      return v;
    }
    v.reserve(n);
    for (uint32_t i = 0; i < n && ok_; ++i) v.push_back(text());
    return v;
  }

 private:
  bool take(size_t n) {
    // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + n could.
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      return false;
    }
    at_ += n;
    return true;
  }

  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

// The generator places keys with this function and lookups start from it, so a change here needs
// the image made again. The flag is mixed in last and gives one text two different hashes.
uint64_t imageHash(std::string_view key, bool flag) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : key) {
    // Where char is signed, a byte above 0x7F would otherwise be sign-extended and alter the high
    // bits too.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  h ^= flag ? 0x9Eu : 0x5Bu;
  h *= 1099511628211ull;
  // Slot masks keep only the low bits, so higher ones are folded into them.
  return h ^ (h >> 29);
}

std::optional<uint32_t> ruleImage::findLiteral(std::string_view t, bool fold) const {
  return probe(textSlots, imageHash(t, fold), [&](uint32_t id) { return (folds[id] != 0) == fold && text(id) == t; });
}

std::optional<uint32_t> ruleImage::findReading(std::string_view pattern, bool ignoreCase) const {
  // patternBegin has one entry more than there are patterns, so i + 1 is valid for the last one
  // too.
  return probe(patternSlots, imageHash(pattern, ignoreCase), [&](uint32_t i) {
    return (patternCase[i] != 0) == ignoreCase &&
           patterns.substr(patternBegin[i], patternBegin[i + 1] - patternBegin[i]) == pattern;
  });
}

// Keeping the earlier value lets bypasses nest: when an inner one ends, the outer one still holds.
imageBypass::imageBypass() : previous_(bypassing) { bypassing = true; }
imageBypass::~imageBypass() { bypassing = previous_; }
bool imageBypass::active() { return bypassing; }

// Every field of ruleFile, in its order; decodeImageRuleFile reads them
// back the same way. A field added to ruleFile goes in both (the tests
// compare every decoded built-in file with the file as parsed).
std::string encodeRuleFile(const ruleFile& f) {
  writer w;
  w.text(f.ID);
  w.text(f.Type);
  w.text(f.Severity);
  w.text(f.Scope);
  w.flag(f.Autofix);
  w.text(f.Message);
  w.text(f.StyleRef);
  w.text(f.Docs);
  w.text(f.Why);
  w.texts(f.ExemptTags);
  w.flag(f.ExemptCells);
  w.flag(f.IgnoreCase);
  w.u32(static_cast<uint32_t>(f.Swap.size()));
  for (const auto& [key, value] : f.Swap) {
    w.text(key);
    w.text(value);
  }
  w.texts(f.Tokens);
  w.text(f.Pattern);
  w.text(f.Replacement);
  w.u32(static_cast<uint32_t>(f.Rewrites.size()));
  for (const rewriteFile& r : f.Rewrites) {
    w.text(r.Pattern);
    w.text(r.Replacement);
    w.i64(r.Group);
    w.texts(r.Evidence);
  }
  w.i64(f.Group);
  w.texts(f.Exclude);
  w.texts(f.Evidence);
  w.u32(static_cast<uint32_t>(f.Either.size()));
  for (const std::vector<std::string>& group : f.Either) w.texts(group);
  w.text(f.First);
  w.text(f.Then);
  w.texts(f.Exempt);
  w.texts(f.Vocab);
  w.text(f.Mode);
  return w.take();
}

namespace {

// The fields meta() reads, which come first.
void readHead(reader& r, ruleFile& f) {
  f.ID = r.text();
  f.Type = r.text();
  f.Severity = r.text();
  f.Scope = r.text();
  f.Autofix = r.flag();
  f.Message = r.text();
  f.StyleRef = r.text();
  f.Docs = r.text();
  f.Why = r.text();
  f.ExemptTags = r.texts();
  f.ExemptCells = r.flag();
}

}  // namespace

// Checks ok() and not done(), because the rest of the record is left unread; a cut after the head
// goes unnoticed here.
base::Result<ruleFile> decodeImageRuleHead(std::string_view bytes) {
  reader r(bytes);
  ruleFile f;
  readHead(r, f);
  if (!r.ok()) return base::Errorf("the built-in rule image holds a rule file it cannot read");
  return f;
}

base::Result<ruleFile> decodeImageRuleFile(std::string_view bytes) {
  reader r(bytes);
  ruleFile f;
  readHead(r, f);
  f.IgnoreCase = r.flag();
  // The count is read once; r.ok() stops the loop at the first failed read instead of running on
  // to a damaged count.
  for (uint32_t i = 0, n = r.u32(); i < n && r.ok(); ++i) {
    // Read in its own statement because the order in which call arguments are evaluated is not
    // fixed, and the key comes first in the record.
    std::string key = r.text();
    f.Swap.emplace(std::move(key), r.text());
  }
  f.Tokens = r.texts();
  f.Pattern = r.text();
  f.Replacement = r.text();
  for (uint32_t i = 0, n = r.u32(); i < n && r.ok(); ++i) {
    rewriteFile rw;
    rw.Pattern = r.text();
    rw.Replacement = r.text();
    rw.Group = r.i64();
    rw.Evidence = r.texts();
    f.Rewrites.push_back(std::move(rw));
  }
  f.Group = r.i64();
  f.Exclude = r.texts();
  f.Evidence = r.texts();
  for (uint32_t i = 0, n = r.u32(); i < n && r.ok(); ++i) f.Either.push_back(r.texts());
  f.First = r.text();
  f.Then = r.text();
  f.Exempt = r.texts();
  f.Vocab = r.texts();
  f.Mode = r.text();
  // done() refuses both a record cut short and one with bytes left over.
  if (!r.done()) return base::Errorf("the built-in rule image holds a rule file it cannot read");
  return f;
}

}  // namespace rules
