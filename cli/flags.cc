/*
 * Parses a command's arguments into typed variables and prints the messages and listing for
 * mistakes. A definition stores the default in the target, wraps the target in a FlagValue adapter
 * and registers it by name; Parse then calls parseOne until an argument is not a flag, and
 * parseOne looks up the name and hands the text to the adapter's Set. Failures go through failf,
 * which prints the message and the listing and returns the same message as an error. The adapters
 * write through raw pointers, so the targets must outlive the parsing.
 */
#include "cli/flags.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/format.h"

namespace cli {

// parseOne returns this value directly and not through failf, so help prints no message and a
// caller can recognise it with Is.
const base::Error ErrHelp = base::Error::New("flag: help requested");

namespace {

// These two texts end the parser's messages, as in: invalid value "x" for flag -pid: parse error.
const base::Error errParse = base::Error::New("parse error");
const base::Error errRange = base::Error::New("value out of range");

// Accepts exactly the spellings listed; "yes" or "tRUE" is a parse error.
base::Result<bool> parseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "true" || s == "TRUE" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "false" || s == "FALSE" || s == "False")
    return false;
  return errParse;
}

// Integers as programmers write them: an optional sign, then decimal, or
// 0x/0o/0b or a leading 0 (octal); underscores only after a base prefix.
base::Result<int64_t> parseInt(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Catches empty text and a lone sign; the check after the prefix catches "0x" with nothing
  // behind it.
  if (s.empty()) return errParse;
  int base = 10;
  bool prefixed = false;
  // The length test keeps a plain "0" decimal; otherwise its only digit would be removed as an
  // octal prefix.
  if (s.size() > 1 && s[0] == '0') {
    // Setting bit 0x20 makes an ASCII letter lower case, so "0X10" works like "0x10". Digits
    // already have the bit: "010" reaches the last branch, loses its zero and is read as octal 10,
    // which is 8.
    char c = s[1] | 0x20;
    if (c == 'x') base = 16, s.remove_prefix(2), prefixed = true;
    else if (c == 'o') base = 8, s.remove_prefix(2), prefixed = true;
    else if (c == 'b') base = 2, s.remove_prefix(2), prefixed = true;
    else base = 8, s.remove_prefix(1), prefixed = true;
  }
  if (s.empty()) return errParse;
  // The negative side reaches one further than the positive: -9223372036854775808 is valid,
  // 9223372036854775808 is not.
  uint64_t limit = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                       : uint64_t(std::numeric_limits<int64_t>::max());
  uint64_t v = 0;
  bool digits = false, lastUnderscore = false, overflow = false;
  for (char c : s) {
    if (c == '_') {
      // An underscore may directly follow the prefix or separate digits: "0x_10" is 16, while
      // "1_000" and "0x1__0" fail. One at the end is caught after the loop.
      if (!prefixed || lastUnderscore) return errParse;
      lastUnderscore = true;
      continue;
    }
    lastUnderscore = false;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') d = (c | 0x20) - 'a' + 10;
    else return errParse;
    // Letters get values from 10 to 35 first, so this one test refuses both "8" in octal and "a"
    // in decimal.
    if (d >= base) return errParse;
    digits = true;
    // Tests before multiplying, so v cannot wrap. With v = 922337203685477580 in decimal, a
    // further 7 fits the positive limit and an 8 does not. The scan goes on after an overflow, so
    // a bad character later still gives a parse error rather than a range error.
    if (v > (limit - d) / base) overflow = true;
    else v = v * base + d;
  }
  if (!digits || lastUnderscore) return errParse;
  if (overflow) return errRange;
  // Negation is done unsigned, because the magnitude of the minimum, 2^63, has no positive int64_t
  // to negate.
  return neg ? int64_t(0 - v) : int64_t(v);
}

// Takes what strtod takes, "inf" and hexadecimal forms included, as long as the whole text is used
// up. The copy supplies the terminating zero that a string_view need not have.
base::Result<double> parseFloat(std::string_view s) {
  if (s.empty()) return errParse;
  std::string buf(s);
  // strtod does not clear errno, so an older ERANGE would be mistaken for its own.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(buf.c_str(), &end);
  if (end != buf.c_str() + buf.size()) return errParse;
  // ERANGE also reports underflow. "1e999" comes back huge and is refused; "1e-999" comes back as
  // zero or nearly so and is kept.
  if (errno == ERANGE && (v > 1 || v < -1)) return errRange;
  return v;
}

// This and the three adapters below write to a variable they do not own. A text that fails to
// parse leaves the variable as it was.
class BoolValue : public FlagValue {
 public:
  explicit BoolValue(bool* p) : p_(p) {}
  std::string String() const override { return *p_ ? "true" : "false"; }
  base::Error Set(std::string_view text) override {
    auto r = parseBool(text);
    if (!r.ok()) return r.error();
    *p_ = *r;
    return {};
  }
  // Tells parseOne not to take the next argument as this flag's value.
  bool IsBool() const override { return true; }
  std::string TypeName() const override { return ""; }

