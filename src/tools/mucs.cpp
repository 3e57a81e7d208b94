// Translation table files from text tables and back (mucs.h).
#include "tools/mucs.h"

#include <cctype>
#include <cstdio>

#include "port/atomic_file.h"
#include "port/file.h"
#include "runtime/log.h"
#include "runtime/program_banners.h"
#include "runtime/strutil.h"
#include "runtime/symset_tablefile.h"

namespace {

// Converts between text tables of 16-bit code pairs and the table file form, and runs that
// conversion from the command line. On the way to a table, each line goes through a scanner, and
// AddPair drops what is not a valid mapping before the pairs are written behind their count. On
// the way back, the file is checked and read in full before a line of text is made. Both
// directions build the whole result in memory and write it in one go, and the options choose
// direction, notation and swapping.
constexpr std::size_t kMucsMaxLine = 200;
constexpr long long kNoMapping = 0xFFFF;

// A reader over one line in the manner of the C library's scanning: blanks in the
// pattern match any run of white space, numbers skip the white space before them.
struct MucsScan {
  std::string_view text;
  std::size_t at = 0;

  void Blanks() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  // Consumes as it matches and does not step back on a mismatch, so callers give up on the line
  // once it returns false. A blank in the pattern also matches nothing at all: " 0x" accepts a
  // line that starts with "0x" directly. Letters must match in case.
  bool Literal(std::string_view word) {
    for (char c : word) {
      if (c == ' ') {
        Blanks();
        continue;
      }
      if (at >= text.size() || text[at] != c) return false;
      ++at;
    }
    return true;
  }
  // Digits in base 10 or 16; false without one or past 32 bits (never a code).
  bool Number(int base, long long& value) {
    Blanks();
    bool negative = false;
    // A sign is taken in base 10 only. A negative number still parses; IsCode or FromBytePair
    // turns it down later.
    if (base == 10 && at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const std::size_t start = at;
    value = 0;
    while (at < text.size()) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      const int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) break;
      value = value * base + d;
      // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
      // cannot overflow long long, however many digits follow.
      if (value > 0xFFFFFFFFLL) return false;
      ++at;
    }
    if (negative) value = -value;
    // False when no digit was read, even if blanks or a sign were consumed.
    return at > start;
  }
};

bool IsCode(long long v) { return v >= 0 && v <= 0xFFFF; }

// A byte-pair number (first byte x 1,000 + second) as a code; -1 past 16 bits.
long long FromBytePair(long long n) {
  // Both halves must fit a byte. 156079 splits into 156 and 79, giving 156 * 256 + 79 = 40015,
  // which is 0x9C4F; 156256 is refused because its second half is above 255.
  if (n < 0 || n / 1000 > 255 || n % 1000 > 255) return -1;
  return n / 1000 * 256 + n % 1000;
}

void AddPair(long long source, long long target, const MucsOptions& options, std::vector<SymSetPair>& pairs) {
  // The no-mapping test looks at the target as the line gives it, before any swap. The range check
  // must come before the casts below, which would otherwise cut a larger number down to a
  // different code.
  if (!IsCode(source) || !IsCode(target) || target == kNoMapping) return;
  const auto s = static_cast<uint16_t>(source), t = static_cast<uint16_t>(target);
  pairs.push_back(options.reverse ? SymSetPair{t, s} : SymSetPair{s, t});
}

}  // namespace

