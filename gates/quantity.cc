// Quantities: a number in digits or in words, with the unit written after
// it, read as one fact. "3 seconds", "three seconds", "3-second" and "3 s"
// are one quantity; "3 minutes" is another, and so is "three" alone.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

bool isDigitByte(char b) { return b >= '0' && b <= '9'; }
bool isLetterByte(char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& b : out) {
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
  }
  return out;
}

// The roles a number word plays in a spelled number.
enum class role { unit, tens, hundred, scale, dozen, vague };

struct numberWord {
  uint64_t value;
  role r;
  bool ordinal = false;
  bool times = false;  // "twice": the count of times, the unit "x"
};

const std::unordered_map<std::string_view, numberWord>& numberWords() {
  static const std::unordered_map<std::string_view, numberWord> t = [] {
    std::unordered_map<std::string_view, numberWord> m;
    const char* units[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                           "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                           "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
    const char* unitOrdinals[] = {"zeroth",     "first",      "second",      "third",      "fourth",
                                  "fifth",      "sixth",      "seventh",     "eighth",     "ninth",
                                  "tenth",      "eleventh",   "twelfth",     "thirteenth", "fourteenth",
                                  "fifteenth",  "sixteenth",  "seventeenth", "eighteenth", "nineteenth"};
    for (uint64_t i = 0; i < 20; ++i) {
      m[units[i]] = {i, role::unit};
      m[unitOrdinals[i]] = {i, role::unit, true};
    }
    const char* tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    const char* tensOrdinals[] = {"twentieth", "thirtieth",  "fortieth",  "fiftieth",
                                  "sixtieth",  "seventieth", "eightieth", "ninetieth"};
    for (uint64_t i = 0; i < 8; ++i) {
      m[tens[i]] = {(i + 2) * 10, role::tens};
      m[tensOrdinals[i]] = {(i + 2) * 10, role::tens, true};
    }
    m["hundred"] = {100, role::hundred};
    m["hundredth"] = {100, role::hundred, true};
    m["thousand"] = {1000, role::scale};
    m["thousandth"] = {1000, role::scale, true};
    m["million"] = {1000000, role::scale};
    m["millionth"] = {1000000, role::scale, true};
    m["billion"] = {1000000000, role::scale};
    m["billionth"] = {1000000000, role::scale, true};
    m["dozen"] = {12, role::dozen};
    // "once" is left out: far more often it means "when".
    m["twice"] = {2, role::unit, false, true};
    m["thrice"] = {3, role::unit, false, true};
    // Plurals name no exact number, but "hundreds" and "thousands" are
    // still different facts.
    for (const char* v : {"dozens", "hundreds", "thousands", "millions", "billions"}) m[v] = {0, role::vague};
    return m;
  }();
  return t;
}

// Unit spellings, each with the one form every spelling of that unit
// shares. Abbreviations are matched as written (MB is not Mb); words also
// lower-cased, so a heading's "Seconds" is seconds.
const std::unordered_map<std::string_view, std::string_view>& unitTable() {
  static const std::unordered_map<std::string_view, std::string_view> t = {
      {"ns", "ns"}, {"nsec", "ns"}, {"nanosecond", "ns"}, {"nanoseconds", "ns"},
      {"\u00b5s", "us"}, {"\u03bcs", "us"}, {"us", "us"}, {"usec", "us"}, {"microsecond", "us"},
      {"microseconds", "us"},
      {"ms", "ms"}, {"msec", "ms"}, {"msecs", "ms"}, {"millisecond", "ms"}, {"milliseconds", "ms"},
      {"s", "s"}, {"sec", "s"}, {"secs", "s"}, {"second", "s"}, {"seconds", "s"},
      {"min", "min"}, {"mins", "min"}, {"minute", "min"}, {"minutes", "min"},
      {"h", "h"}, {"hr", "h"}, {"hrs", "h"}, {"hour", "h"}, {"hours", "h"},
      {"day", "day"}, {"days", "day"}, {"week", "week"}, {"weeks", "week"}, {"wk", "week"}, {"wks", "week"},
      {"month", "month"}, {"months", "month"}, {"year", "year"}, {"years", "year"}, {"yr", "year"},
      {"yrs", "year"},
      {"B", "B"}, {"byte", "B"}, {"bytes", "B"},
      {"KB", "KB"}, {"kB", "KB"}, {"kilobyte", "KB"}, {"kilobytes", "KB"}, {"KiB", "KiB"}, {"kibibyte", "KiB"},
      {"kibibytes", "KiB"},
      {"MB", "MB"}, {"megabyte", "MB"}, {"megabytes", "MB"}, {"MiB", "MiB"}, {"mebibyte", "MiB"},
      {"mebibytes", "MiB"},
      {"GB", "GB"}, {"gigabyte", "GB"}, {"gigabytes", "GB"}, {"GiB", "GiB"}, {"gibibyte", "GiB"},
      {"gibibytes", "GiB"},
      {"TB", "TB"}, {"terabyte", "TB"}, {"terabytes", "TB"}, {"TiB", "TiB"}, {"PB", "PB"}, {"petabyte", "PB"},
      {"petabytes", "PB"}, {"PiB", "PiB"},
      {"bit", "bit"}, {"bits", "bit"}, {"Kb", "Kb"}, {"kb", "Kb"}, {"kbit", "Kb"}, {"kilobit", "Kb"},
      {"kilobits", "Kb"}, {"Mb", "Mb"}, {"Mbit", "Mb"}, {"megabit", "Mb"}, {"megabits", "Mb"}, {"Gb", "Gb"},
      {"Gbit", "Gb"}, {"gigabit", "Gb"}, {"gigabits", "Gb"},
      {"kbps", "kbps"}, {"Kbps", "kbps"}, {"Mbps", "Mbps"}, {"Gbps", "Gbps"},
      {"Hz", "Hz"}, {"hertz", "Hz"}, {"kHz", "kHz"}, {"kilohertz", "kHz"}, {"MHz", "MHz"}, {"megahertz", "MHz"},
      {"GHz", "GHz"}, {"gigahertz", "GHz"},
      {"%", "%"}, {"percent", "%"}, {"pct", "%"},
      {"nm", "nm"}, {"nanometre", "nm"}, {"nanometres", "nm"}, {"nanometer", "nm"}, {"nanometers", "nm"},
      {"mm", "mm"}, {"millimetre", "mm"}, {"millimetres", "mm"}, {"millimeter", "mm"}, {"millimeters", "mm"},
      {"cm", "cm"}, {"centimetre", "cm"}, {"centimetres", "cm"}, {"centimeter", "cm"}, {"centimeters", "cm"},
      {"m", "m"}, {"metre", "m"}, {"metres", "m"}, {"meter", "m"}, {"meters", "m"},
      {"km", "km"}, {"kilometre", "km"}, {"kilometres", "km"}, {"kilometer", "km"}, {"kilometers", "km"},
      {"inch", "in"}, {"inches", "in"}, {"ft", "ft"}, {"foot", "ft"}, {"feet", "ft"}, {"mile", "mi"},
      {"miles", "mi"},
      {"mg", "mg"}, {"milligram", "mg"}, {"milligrams", "mg"}, {"g", "g"}, {"gram", "g"}, {"grams", "g"},
      {"kg", "kg"}, {"kilogram", "kg"}, {"kilograms", "kg"}, {"lb", "lb"}, {"lbs", "lb"},
      {"pound", "pound"}, {"pounds", "pound"}, {"dollar", "$"}, {"dollars", "$"}, {"euro", "\u20ac"},
      {"euros", "\u20ac"}, {"cent", "cent"}, {"cents", "cent"},
      {"px", "px"}, {"pixel", "px"}, {"pixels", "px"}, {"pt", "pt"},
      {"x", "x"}, {"\u00d7", "x"}, {"times", "x"},
      {"\u00b0C", "\u00b0C"}, {"\u00b0F", "\u00b0F"}, {"degree", "\u00b0"}, {"degrees", "\u00b0"},
  };
  return t;
}

// The canonical unit of `word` as written, or empty.
std::string_view unitOf(std::string_view word) {
  const auto& t = unitTable();
  if (auto it = t.find(word); it != t.end()) return it->second;
  // A plural the abbreviations do not take, but writers give them: "GBs",
  // "kgs", "hrs".
  if (word.size() > 2 && word.back() == 's') {
    if (auto it = t.find(word.substr(0, word.size() - 1)); it != t.end() && it->first.size() > 1) return it->second;
  }
  // Spelled-out units in any case; abbreviations only as written.
  if (word.size() > 3) {
    const std::string low = lowerASCII(word);
    if (auto it = t.find(low); it != t.end() && it->first.size() > 3) return it->second;
  }
  return {};
}

// `digits` (a normalised decimal: digits with at most one point) times ten
// to the `shift`, normalised again.
std::string shiftDecimal(std::string_view digits, int shift) {
  std::string whole(digits), frac;
  if (const size_t dot = whole.find('.'); dot != std::string::npos) {
    frac = whole.substr(dot + 1);
    whole.resize(dot);
  }
  for (int i = 0; i < shift; ++i) {
    if (!frac.empty()) {
      whole.push_back(frac[0]);
      frac.erase(0, 1);
    } else {
      whole.push_back('0');
    }
  }
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? whole : whole + "." + frac;
}

// A word of the text: a run of ASCII letters, with where it lies.
struct word {
  size_t start, end;
  std::string lower;
};

// One number found in the text, before its unit is read.
struct found {
  size_t start, end;  // bytes of the number as written
  std::string value;  // its value, a normalised decimal, or a vague plural
  bool ordinal = false;
  bool spelled = false;
  std::string unit;    // canonical; empty when none follows
  size_t unitStart = 0, unitEnd = 0;  // the unit as written; empty when inherited or none
  bool pluralS = false;  // an "s" written straight after the digits
};

// The separator between a number and its unit, or between two words of a
// spelled number: nothing, one space (a no-break or thin one too) or a
// hyphen. Returns the byte after it.
size_t skipJoin(std::string_view t, size_t at, bool allowNone) {
  if (at >= t.size()) return at;
  if (t[at] == ' ' || t[at] == '-') return at + 1;
  for (std::string_view sp : {"\u00a0", "\u2009", "\u202f"}) {
    if (t.substr(at).starts_with(sp)) return at + sp.size();
  }
  return allowNone ? at : std::string_view::npos;
}

// The unit word starting at `at`: a run of ASCII letters, or "%", or a
// unit that opens with µ, μ, ° or ×. Empty when none stands there whole.
std::string_view unitWordAt(std::string_view t, size_t at) {
  if (at >= t.size()) return {};
  size_t e = at;
  if (t[at] == '%') {
    e = at + 1;
  } else {
    for (std::string_view lead : {"\u00b5", "\u03bc", "\u00b0", "\u00d7"}) {
      if (t.substr(at).starts_with(lead)) e = at + lead.size();
    }
    while (e < t.size() && isLetterByte(t[e])) ++e;
    if (e == at) return {};
  }
  // Whole: no letter or digit runs on.
  if (e < t.size() && (isLetterByte(t[e]) || isDigitByte(t[e]) || t[e] == '_')) return {};
  return t.substr(at, e - at);
}

// Reads the unit after the number `n`: a unit word joined to it, "per
// cent", or "percentage point(s)". A plain count ("3 queues") has none.
void readUnit(std::string_view t, found& n) {
  if (!n.unit.empty() || n.ordinal || n.value == "dozens" || n.value == "hundreds" || n.value == "thousands" ||
      n.value == "millions" || n.value == "billions") {
    return;
  }
  const size_t at = skipJoin(t, n.end, true);
  if (at == std::string_view::npos) return;
  const std::string_view w = unitWordAt(t, at);
  if (w.empty()) return;
  const std::string low = lowerASCII(w);
  if (low == "per" || low == "percentage") {
    // "per cent", "percentage point(s)"
    const size_t next = skipJoin(t, at + w.size(), false);
    if (next == std::string_view::npos) return;
    const std::string second = lowerASCII(unitWordAt(t, next));
    if (low == "per" && second == "cent") {
      n.unit = "%";
      n.unitStart = at;
      n.unitEnd = next + 4;
    } else if (low == "percentage" && (second == "point" || second == "points")) {
      n.unit = "pp";
      n.unitStart = at;
      n.unitEnd = next + second.size();
    }
    return;
  }
  // Letters straight after digits ("5ms", "10K") are the number's own;
  // after a spelled number only a spaced or hyphenated unit counts.
  if (at == n.end && n.spelled) return;
  // "1990s", "the 80s", "404s": an "s" straight after digits makes the
  // numeral plural; it may still mean seconds ("30s"), which the
  // comparison allows for.
  if (at == n.end && w == "s") {
    n.pluralS = true;
    return;
  }
  // A thousand or a million written as a letter after the digits.
  if (at == n.end && !n.spelled && (w == "K" || w == "k" || w == "M")) {
    n.value = shiftDecimal(n.value, w == "M" ? 6 : 3);
    n.end = at + 1;
    n.unitEnd = 0;
    readUnit(t, n);
    return;
  }
  // "in", "a", "at" and the like are words, not the units they spell.
  const std::string_view u = unitOf(w);
  if (u.empty()) return;
  // A lone "s", "m", "h", "g" or "x" after a space is too often a word or
  // a variable to be a unit, unless the number runs straight into it.
  if (w.size() == 1 && at != n.end && (w == "x" || w == "g")) return;
  n.unit = std::string(u);
  n.unitStart = at;
  n.unitEnd = at + w.size();
}

// The words of `t`: runs of ASCII letters.
std::vector<word> wordsOf(std::string_view t) {
  std::vector<word> out;
  for (size_t i = 0; i < t.size();) {
    if (!isLetterByte(t[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < t.size() && isLetterByte(t[j])) ++j;
    out.push_back({i, j, lowerASCII(t.substr(i, j - i))});
    i = j;
  }
  return out;
}

// True when only white space lies between bytes `a` and `b` of `t`.
bool spaceOnly(std::string_view t, size_t a, size_t b) {
  if (a > b) return false;
  for (size_t i = a; i < b; ++i) {
    if (t[i] != ' ') return false;
  }
  return true;
}

bool inSet(std::string_view w, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), w) != set.end();
}

// True when "one" at word `i` stands for a thing, not a count: "the one
// that", "no one", "a better one", "one should", "one's". "One of" counts.
bool pronounOne(std::string_view t, const std::vector<word>& ws, size_t i) {
  const word& w = ws[i];
  const bool hasNext = i + 1 < ws.size() && spaceOnly(t, w.end, ws[i + 1].start);
  const std::string_view next = hasNext ? std::string_view(ws[i + 1].lower) : std::string_view();
  if (next == "of") return false;
  if (w.end < t.size() && (t[w.end] == '\'' || t.substr(w.end).starts_with("\u2019"))) return true;  // one's
  if (inSet(next, {"another", "should", "can", "could", "must", "might", "may", "would", "will", "shall",
                   "needs", "cannot"})) {
    return true;
  }
  const bool hasPrev = i > 0 && spaceOnly(t, ws[i - 1].end, w.start);
  if (!hasPrev) return false;
  const std::string_view prev = ws[i - 1].lower;
  if (inSet(prev, {"no", "any", "every", "each", "the", "this", "that", "which", "another", "other", "such",
                   "someone", "anyone", "everyone", "little", "latter", "former"})) {
    return true;
  }
  // "a new one", "the right one": a determiner and one word before it.
  const bool hasPrev2 = i > 1 && spaceOnly(t, ws[i - 2].end, ws[i - 1].start);
  if (hasPrev2 && inSet(ws[i - 2].lower, {"a", "an", "the", "this", "that", "which", "no", "any", "every", "each"})) {
    return !numberWords().contains(prev);
  }
  return false;
}

// True when "second" at word `i` is the unit of time ("a second", "per
// second"), and "first" in "at first" no count.
bool notOrdinal(std::string_view t, const std::vector<word>& ws, size_t i) {
  const bool hasPrev = i > 0 && spaceOnly(t, ws[i - 1].end, ws[i].start);
  const std::string_view prev = hasPrev ? std::string_view(ws[i - 1].lower) : std::string_view();
  if (ws[i].lower == "second") return inSet(prev, {"a", "per", "each", "every", "split"});
  if (ws[i].lower == "first") return prev == "at";
  return false;
}

// The spelled number that starts at word `i`, if one does: its value and
// the index of the word after it. "twenty-five", "two hundred and ten",
// "a dozen" (the "a" is left out of the number as written).
bool spelledAt(std::string_view t, const std::vector<word>& ws, size_t i, found& out, size_t& after) {
  const auto& table = numberWords();
  auto it = table.find(ws[i].lower);
  if (it == table.end()) return false;
  if (ws[i].lower == "one" && pronounOne(t, ws, i)) return false;
  if ((ws[i].lower == "second" || ws[i].lower == "first") && notOrdinal(t, ws, i)) return false;
  // Joined to a digit ("4th", "v2one") it is part of another token.
  if ((ws[i].start > 0 && (isDigitByte(t[ws[i].start - 1]) || t[ws[i].start - 1] == '_')) ||
      (ws[i].end < t.size() && (isDigitByte(t[ws[i].end]) || t[ws[i].end] == '_'))) {
    return false;
  }
  // "third-party", "first class", "one-time", "one-off": idioms that count
  // nothing, spaced or hyphenated alike ("one off the top" counts).
  if (i + 1 < ws.size() && skipJoin(t, ws[i].end, false) == ws[i + 1].start) {
    const std::string_view next = ws[i + 1].lower;
    if (it->second.ordinal && inSet(next, {"party", "parties", "class", "hand", "rate", "person"})) return false;
    const bool hyphen = t[ws[i].end] == '-';
    if (ws[i].lower == "one" && (next == "time" || (hyphen && inSet(next, {"off", "shot", "liner"})))) return false;
  }
  out = found{};
  out.start = ws[i].start;
  out.spelled = true;
  if (it->second.times) {
    out.value = std::to_string(it->second.value);
    out.unit = "x";
    out.end = ws[i].end;
    after = i + 1;
    return true;
  }
  if (it->second.r == role::vague) {
    out.value = ws[i].lower;
    out.end = ws[i].end;
    after = i + 1;
    return true;
  }
  uint64_t total = 0, current = 0;
  role last = role::vague;  // nothing read yet
  bool first = true;
  size_t k = i;
  size_t end = ws[i].end;
  while (k < ws.size()) {
    const word& w = ws[k];
    if (!first) {
      // Joined by one space or a hyphen to the word before, or by " and "
      // after a hundred or a scale word.
      const size_t j = skipJoin(t, end, false);
      if (j != w.start) break;
    }
    auto wt = table.find(w.lower);
    bool andJoin = false;
    if (!first && w.lower == "and" && (last == role::hundred || last == role::scale) && k + 1 < ws.size() &&
        skipJoin(t, w.end, false) == ws[k + 1].start) {
      wt = table.find(ws[k + 1].lower);
      andJoin = wt != table.end() && (wt->second.r == role::unit || wt->second.r == role::tens);
      if (!andJoin) break;
    }
    if (wt == table.end() || wt->second.r == role::vague) break;
    const numberWord& nw = wt->second;
    bool fits = first;
    if (!first) {
      switch (nw.r) {
        case role::unit:
          fits = (last == role::tens && nw.value < 10) || last == role::hundred || last == role::scale;
          break;
        case role::tens:
          fits = last == role::hundred || last == role::scale;
          break;
        case role::hundred:
          fits = last == role::unit || last == role::tens;
          break;
        case role::scale:
          fits = last != role::scale || current > 0;
          break;
        case role::dozen:
          fits = last == role::unit || last == role::tens;
          break;
        default:
          fits = false;
      }
    }
    if (!fits) break;
    switch (nw.r) {
      case role::unit:
      case role::tens:
        current += nw.value;
        break;
      case role::hundred:
        current = (current == 0 ? 1 : current) * 100;
        break;
      case role::scale:
        total += (current == 0 ? 1 : current) * nw.value;
        current = 0;
        break;
      case role::dozen:
        current = (current == 0 ? 1 : current) * 12;
        break;
      default:
        break;
    }
    last = nw.r;
    first = false;
    if (andJoin) ++k;
    end = ws[k].end;
    ++k;
    if (nw.ordinal || nw.r == role::dozen) {
      out.ordinal = nw.ordinal;
      break;
    }
  }
  out.end = end;
  out.value = std::to_string(total + current);
  after = k;
  return true;
}

// The ordinal ending written after digits: "1st", "22nd", "3rd", "4th".
size_t ordinalSuffix(std::string_view t, size_t at) {
  if (at + 2 > t.size()) return 0;
  const std::string two = lowerASCII(t.substr(at, 2));
  if (two != "st" && two != "nd" && two != "rd" && two != "th") return 0;
  if (at + 2 < t.size() && (isLetterByte(t[at + 2]) || isDigitByte(t[at + 2]))) return 0;
  return 2;
}

// A scale word after digits: "2 million", "1.5 billion", "3 dozen".
void readScale(std::string_view t, const std::vector<word>& ws, size_t& wi, found& n) {
  while (wi < ws.size() && ws[wi].end <= n.end) ++wi;
  if (wi >= ws.size()) return;
  if (skipJoin(t, n.end, false) != ws[wi].start) return;
  const std::string& w = ws[wi].lower;
  int shift = 0;
  if (w == "hundred") shift = 2;
  if (w == "thousand") shift = 3;
  if (w == "million") shift = 6;
  if (w == "billion") shift = 9;
  if (shift > 0) {
    n.value = shiftDecimal(n.value, shift);
  } else if (w == "dozen" && n.value.find('.') == std::string::npos && n.value.size() < 15) {
    n.value = std::to_string(std::stoull(n.value) * 12);
  } else {
    return;
  }
  n.end = ws[wi].end;
  ++wi;
}

// The text between two numbers that lets the first take the second's
// unit: "5 to 10 ms", "5-10 ms", "5, 10 or 20 ms".
bool rangeJoin(std::string_view between) {
  std::string s = lowerASCII(between);
  auto trim = [](std::string& x) {
    while (!x.empty() && x.front() == ' ') x.erase(0, 1);
    while (!x.empty() && x.back() == ' ') x.pop_back();
  };
  trim(s);
  return s == "to" || s == "and" || s == "or" || s == "-" || s == "," || s == "through" || s == ", and" ||
         s == ", or" || s == "\u2013" || s == "and/or" || s == "by" || s == "x" || s == "\u00d7";
}

}  // namespace