 private:
  bool* p_;
};

// Any text is accepted, the empty one included, so Set cannot fail.
class StringValue : public FlagValue {
 public:
  explicit StringValue(std::string* p) : p_(p) {}
  std::string String() const override { return *p_; }
  base::Error Set(std::string_view text) override {
    *p_ = std::string(text);
    return {};
  }
  std::string TypeName() const override { return "string"; }

 private:
  std::string* p_;
};

class IntValue : public FlagValue {
 public:
  explicit IntValue(int64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  base::Error Set(std::string_view text) override {
    auto r = parseInt(text);
    if (!r.ok()) return r.error();
    *p_ = *r;
    return {};
  }
  std::string TypeName() const override { return "int"; }

 private:
  int64_t* p_;
};

class FloatValue : public FlagValue {
 public:
  explicit FloatValue(double* p) : p_(p) {}
  // %v writes zero as "0", the text isZeroDefault compares with; std::to_string would give
  // "0.000000".
  std::string String() const override { return base::Sprintf("%v", *p_); }
  base::Error Set(std::string_view text) override {
    auto r = parseFloat(text);
    if (!r.ok()) return r.error();
    *p_ = *r;
    return {};
  }
  std::string TypeName() const override { return "float"; }

 private:
  double* p_;
};

// The zero value's text of each kind of flag: a default equal to it is not
// shown in the listing.
bool isZeroDefault(const FlagValue& v, const std::string& def) {
  // Booleans must be tested first: their type word is empty, so they would otherwise reach the
  // last line and show "(default false)". Custom values do end there and hide an empty default.
  if (v.IsBool()) return def == "false";
  std::string t = v.TypeName();
  if (t == "int") return def == "0";
  if (t == "float") return def == "0";
  return def.empty();
}

}  // namespace

FlagSet::FlagSet(std::string name, Writer* output) : name_(std::move(name)), output_(output) {}

Writer& FlagSet::out() const { return output_ ? *output_ : StderrWriter(); }

// Takes the default's text now, so the listing keeps showing it after parsing has changed the
// value. Hence the Var functions below store the default before they call this.
void FlagSet::define(const std::string& name, const std::string& help, FlagValue* value,
                     bool text) {
  if (flags_.count(name)) {
    std::fprintf(stderr, "%s flag redefined: %s\n", name_.c_str(), name.c_str());
    std::abort();
  }
  flags_[name] = Flag{name, help, value->String(), value, text};
}

void FlagSet::BoolVar(bool* p, const std::string& name, bool def, const std::string& help) {
  *p = def;
  // owned_ holds pointers, so the adapter's address in flags_ stays valid when the vector grows.
  owned_.push_back(std::make_unique<BoolValue>(p));
  define(name, help, owned_.back().get(), false);
}

void FlagSet::StringVar(std::string* p, const std::string& name, const std::string& def,
                        const std::string& help) {
  *p = def;
  owned_.push_back(std::make_unique<StringValue>(p));
  // true marks a text flag, whose default is quoted in the listing.
  define(name, help, owned_.back().get(), true);
}

void FlagSet::IntVar(int64_t* p, const std::string& name, int64_t def, const std::string& help) {
  *p = def;
  owned_.push_back(std::make_unique<IntValue>(p));
  define(name, help, owned_.back().get(), false);
}

void FlagSet::FloatVar(double* p, const std::string& name, double def, const std::string& help) {
  *p = def;
  owned_.push_back(std::make_unique<FloatValue>(p));
  define(name, help, owned_.back().get(), false);
}

// The value is allocated on its own, so the returned pointer survives later definitions that make
// bools_ grow. String, Int and Float work the same way.
bool* FlagSet::Bool(const std::string& name, bool def, const std::string& help) {
  bools_.push_back(std::make_unique<bool>());
  BoolVar(bools_.back().get(), name, def, help);
  return bools_.back().get();
}

std::string* FlagSet::String(const std::string& name, const std::string& def,
                             const std::string& help) {
  strings_.push_back(std::make_unique<std::string>());
  StringVar(strings_.back().get(), name, def, help);
  return strings_.back().get();
}

int64_t* FlagSet::Int(const std::string& name, int64_t def, const std::string& help) {
  ints_.push_back(std::make_unique<int64_t>());
  IntVar(ints_.back().get(), name, def, help);
  return ints_.back().get();
}

double* FlagSet::Float(const std::string& name, double def, const std::string& help) {
  reals_.push_back(std::make_unique<double>());
  FloatVar(reals_.back().get(), name, def, help);
  return reals_.back().get();
}