void MucsLinePairs(std::string_view line, const MucsOptions& options, std::vector<SymSetPair>& pairs) {
  MucsScan scan{line.substr(0, kMucsMaxLine)};
  long long a = 0, b = 0, c = 0;
  switch (options.notation) {
    case MucsNotation::kHex:
      // Nothing is checked after the second number, so trailing text on the line is ignored.
      if (scan.Literal(" 0x") && scan.Number(16, a) && scan.Literal("=0x") && scan.Number(16, b))
        AddPair(a, b, options, pairs);
      return;
    case MucsNotation::kUnicode:
      if (scan.Literal(" 0x") && scan.Number(16, a) && scan.Literal(" 0x") && scan.Number(16, b))
        AddPair(a, b, options, pairs);
      return;
    case MucsNotation::kDecimal:
      if (scan.Number(10, a) && scan.Literal("=") && scan.Number(10, b)) AddPair(a, b, options, pairs);
      return;
    case MucsNotation::kBytes:
      if (scan.Number(10, a) && scan.Literal("=") && scan.Number(10, b) && FromBytePair(a) >= 0 &&
          FromBytePair(b) >= 0)
        AddPair(FromBytePair(a), FromBytePair(b), options, pairs);
      return;
    case MucsNotation::kCmap: {
      if (!(scan.Literal(" <") && scan.Number(16, a) && scan.Literal("> <") && scan.Number(16, b) &&
            scan.Literal("> ")))
        return;
      // The blanks before the third field are already consumed by the pattern above, so the next
      // character decides: '<' means a hexadecimal target, anything else is tried as decimal.
      const bool hex = scan.at < scan.text.size() && scan.text[scan.at] == '<';
      if (!(hex ? scan.Literal("<") && scan.Number(16, c) && scan.Literal(">") : scan.Number(10, c))) return;
      // A range backwards, or whose targets run past the last code, maps nothing.
      if (!IsCode(a) || !IsCode(b) || b < a || !IsCode(c) || c == kNoMapping || c + (b - a) > 0xFFFF) return;
      // <0020> <0022> <0041> gives 0x20 to 0x41, 0x21 to 0x42 and 0x22 to 0x43. A range whose last
      // target is exactly 0xFFFF gets this far, and AddPair then leaves out that one pair.
      for (long long s = a; s <= b; ++s) AddPair(s, c + (s - a), options, pairs);
      return;
    }
  }
}

std::vector<SymSetPair> MucsTextPairs(std::string_view text, const MucsOptions& options) {
  std::vector<SymSetPair> pairs;
  // A last line without its line end is a line too: an editor that leaves the end off
  // must not lose its pair while the program says that it made the file.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    MucsLinePairs(text.substr(at, end - at), options, pairs);
    // Steps over the line feed; after a last line without one this lands past the end of the text,
    // which ends the loop.
    at = end + 1;
  }
  return pairs;
}

std::string MucsTableFileText(const std::vector<SymSetPair>& pairs) {
  std::string out = "Items:" + std::to_string(pairs.size()) + "\n";
  // Ten characters a pair: two codes of four digits, each followed by a blank. The extra one is
  // the closing line feed.
  out.reserve(out.size() + pairs.size() * 10 + 1);
  char item[16];
  for (const SymSetPair& p : pairs) {
    std::snprintf(item, sizeof item, "%04X %04X ", p.source, p.target);
    out += item;
  }
  out += '\n';
  return out;
}

std::string MucsPairLine(SymSetPair pair, const MucsOptions& options) {
  // The same swap as when reading, so text written with -rev and read again with -rev gives the
  // original pairs.
  if (options.reverse) pair = {pair.target, pair.source};
  const unsigned s = pair.source, t = pair.target;
  char line[64];
  switch (options.notation) {
    case MucsNotation::kHex: std::snprintf(line, sizeof line, "0x%04X=0x%04X\n", s, t); break;
    case MucsNotation::kUnicode: std::snprintf(line, sizeof line, "0x%04X\t0x%04X\n", s, t); break;
    case MucsNotation::kDecimal: std::snprintf(line, sizeof line, "%05u=%05u\n", s, t); break;
    case MucsNotation::kBytes:
      // High and low byte as three decimal digits each, the inverse of FromBytePair: 0x9C4F is
      // written as 156079.
      std::snprintf(line, sizeof line, "%03u%03u=%03u%03u\n", s >> 8, s & 0xFF, t >> 8, t & 0xFF);
      break;
    // A CMap has no pair notation: each pair is a range of one code.
    case MucsNotation::kCmap: std::snprintf(line, sizeof line, "<%04X> <%04X> <%04X>\n", s, s, t); break;
  }
  return line;
}