std::vector<quantity> quantitiesOf(std::string_view t) {
  std::vector<found> ns;
  const std::vector<word> ws = wordsOf(t);
  size_t wi = 0;  // the next word that may start a spelled number
  auto spelledBefore = [&](size_t limit) {
    while (wi < ws.size() && ws[wi].start < limit) {
      found f;
      size_t after = wi;
      if (spelledAt(t, ws, wi, f, after)) {
        ns.push_back(std::move(f));
        wi = after;
      } else {
        ++wi;
      }
    }
  };
  for (const base::ByteSpan& m : numberSpans(t)) {
    spelledBefore(m.start);
    found n;
    n.start = m.start;
    n.end = m.end;
    n.value = std::string(t.substr(m.start, m.size()));
    std::erase(n.value, ',');
    if (!n.value.empty() && n.value[0] == '.') n.value.insert(n.value.begin(), '0');
    if (n.value.find('.') != std::string::npos) {
      while (!n.value.empty() && n.value.back() == '0') n.value.pop_back();
      while (!n.value.empty() && n.value.back() == '.') n.value.pop_back();
    }
    if (const size_t k = ordinalSuffix(t, m.end); k > 0) {
      n.ordinal = true;
      n.end = m.end + k;
    } else {
      readScale(t, ws, wi, n);
    }
    while (wi < ws.size() && ws[wi].start < n.end) ++wi;
    ns.push_back(std::move(n));
  }
  spelledBefore(t.size());
  for (found& n : ns) readUnit(t, n);
  // A unit word that is also a number word ("one second") is the unit.
  std::erase_if(ns, [&](const found& n) {
    return std::any_of(ns.begin(), ns.end(),
                       [&](const found& o) { return o.unitEnd > o.unitStart && n.start >= o.unitStart && n.start < o.unitEnd; });
  });
  // A range or a list shares the unit written after its last number.
  for (size_t i = ns.size(); i-- > 1;) {
    found& a = ns[i - 1];
    const found& b = ns[i];
    if (a.unit.empty() && !a.ordinal && !b.unit.empty() && a.end <= b.start &&
        rangeJoin(t.substr(a.end, b.start - a.end))) {
      a.unit = b.unit;
    }
  }
  std::vector<quantity> out;
  out.reserve(ns.size());
  for (const found& n : ns) {
    quantity q;
    q.key = n.unit.empty() ? n.value : n.value + " " + n.unit;
    q.pluralS = n.pluralS;
    if (n.unitEnd > n.unitStart) q.unitWritten = std::string(t.substr(n.unitStart, n.unitEnd - n.unitStart));
    size_t s = n.start, e = n.unitEnd > n.end ? n.unitEnd : n.end;
    if (n.unitEnd <= n.end && !n.spelled) {
      // Digits inside a word are shown with the word: "IPv4", not "4".
      const std::u32string runes = base::utf8::Decode(t);
      const base::utf8::OffsetMap at(t);
      size_t rs = at.RuneOf(s), re = at.RuneOf(e);
      const bool letterBefore = rs > 0 && base::unicode::IsLetter(runes[rs - 1]);
      const bool letterAfter = re < runes.size() && base::unicode::IsLetter(runes[re]);
      if (letterBefore || letterAfter) {
        auto alnum = [](char32_t r) { return base::unicode::IsLetter(r) || base::unicode::IsDigit(r); };
        while (rs > 0 && alnum(runes[rs - 1])) --rs;
        while (re < runes.size() && alnum(runes[re])) ++re;
        q.shown = base::utf8::Encode(std::u32string_view(runes).substr(rs, re - rs));
        out.push_back(std::move(q));
        continue;
      }
    }
    q.shown = std::string(t.substr(s, e - s));
    out.push_back(std::move(q));
  }
  return out;
}

bool isNumberWord(std::string_view lowerWord) { return numberWords().contains(lowerWord); }

}  // namespace gates