// The value stays the caller's and is not added to owned_. Its default is shown without quotes.
void FlagSet::Var(FlagValue* value, const std::string& name, const std::string& help) {
  define(name, help, value, false);
}

void FlagSet::PrintDefaults(Writer& w) const {
  std::string b;
  for (const auto& [name, f] : flags_) {
    std::string line = "  -" + name;
    // A word in back quotes in the help names the value ("-i `file`").
    std::string help = f.help;
    std::string type = f.value->TypeName();
    // For "output `file`" the type word becomes "file" and the help "output file". A single
    // unmatched back quote is left as it is.
    if (auto open = help.find('`'); open != std::string::npos) {
      if (auto close = help.find('`', open + 1); close != std::string::npos) {
        type = help.substr(open + 1, close - open - 1);
        help = help.substr(0, open) + type + help.substr(close + 1);
      }
    }
    if (!type.empty()) line += " " + type;
    // Short one-letter boolean flags keep their help on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    // A line break in the help repeats the indentation, so the following lines stay in the help
    // column.
    for (char c : help) {
      if (c == '\n') line += "\n    \t";
      else line += c;
    }
    if (!isZeroDefault(*f.value, f.def)) {
      line += f.text ? base::Sprintf(" (default %q)", f.def) : base::Sprintf(" (default %v)", f.def);
    }
    b += line + "\n";
  }
  w.Write(b).Ignore();
}

void FlagSet::PrintUsage() const {
  Writer& w = out();
  if (name_.empty()) w.Write("Usage:\n").Ignore();
  else Printf(w, "Usage of %s:\n", name_).Ignore();
  PrintDefaults(w);
}

// Returns what it has just printed; a caller that printed the error again would show it twice.
base::Error FlagSet::failf(const std::string& message) {
  out().Write(message + "\n").Ignore();
  PrintUsage();
  return base::Error::New(message);
}

// Either consumes one flag with its value, sets done without an error, or returns an error with
// done still false. A badly formed flag stays at the front of args; otherwise the flag is removed
// before its name is looked up, even if it turns out to be undefined.
base::Error FlagSet::parseOne(std::vector<std::string>& args, bool& done) {
  done = false;
  if (args.empty()) return done = true, base::Error();
  // A copy, because the erase calls below would invalidate a reference to the front.
  const std::string s = args.front();
  if (s.size() < 2 || s[0] != '-') return done = true, base::Error();
  size_t dashes = 1;
  if (s[1] == '-') {
    dashes = 2;
    if (s.size() == 2) {  // "--" ends the flags
      args.erase(args.begin());
      return done = true, base::Error();
    }
  }
  std::string name = s.substr(dashes);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return failf(base::Sprintf("bad flag syntax: %s", s));
  }
  args.erase(args.begin());
  bool hasValue = false;
  std::string value;
  // Splits at the first "=", so "-profile=a=b" sets "a=b". "--profile=" gives an empty value but
  // still counts as having one, and the next argument is left alone.
  if (auto eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    hasValue = true;
    name = name.substr(0, eq);
  }
  auto it = flags_.find(name);
  if (it == flags_.end()) {
    // Reached when the name is not defined, so a command may define its own "h" or "help".
    if (name == "help" || name == "h") {
      PrintUsage();
      return ErrHelp;
    }
    return failf(base::Sprintf("flag provided but not defined: -%s", name));
  }
  FlagValue* v = it->second.value;
  if (v->IsBool()) {
    if (hasValue) {
      if (auto err = v->Set(value)) {
        return failf(base::Sprintf("invalid boolean value %q for -%s: %v", value, name, err));
      }
    } else if (auto err = v->Set("true")) {
      return failf(base::Sprintf("invalid boolean flag %s: %v", name, err));
    }
  } else {
    // The next argument is taken whatever it looks like: "--profile --json" sets the profile to
    // "--json".
    if (!hasValue && !args.empty()) {
      value = args.front();
      args.erase(args.begin());
      hasValue = true;
    }
    if (!hasValue) return failf(base::Sprintf("flag needs an argument: -%s", name));
    if (auto err = v->Set(value)) {
      return failf(base::Sprintf("invalid value %q for flag -%s: %v", value, name, err));
    }
  }
  // Recorded after Set has succeeded, so a refused value does not count as given.
  set_.insert(name);
  return {};
}

// Flags take effect one by one as they are read, so those before a failing one keep their new
// values. A repeated flag calls Set again, and for the built-in kinds the last value wins.
base::Error FlagSet::Parse(const std::vector<std::string>& args) {
  std::vector<std::string> rest = args;
  for (;;) {
    bool done = false;
    base::Error err = parseOne(rest, done);
    if (err) {
      rest_ = rest;
      return err;
    }
    if (done) break;
  }
  rest_ = std::move(rest);
  return {};
}

}  // namespace cli