namespace {

void MucsUsage() {
  std::fputs(
      "    Usage: QvMucs srcFileName destFilename -{bin|txt} -<dh|du|di|db|dc> <-rev>\n\n"
      "\t-bin\ttext table to translation table file (the default)\n"
      "\t-txt\ttranslation table file to text table\n"
      "\t-dh\thexadecimal pairs, 0x9C4F=0x9D3F (the default)\n"
      "\t-du\tUnicode mapping table, 0x9C4F<tab>0x9D3F\n"
      "\t-di\tdecimal pairs, 40015=40255\n"
      "\t-db\tbyte pairs as 3-digit decimals, 156079=157063 for 0x9C4F=0x9D3F\n"
      "\t-dc\tCMap ranges, <0020> <0022> <0041> or <0020> <0022> 65\n"
      "\t-rev\tsource and target of every pair swapped\n",
      stdout);
}

bool WriteWhole(const std::string& path, const std::string& text) {
  auto out = port::AtomicFile::Open(path);
  // Commit is reached only when the whole text was written; a failure at any of the three steps
  // gives false.
  return out && out->Write(text) && out->Commit();
}

bool TextToTable(const std::string& from, const std::string& to, const MucsOptions& options) {
  const std::optional<std::string> text = port::ReadWholeFile(from);
  // A text without one usable line is no failure: it makes a table file with a count of 0.
  return text && WriteWhole(to, MucsTableFileText(MucsTextPairs(*text, options)));
}

bool TableToText(const std::string& from, const std::string& to, const MucsOptions& options) {
  const std::optional<std::string> text = port::ReadWholeFile(from);
  // An unreadable or oversized file fails without a message of its own; MucsMain still prints the
  // general failure line.
  if (!text || text->size() > kSymSetMaxTableFile) return false;
  std::size_t pos = 0;
  const int count = SymSetTableFileCount(*text, pos);
  std::vector<SymSetPair> pairs;
  std::string error;
  // A negative count means that the count line was not accepted. In that case error is still
  // empty, and the message leaves out the colon.
  if (count < 0 || !SymSetReadTableFile(*text, pos, count, pairs, error)) {
    std::fprintf(stderr, "%s: not a translation table file%s%s\n", from.c_str(), error.empty() ? "" : ": ",
                 error.c_str());
    return false;
  }
  std::string out;
  for (const SymSetPair& p : pairs) out += MucsPairLine(p, options);
  return WriteWhole(to, out);
}

}  // namespace

int MucsMain(int argc, char** argv) {
  PrintBanner(stdout, kMucsBanner.title, kMucsBanner.left, kMucsBanner.right);
  std::vector<std::string> names;
  MucsOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.empty() || a[0] != '-') {
      // Names after the second are ignored.
      if (names.size() < 2) names.emplace_back(a);
      continue;
    }
    static const struct {
      std::string_view name;
      MucsNotation notation;
    } kNotations[] = {{"-dh", MucsNotation::kHex}, {"-du", MucsNotation::kUnicode}, {"-di", MucsNotation::kDecimal},
                      {"-db", MucsNotation::kBytes}, {"-dc", MucsNotation::kCmap}};
    if (names.size() < 2) continue;  // options follow the two file names
    // Options are compared without regard to case, unknown ones pass silently, and of several
    // directions or notations the last one counts.
    if (StrEqualNoCase(a, "-bin")) options.toTable = true;
    if (StrEqualNoCase(a, "-txt")) options.toTable = false;
    if (StrEqualNoCase(a, "-rev")) options.reverse = true;
    for (const auto& n : kNotations)
      if (StrEqualNoCase(a, n.name)) options.notation = n.notation;
  }
  if (names.size() < 2) {
    MucsUsage();
    return 0;
  }
  const bool ok = options.toTable ? TextToTable(names[0], names[1], options) : TableToText(names[0], names[1], options);
  std::fputs(ok ? "\n\tFile creation is successful.\n\n" : "\n\tErr: File creation not successful.\n\n", stdout);
  return ok ? 0 : -1;
}
