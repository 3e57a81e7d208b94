// The F and P recognisers, the C character pairs and the Y translation of a definition.
#include <cctype>
#include <cstring>

#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/symset.h"
#include "transform/def_tokens.h"
#include "transform/definition.h"

namespace {

// The message numbers of one record kind, one for each check, which let F and P records share a
// single parser.
struct RecognizerErrors {
  int kind, text, numbers, first, last, order, offset;
};

constexpr RecognizerErrors kSplitErrors{220, 221, 222, 225, 226, 228, 231};
constexpr RecognizerErrors kPageErrors{205, 206, 207, 210, 211, 213, 216};

}  // namespace

// Reads the text, then the first column, the last column and the line offset. The record is added
// and counted only after all the checks, so a refused line changes nothing in the context.
int TransDefineFP(TransContext& c, const std::string& line, bool page) {
  const RecognizerErrors& e = page ? kPageErrors : kSplitErrors;
  if (c.options.inputKind != TransInputKind::kReport) return e.kind;
  // The letter and the byte after it.
  TransTokenizer t{line, std::min<std::size_t>(2, line.size() - 1), c.options.quote};
  TransRecognizer r;
  if (!t.Text(r.text)) return e.text;
  std::string w[3];
  int64_t v[3] = {};
  for (int i = 0; i < 3; ++i)
    if (!t.Word(w[i], 32) || !TransParseInt(w[i], v[i])) return e.numbers;
  // With the default record size of 4096 the highest column is 4094. The ranges are checked on the
  // 64-bit values, before the casts below could wrap a negative or very large number.
  const int64_t maxColumn = int64_t{c.recordSize} - 2;
  if (v[0] < 1 || v[0] > maxColumn) return e.first;
  if (v[1] < 1 || v[1] > maxColumn) return e.last;
  if (v[1] < v[0]) return e.order;
  if (v[2] < -21 || v[2] > 21) return e.offset;
  r.firstColumn = static_cast<uint32_t>(v[0]);
  r.lastColumn = static_cast<uint32_t>(v[1]);
  r.lineOffset = static_cast<int>(v[2]);
  (page ? c.pageRecords : c.splits).push_back(std::move(r));
  ++(page ? c.countP : c.countF);
  return 0;
}

namespace {

// Gives -1 for a byte that is no hex digit, which Unescape tests before it uses the value.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  const int l = std::tolower(static_cast<unsigned char>(ch));
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// "\\" is a backslash, "\u00XX" the byte XX; any other backslash is refused.
bool Unescape(const std::string& in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (i + 1 < in.size() && in[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    if (i + 5 < in.size() && in[i + 1] == 'u' && in[i + 2] == '0' && in[i + 3] == '0' && HexDigit(in[i + 4]) >= 0 &&
        HexDigit(in[i + 5]) >= 0) {
      out += static_cast<char>(HexDigit(in[i + 4]) * 16 + HexDigit(in[i + 5]));
      i += 5;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

int TransDefineC(TransContext& c, const std::string& line) {
  // The trimmed copy only decides whether this is the short form: "Cab" maps "a" to "b", with both
  // bytes taken as they stand and no escapes. Any other length is read from the untrimmed line as
  // two texts.
  std::string trimmed = line;
  while (!trimmed.empty() && std::strchr(" \t\r\n", trimmed.back()) != nullptr) trimmed.pop_back();
  TransCharPair pair;
  if (trimmed.size() == 3) {
    pair.find = trimmed.substr(1, 1);
    pair.replacement = trimmed.substr(2, 1);
  } else {
    TransTokenizer t{line, 1, c.options.quote};
    std::string texts[2];
    for (std::string& text : texts)
      if (!t.Text(text)) {
        // The message is logged here with its text, so the result is 270 - 4096 = -3826, which
        // tells the caller not to log it again.
        MsgReportStr(270, text.c_str());
        return 270 - kTransLogged;
      }
    for (int i = 0; i < 2; ++i) {
      std::string& out = i == 0 ? pair.find : pair.replacement;
      if (!Unescape(texts[i], out)) {
        MsgReportStr(271, texts[i].c_str());
        return 271 - kTransLogged;
      }
    }
  }
  ++c.countC;
  // A pair with nothing to find is counted but not kept. This comes before the limit, so such a
  // pair is accepted even when 100 are stored.
  if (pair.find.empty()) return 0;
  if (c.pairs.size() >= 100) return 130;
  c.pairs.push_back(std::move(pair));
  return 0;
}

namespace {

constexpr const char* kEncodingNames[] = {
    "Unknown",      "UTF-8",        "Big5",         "cp437",        "cp850",        "csGB2312",
    "latin1",       "roman8",       "Shift-JIS",    "Hangeul",      "windows-1250", "windows-1251",
    "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257", "ISO-8859-1",
};

// The comparison is exact, case included: "utf-8" is not known.
bool KnownEncoding(const std::string& name) {
  for (const char* n : kEncodingNames)
    if (name == n) return true;
  return false;
}

// The callback has no context parameter, so the context it reports to is kept here and must be set
// before SymSetInit can call back.
TransContext* g_symSetContext = nullptr;

// Symbol-set messages become the agent's: 10 a file (273), 11 memory (272), 50 no
// translation between two sets (274).
void TransSymSetCallback(int code, int, const char* text1, const char* text2) {
  int n = 0;
  if (code == 10) {
    MsgReportStr(273, text1);
    n = 273;
  } else if (code == 11) {
    MsgReport(272);
    n = 272;
  } else if (code == 50) {
    MsgReportStr2(274, text1, text2);
    n = 274;
  }
  if (g_symSetContext != nullptr) g_symSetContext->lastSymSetMessage = n;
}

}  // namespace

int TransDefineY(TransContext& c, const std::string& line) {
  // Only an installed translation blocks a second Y record; one that names "Unknown" leaves
  // translateFrom at -1, so another may follow.
  if (c.translateFrom >= 0) return 267;
  TransTokenizer t{line, 1, c.options.quote};
  std::string from, to;
  if (!t.Text(from) || !t.Text(to)) return 119;
  ++c.countY;
  for (const std::string* name : {&from, &to})
    if (!KnownEncoding(*name)) {
      MsgReportStr(268, name->c_str());
      return 268 - kTransLogged;
    }
  // "Unknown" on either side means no translation, and the symbol sets are not initialised for it.
  if (from == "Unknown" || to == "Unknown") return 0;
  g_symSetContext = &c;
  // Cleared first, so that a value found after SymSetInit comes from this call.
  c.lastSymSetMessage = 0;
  SymSetInit(c.translationTable.empty() ? nullptr : c.translationTable.c_str(), TransSymSetCallback, 3, 1, 1);
  if (c.lastSymSetMessage != 0) return c.lastSymSetMessage - kTransLogged;
  c.translateFrom = SymSetFromName(from);
  c.translateTo = SymSetFromName(to);
  if (c.translateFrom < 0 || c.translateTo < 0) {
    // A listed name the symbol sets do not know cannot translate: say so, as for a name
    // outside the list.
    MsgReportStr(268, (c.translateFrom < 0 ? from : to).c_str());
    // Both are reset because one name may have resolved; a translateFrom left at 0 or above would
    // make a later Y record fail with 267.
    c.translateFrom = c.translateTo = -1;
    return 268 - kTransLogged;
  }
  return 0;
}

