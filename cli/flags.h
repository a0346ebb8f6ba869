// The command-line flag parser: one FlagSet per command.
//
// Syntax, as users of other command-line tools expect it:
//   -name value   --name value   -name=value   --name=value
//   -flag  --flag  -flag=true  -flag=false          (boolean flags)
// One or two dashes name the same flag. A value flag takes the next
// argument even when it begins with "-" ("--pid -3" is pid -3). Parsing
// stops at the first argument that is not a flag (a lone "-" included) or
// after "--"; the rest is left in Args() and, by convention, ignored.
//
// Errors: an undefined flag, a malformed one, a missing or bad value print
// one message and the flag listing ("Usage of NAME:" then each flag, sorted)
// on the flag set's output and are returned. "-h"/"-help" print the listing
// and return ErrHelp. The caller returns exit code 2 in both cases and
// prints nothing more.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/writer.h"

namespace cli {

// Returned by Parse when "-h" or "-help" was given.
extern const base::Error ErrHelp;

// A flag's value. Set parses and stores one occurrence; its error is
// reported by the parser as an invalid value of the flag.
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual std::string String() const = 0;
  virtual base::Error Set(std::string_view text) = 0;
  // Boolean flags need no value after them.
  virtual bool IsBool() const { return false; }
  // The type word of the listing ("string", "int"); empty for booleans.
  virtual std::string TypeName() const { return "value"; }
};

class FlagSet {
 public:
  // `name` heads the listing. Messages go to `output` (the command's error
  // writer), or to the process's standard error when `output` is null.
  explicit FlagSet(std::string name, Writer* output = nullptr);
  FlagSet(const FlagSet&) = delete;  // flags point into the set's storage
  FlagSet& operator=(const FlagSet&) = delete;

  // Define flags. The returned pointers live as long as the set. Defining a
  // name twice is a programming error and aborts.
  bool* Bool(const std::string& name, bool def, const std::string& help);
  std::string* String(const std::string& name, const std::string& def, const std::string& help);
  int64_t* Int(const std::string& name, int64_t def, const std::string& help);
  double* Float(const std::string& name, double def, const std::string& help);
  void BoolVar(bool* p, const std::string& name, bool def, const std::string& help);
  void StringVar(std::string* p, const std::string& name, const std::string& def,
                 const std::string& help);
  void IntVar(int64_t* p, const std::string& name, int64_t def, const std::string& help);
  void FloatVar(double* p, const std::string& name, double def, const std::string& help);
  // A flag with a value of the caller's type; `value` must outlive the set.
  // Its default is what value->String() gives now.
  void Var(FlagValue* value, const std::string& name, const std::string& help);

  // Parses `args` (the arguments after the command name). Returns no error,
  // ErrHelp, or the reported error.
  base::Error Parse(const std::vector<std::string>& args);

  // The arguments left after parsing stopped.
  const std::vector<std::string>& Args() const { return rest_; }
  // True when the flag was given on the command line.
  bool IsSet(const std::string& name) const { return set_.count(name) > 0; }
  const std::string& name() const { return name_; }

  // "Usage of NAME:" and the listing.
  void PrintUsage() const;
  // The listing alone: per flag, sorted by name, "  -name type" and
  // "    \thelp (default ...)"; the default is left out when it is the zero
  // value of its type, and quoted for text flags.
  void PrintDefaults(Writer& w) const;

 private:
  struct Flag {
    std::string name;
    std::string help;
    std::string def;  // the default as text
    FlagValue* value = nullptr;
    bool text = false;  // a text flag: its default is shown quoted
  };
  void define(const std::string& name, const std::string& help, FlagValue* value, bool text);
  Writer& out() const;
  base::Error failf(const std::string& message);
  // Parses one flag from the front of `args`; sets `done` when parsing stops.
  base::Error parseOne(std::vector<std::string>& args, bool& done);

  std::string name_;
  Writer* output_;
  std::map<std::string, Flag> flags_;
  std::vector<std::unique_ptr<FlagValue>> owned_;
  std::vector<std::unique_ptr<std::string>> strings_;
  std::vector<std::unique_ptr<bool>> bools_;
  std::vector<std::unique_ptr<int64_t>> ints_;
  std::vector<std::unique_ptr<double>> reals_;
  std::set<std::string> set_;
  std::vector<std::string> rest_;
};

}  // namespace cli
