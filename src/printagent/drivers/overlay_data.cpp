// Overlay headers that open a page's overlay in the form stream (all numbers are
// 8-character decimal texts, blank- or zero-padded):
//
//   PCL XL, ZPL stored formats, EPL stored forms
//     OFFSET  SIZE  DESCRIPTION
//          0     8  header length N
//          8     N  the header (PCL XL: the page's set-up records, page_end.cpp; ZPL/EPL:
//                   a record count, then records of type (8), length L (8) and L bytes;
//                   type 0 holds the stored format's name)
//        8+N     -  the overlay proper
//
//   PostScript with the structured header (device flag 0x40)
//     OFFSET  SIZE  DESCRIPTION
//          0     8  header length N
//          8     8  record count c
//         16     -  c records: length L (8), type (8), L bytes; type 0 the tray format
//                   (printf, one %d), 1 the page's tray number (-2 manual feed), 2 the page
//                   size command, 3 the orientation command
//        8+N     -  the overlay proper
//
// Every length and count is checked against the overlay's size: one that reaches past it
// is a short read (-5).
#include "printagent/drivers/overlay_data.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace drivers {

namespace {

constexpr std::size_t kOverlayPiece = 992;
constexpr std::size_t kXLBlock = 65000;
constexpr std::size_t kWrapLimit = 63000;
constexpr std::size_t kLookAhead = 32;
constexpr std::size_t kResourceNameMax = 64;
constexpr std::size_t kRescanBytes = 512;

struct SetupStore {
  std::string formKey;  // the form the strings belong to
  std::vector<PageSetupStrings> pages;
  std::string job;            // KeepMacros: the set-up of the whole job
  std::string psTrayFormat;   // structured PostScript header, type 0
  std::string zplRenameLeft;  // ^DFR: digits still to write at the next piece's start
};

SetupStore& SetupStrings() {
  static SetupStore s;
  return s;
}

std::string CurrentFormKey() {
  const JobState& j = Job();
  return j.loadedForm.path + '\n' + j.loadedForm.timestamp;
}

PageSetupStrings& MutableSetup(int page) {
  SetupStore& s = SetupStrings();
  if (const std::string key = CurrentFormKey(); key != s.formKey) {
    s.pages.clear();
    s.formKey = key;
  }
  const std::size_t i = static_cast<std::size_t>(std::max(page, 0));
  if (s.pages.size() <= i) s.pages.resize(i + 1);
  return s.pages[i];
}

bool KeepMacrosOn() { return Job().active.keepmacroflag > 0; }

// The stream position is put back however the overlay read ends.
struct StreamPosition {
  int64_t saved = ImFtell();
  ~StreamPosition() {
    if (saved >= 0) ImFseek(saved, 0);
  }
};

bool ReadOverlayPiece(std::string& piece, std::size_t n) {
  piece.resize(n);
  return n == 0 || MdfReadExact(piece.data(), n);
}

// The page's overlay in the form stream; false when it reaches past the stream.
bool OverlaySpan(int page, int64_t& offset, int64_t& size) {
  const JobState& j = Job();
  if (page < 0 || static_cast<std::size_t>(page) >= j.formpages.size()) return false;
  const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  offset = p.dataOffset;
  size = p.dataSize;
  if (size <= 0 || offset <= 0) {
    size = 0;
    return true;
  }
  return offset + size <= ImFsize() && ImFseek(offset, 0) == 0;
}

// Reads the 8-character header length at the stream position and moves behind the
// header; size becomes the overlay proper's. -5 when the header does not fit the overlay.
int SkipOverlayHeader(int64_t& size, std::string* header = nullptr) {
  std::string eight;
  if (size < 8 || !ReadOverlayPiece(eight, 8)) return -5;
  const int64_t n = OverlayHeaderLength(eight);
  if (n < 0 || n > size - 8) return -5;
  if (header != nullptr) {
    if (!ReadOverlayPiece(*header, static_cast<std::size_t>(n))) return -5;
    header->insert(0, eight);
  } else if (ImFseek(n, 1) != 0) {
    return -5;
  }
  size -= 8 + n;
  return 0;
}

// Where the bytes go: the output (when writing) and the count of every byte, the string
// wrapping of a PostScript disk file included.
class OverlayWriter {
 public:
  OverlayWriter(bool write, bool wrap) : write_(write), wrap_(wrap) {}
  int64_t count = 0;

  int Raw(std::string_view t) {
    count += static_cast<int64_t>(t.size());
    if (!write_ || t.empty()) return 0;
    return WriteOutput(t.data(), t.size()) < 0 ? -8 : 0;
  }
  int Open() { return wrap_ ? Raw("handle (") : 0; }
  int Close() { return wrap_ ? Raw(") writestring\r\n") : 0; }
  // Unwrapped text goes as it is. Wrapped, every backslash is doubled and every
  // parenthesis escaped, so the string holds the overlay's bytes; a string is closed and
  // a new one opened when it reaches the limit, between two escapes, never inside one.
  int Text(std::string_view t) {
    if (!wrap_) return Raw(t);
    std::string out;
    out.reserve(t.size() + t.size() / 8 + 32);
    for (char c : t) {
      if (c == '\\' || c == '(' || c == ')') {
        if (inString_ + 2 > kWrapLimit) NextString(out);
        out += '\\';
        ++inString_;
      }
      out += c;
      if (++inString_ >= kWrapLimit) NextString(out);
    }
    return Raw(out);
  }

 private:
  void NextString(std::string& out) {
    out += ") writestring\r\nhandle (";
    inString_ = 0;
  }
  bool write_, wrap_;
  std::size_t inString_ = 0;
};

// --- PCL -------------------------------------------------------------------------

// From an ESC at i: when it starts a sequence that carries binary data (a "W" command,
// or transparent print ESC &p#X), the index behind its data, so that data bytes that look
// like commands are never cut; npos for any other sequence.
std::size_t BehindPCLData(const std::string& s, std::size_t i) {
  if (i + 2 >= s.size() || s[i + 1] < 33 || s[i + 1] > 47) return std::string::npos;
  std::size_t k = i + 2;
  if (s[k] >= 96 && s[k] <= 126) ++k;  // the group character
  const std::string family = s.substr(i + 1, k - i - 1);
  while (k < s.size()) {
    std::size_t v = k;
    if (s[v] == '+' || s[v] == '-') ++v;
    while (v < s.size() && (std::isdigit(static_cast<unsigned char>(s[v])) || s[v] == '.')) ++v;
    if (v >= s.size()) return std::string::npos;
    const char param = s[v];
    const bool upper = param >= 64 && param <= 94, lower = param >= 96 && param <= 126;
    if (!upper && !lower) return std::string::npos;
    const char P = static_cast<char>(std::toupper(static_cast<unsigned char>(param)));
    if (P == 'W' || (family == "&p" && P == 'X')) {
      const long count = std::max(0L, std::atol(s.c_str() + k));
      return std::min(s.size(), v + 1 + static_cast<std::size_t>(count));
    }
    if (upper) return std::string::npos;
    k = v + 1;
  }
  return std::string::npos;
}

int ExtractPCLPageSetup(std::string& chunk, int page) {
  std::string all, lists[6];
  constexpr std::string_view kLetters = "ACEHOP";
  std::string kept;
  kept.reserve(chunk.size());
  std::size_t i = 0;
  while (i < chunk.size()) {
    if (chunk[i] == '\x1b' && i + 5 <= chunk.size() && chunk[i + 1] == '&' && chunk[i + 2] == 'l' &&
        std::isdigit(static_cast<unsigned char>(chunk[i + 3]))) {
      std::size_t e = i + 3;
      while (e < chunk.size() && std::isdigit(static_cast<unsigned char>(chunk[e]))) ++e;
      if (e < chunk.size() && chunk[e] >= 'A' && chunk[e] <= 'P') {
        const std::size_t which = kLetters.find(chunk[e]);
        if (which != std::string_view::npos) {
          const std::string_view cmd(chunk.data() + i, e + 1 - i);
          lists[which] += cmd;
          if (chunk[e] == 'A' || chunk[e] == 'H' || chunk[e] == 'O' || chunk[e] == 'P') all += cmd;
          i = e + 1;
          continue;
        }
      }
    }
    if (chunk[i] == '\x1b')
      if (const std::size_t behind = BehindPCLData(chunk, i); behind != std::string::npos) {
        kept.append(chunk, i, behind - i);
        i = behind;
        continue;
      }
    kept += chunk[i++];
  }
  chunk = std::move(kept);
  PageSetupStrings& s = MutableSetup(page);
  s.pageSize = lists[0];
  s.motion = lists[1];
  s.topMargin = lists[2];
  s.tray = lists[3];
  s.orientation = lists[4];
  s.pageLength = lists[5];
  if (KeepMacrosOn()) {
    SetupStrings().job = all;
    s.allSetup.clear();
  } else {
    s.allSetup = all;
  }
  return static_cast<int>(chunk.size());
}

// --- PostScript --------------------------------------------------------------------

constexpr std::string_view kMacroOpen = "/ind_macro_1 {\r\n";
constexpr std::string_view kIfEnd = "if\r\n";
constexpr std::string_view kClearEnd = "cleartomark\r\n";

bool PSStartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Ends behind the next "if" CR LF (or "cleartomark" CR LF when allowed), from at; npos
// when there is neither.
std::size_t StatementEnd(std::string_view s, std::size_t at, bool orClear) {
  if (std::size_t e = s.find(kIfEnd, at); e != std::string_view::npos) return e + kIfEnd.size();
  if (orClear)
    if (std::size_t e = s.find(kClearEnd, at); e != std::string_view::npos) return e + kClearEnd.size();
  return std::string_view::npos;
}

int ExtractPSPageSetup(std::string& chunk, int page) {
  const std::size_t open = chunk.find(kMacroOpen);
  if (open == std::string::npos) return static_cast<int>(chunk.size());
  const std::size_t start = open + kMacroOpen.size();
  std::string_view rest = std::string_view(chunk).substr(start);
  if (!PSStartsWith(rest, "userdict") && !PSStartsWith(rest, "statusdict")) return static_cast<int>(chunk.size());
  std::size_t end = StatementEnd(chunk, start, false);
  if (end == std::string::npos) return static_cast<int>(chunk.size());
  const std::string_view after = std::string_view(chunk).substr(end);
  if (PSStartsWith(after, "statusdict") || PSStartsWith(after, "mark"))
    if (std::size_t e = StatementEnd(chunk, end, true); e != std::string::npos) end = e;
  std::string cut = chunk.substr(start, end - start);
  chunk.erase(start, end - start);
  if (KeepMacrosOn()) SetupStrings().job = std::move(cut);
  else MutableSetup(page).tray = std::move(cut);
  return static_cast<int>(chunk.size());
}

bool PSWordBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void ExtractPSPageTransform(const std::string& chunk, int page) {
  std::size_t start;
  if (std::size_t e = chunk.find(kIfEnd); e != std::string::npos) start = e + kIfEnd.size();
  else if (std::size_t m = chunk.find(kMacroOpen); m != std::string::npos) start = m + kMacroOpen.size();
  else return;
  constexpr std::string_view kTranslate = "translate\r\n";
  const std::size_t t = chunk.find(kTranslate, start);
  if (t == std::string::npos) return;
  std::size_t end = t + kTranslate.size();
  const std::string_view between = std::string_view(chunk).substr(start, end - start);
  if (std::size_t i = between.find(kIfEnd); i != std::string_view::npos) start += i + kIfEnd.size();
  else if (std::size_t c = between.find(kClearEnd); c != std::string_view::npos) start += c + kClearEnd.size();
  // number number translate number rotate number number translate: the whole transform.
  constexpr const char* kPattern[] = {"#", "#", "translate", "#", "rotate", "#", "#", "translate"};
  std::size_t at = start;
  bool match = true;
  for (const char* want : kPattern) {
    while (at < chunk.size() && PSWordBreak(chunk[at])) ++at;
    const std::size_t w = at;
    while (at < chunk.size() && !PSWordBreak(chunk[at])) ++at;
    const std::string_view word = std::string_view(chunk).substr(w, at - w);
    const bool ok = std::strcmp(want, "#") == 0 ? (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
                                                 : word == want;
    if (!ok) {
      match = false;
      break;
    }
  }
  if (match) end = at;
  PageSetupStrings& s = MutableSetup(page);
  s.allSetup = chunk.substr(start, end - start);
  const std::size_t user = chunk.find("userdict");
  s.prologue = user != std::string::npos && user < start ? chunk.substr(user, start - user) : std::string();
}

int64_t HeaderNumber(std::string_view t, std::size_t at) {
  return at + 8 <= t.size() ? OverlayHeaderLength(t.substr(at, 8)) : -1;
}

// --- ZPL II --------------------------------------------------------------------------

int PrepareZPLOverlay(std::string& chunk, int page, int macroNumber) {
  SetupStore& s = SetupStrings();
  // A name begun in the previous piece is finished first.
  std::size_t at = 0;
  for (; !s.zplRenameLeft.empty() && at < chunk.size(); ++at) {
    chunk[at] = s.zplRenameLeft.front();
    s.zplRenameLeft.erase(0, 1);
  }
  if (std::size_t fx = chunk.find("^FX"); fx != std::string::npos) {
    const std::size_t stop = chunk.find('S', fx + 3);
    MutableSetup(page).allSetup = chunk.substr(fx, stop == std::string::npos ? std::string::npos : stop + 1 - fx);
  }
  if (macroNumber < 0) return static_cast<int>(chunk.size());
  std::string digits;
  AppendIntPadded(digits, macroNumber, 8, true);
  for (std::size_t d = chunk.find("^DFR:", at); d != std::string::npos; d = chunk.find("^DFR:", d + 5)) {
    const std::size_t from = d + 5;
    const std::size_t n = std::min(digits.size(), chunk.size() - std::min(from, chunk.size()));
    chunk.replace(from, n, digits, 0, n);
    if (n < digits.size()) s.zplRenameLeft = digits.substr(n);
  }
  return static_cast<int>(chunk.size());
}

// --- Senders by language ---------------------------------------------------------

int SendPCLXLOverlay(int64_t size, int64_t& byteCount, bool write, bool definition) {
  if (int r = SkipOverlayHeader(size); r != 0) return r;
  byteCount = size;
  if (!write) return 0;
  std::string piece;
  if (!definition) {
    // Drawn on the page: the overlay proper as it stands (ReadStream is refused outside a
    // stream definition).
    for (int64_t left = size; left > 0; left -= static_cast<int64_t>(piece.size())) {
      if (!ReadOverlayPiece(piece, static_cast<std::size_t>(std::min<int64_t>(left, kOverlayPiece)))) return -5;
      if (int r = WriteOutput(piece.data(), piece.size()); r < 0) return r;
    }
    return 0;
  }
  const FormBlob& lead = Job().loadedForm.macroBegin;
  std::string_view first = lead.present ? std::string_view(lead.bytes) : std::string_view();
  int64_t left = static_cast<int64_t>(first.size()) + size;
  while (left > 0) {
    const uint32_t block = static_cast<uint32_t>(std::min<int64_t>(left, kXLBlock));
    std::string head;
    PutUInt32(head, block);
    PutAttr(head, kXAStreamDataLength);
    PutByte(head, kXLReadStream);
    PutByte(head, kXLEmbeddedData);
    PutRaw32(head, block);
    if (int r = WriteOutputText(head); r < 0) return r;
    for (uint32_t inBlock = block; inBlock > 0;) {
      if (!first.empty()) {
        const std::size_t n = std::min<std::size_t>(first.size(), inBlock);
        if (int r = WriteOutput(first.data(), n); r < 0) return r;
        first.remove_prefix(n);
        inBlock -= static_cast<uint32_t>(n);
        continue;
      }
      if (!ReadOverlayPiece(piece, std::min<std::size_t>(inBlock, kOverlayPiece))) return -5;
      if (int r = WriteOutput(piece.data(), piece.size()); r < 0) return r;
      inBlock -= static_cast<uint32_t>(piece.size());
    }
    left -= block;
  }
  return 0;
}

// Label printers' stored formats: the resources a format downloads, for the job end to
// delete. Pieces carry a look-ahead so that a name at a piece's end is read whole.
class ResourceScanner {
 public:
  explicit ResourceScanner(bool zpl) : zpl_(zpl) {}
  void Scan(std::string_view piece, std::string_view ahead) {
    const std::string all = std::string(piece) + std::string(ahead);
    for (std::size_t i = 0; i < piece.size(); ++i) zpl_ ? ZplAt(all, i) : EplAt(all, i);
  }

 private:
  void Record(const std::string& all, std::size_t from, char end, char kind) {
    std::size_t e = from;
    while (e < all.size() && all[e] != end && e - from < kResourceNameMax) ++e;
    if (e > from) ::AddStoredResource(all.substr(from, e - from).c_str(), kind);
  }
  void ZplAt(const std::string& all, std::size_t i) {
    if (all[i] != prefix_ || i + 3 > all.size()) return;
    const std::string_view cmd = std::string_view(all).substr(i + 1, 2);
    if (cmd == "CD" && i + 3 < all.size()) delimiter_ = all[i + 3];
    else if (cmd == "CT" && i + 3 < all.size()) prefix_ = all[i + 3];
    else if (cmd == "DG" || cmd == "DB") Record(all, i + 3, delimiter_, 'N');
  }
  void EplAt(const std::string& all, std::size_t i) {
    if (all[i] != '\n' || i + 3 > all.size()) return;
    const std::string_view cmd = std::string_view(all).substr(i + 1, 2);
    const char kind = cmd == "FS" ? 'F' : cmd == "ES" ? 'E' : cmd == "GM" ? 'G' : 0;
    if (kind != 0) Record(all, i + 4, '"', kind);
  }
  bool zpl_;
  char prefix_ = '~', delimiter_ = ',';
};

int SendStoredFormat(int64_t size, int64_t& byteCount, bool write, bool zpl) {
  std::string header;
  if (int r = SkipOverlayHeader(size, &header); r != 0) return r;
  // The header's type 0 record names the stored format for the job end.
  const int64_t records = HeaderNumber(header, 8);
  std::size_t at = 16;
  for (int64_t k = 0; k < records; ++k) {
    const int64_t type = HeaderNumber(header, at);
    const int64_t len = HeaderNumber(header, at + 8);
    if (type < 0 || len < 0 || static_cast<uint64_t>(len) > header.size() - std::min(header.size(), at + 16)) return -5;
    if (type == 0) Job().IcfName = header.substr(at + 16, static_cast<std::size_t>(len));
    at += 16 + static_cast<std::size_t>(len);
  }
  byteCount = size;
  ::ClearStoredResources();
  ResourceScanner scanner(zpl);
  std::string piece, ahead;
  for (int64_t left = size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(left, kOverlayPiece));
    // The look-ahead read last time starts this piece.
    std::string more;
    if (n > ahead.size() && !ReadOverlayPiece(more, n - ahead.size())) return -5;
    piece = ahead.substr(0, std::min(n, ahead.size())) + more;
    ahead.erase(0, std::min(n, ahead.size()));
    left -= static_cast<int64_t>(n);
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, kLookAhead));
    if (ahead.size() < want) {
      std::string extra;
      if (!ReadOverlayPiece(extra, want - ahead.size())) return -5;
      ahead += extra;
    }
    scanner.Scan(piece, ahead);
    if (write)
      if (int r = WriteOutput(piece.data(), piece.size()); r < 0) return r;
  }
  return 0;
}

// Skips what the page's PostScript prologue and transform stand for in the first piece
// of a Form overlay: they are sent by the page start.
int WriteWithoutPSPageTexts(OverlayWriter& w, std::string_view piece, int page) {
  const PageSetupStrings& s = PageSetupOf(page);
  for (const std::string* skip : {&s.prologue, &s.allSetup}) {
    if (skip->empty()) continue;
    const std::size_t at = piece.find(*skip);
    if (at == std::string_view::npos) continue;
    if (int r = w.Text(piece.substr(0, at)); r != 0) return r;
    piece.remove_prefix(at + skip->size());
  }
  return w.Text(piece);
}

int SendPieces(int page, int64_t size, int64_t& byteCount, bool write, int macroNumber, bool definition) {
  const JobState& j = Job();
  const int lang = j.OutputLanguage;
  const bool structured = lang == kLangPostScript && (j.deviceFlags & kFlagPSStructuredOverlay);
  const bool forms = lang == kLangPostScript && (j.deviceFlags & kFlag4000) && !structured;
  // Set-up commands drawn with the page stay in it: only a macro loses them.
  const bool extract = !(lang == kLangPCL && write && !definition);
  if (structured) {
    std::string header;
    if (int r = SkipOverlayHeader(size, &header); r != 0) return r;
    if (int64_t r = ReadPSOverlayHeader(header, page); r < 0) return static_cast<int>(r);
  }
  OverlayWriter w(write, definition && lang == kLangPostScript && j.active.macrotype == 'H');
  if (int r = w.Open(); r != 0) return r;
  std::string piece;
  bool first = true;
  for (int64_t left = size; left > 0; first = false) {
    if (!ReadOverlayPiece(piece, static_cast<std::size_t>(std::min<int64_t>(left, kOverlayPiece)))) return -5;
    left -= static_cast<int64_t>(piece.size());
    if (extract && !structured && (first || lang == kLangZPL))
      if (int r = ExtractPageSetup(piece, page, macroNumber); r < 0) return r;
    const int r = first && forms ? WriteWithoutPSPageTexts(w, piece, page) : w.Text(piece);
    if (r != 0) return r;
  }
  if (int r = w.Close(); r != 0) return r;
  byteCount = w.count;
  return 0;
}

}  // namespace

const PageSetupStrings& PageSetupOf(int page) {
  static const PageSetupStrings none;
  const SetupStore& s = SetupStrings();
  if (s.formKey != CurrentFormKey() || page < 0 || static_cast<std::size_t>(page) >= s.pages.size()) return none;
  return s.pages[static_cast<std::size_t>(page)];
}

const std::string& JobSetupString() { return SetupStrings().job; }

void FreePageSetupStrings() {
  SetupStore& s = SetupStrings();
  s.pages.clear();
  s.formKey.clear();
  s.job.clear();
  s.psTrayFormat.clear();
  s.zplRenameLeft.clear();
}

const std::string& PSHeaderTrayFormat() { return SetupStrings().psTrayFormat; }

int64_t OverlayHeaderLength(std::string_view eight) {
  // Decimal, padded in front with blanks or zeros; anything after the digits ends it.
  std::size_t i = 0;
  while (i < eight.size() && eight[i] == ' ') ++i;
  int64_t v = 0;
  for (; i < eight.size() && std::isdigit(static_cast<unsigned char>(eight[i])); ++i) v = v * 10 + (eight[i] - '0');
  if (i < eight.size() && eight[i] == '-') return -1;
  return v;
}

int64_t ReadPSOverlayHeader(std::string_view t, int page) {
  const int64_t n = HeaderNumber(t, 0);
  const int64_t count = HeaderNumber(t, 8);
  if (n < 8 || count < 0 || static_cast<uint64_t>(n) > t.size() - 8) return -5;
  const std::string_view header = t.substr(0, static_cast<std::size_t>(n) + 8);
  PageSetupStrings& s = MutableSetup(page);
  int64_t tray = -1;
  std::size_t at = 16;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t len = HeaderNumber(header, at);
    const int64_t type = HeaderNumber(header, at + 8);
    if (len < 0 || type < 0 || static_cast<uint64_t>(len) > header.size() - std::min(header.size(), at + 16)) return -5;
    const std::string data(header.substr(at + 16, static_cast<std::size_t>(len)));
    switch (type) {
      case 0: SetupStrings().psTrayFormat = data; break;
      case 1: tray = std::atoi(data.c_str()); break;
      case 2: s.pageSize = data; break;
      case 3: s.orientation = data; break;
      default: break;
    }
    at += 16 + static_cast<std::size_t>(len);
  }
  const std::string& format = SetupStrings().psTrayFormat;
  if (tray >= 0 && !format.empty()) {
    s.tray = FillFormTemplate(format, {TemplateArg::Int(static_cast<int>(tray))}, "tray format").value_or("");
  } else if (tray == -2) {
    s.tray = ProfileGetString("PostScript", "ManualFeedSequence", "1 dict dup /ManualFeed true put setpagedevice") +
             "\r\n";
  }
  return static_cast<int64_t>(t.size()) - n - 8;
}

int ExtractPageSetup(std::string& chunk, int page, int macroNumber) {
  const JobState& j = Job();
  switch (j.OutputLanguage) {
    case kLangPCL:
      return ExtractPCLPageSetup(chunk, page);
    case kLangPostScript: {
      if (j.deviceFlags & kFlagPSStructuredOverlay) {
        const int64_t r = ReadPSOverlayHeader(chunk, page);
        if (r < 0) return static_cast<int>(r);
        chunk.erase(0, chunk.size() - static_cast<std::size_t>(r));
        return static_cast<int>(chunk.size());
      }
      const int r = ExtractPSPageSetup(chunk, page);
      if (r >= 0 && ((j.deviceFlags & kFlag4000) || j.bPrintDataOnly)) ExtractPSPageTransform(chunk, page);
      return r;
    }
    case kLangZPL:
      return PrepareZPLOverlay(chunk, page, macroNumber);
    default:
      return static_cast<int>(chunk.size());
  }
}

int SendOverlayData(int page, int64_t& byteCount, bool write, bool inlineFlag, int macroNumber, bool definition) {
  byteCount = 0;
  const JobState& j = Job();
  const int lang = j.OutputLanguage;
  StreamPosition keep;
  int64_t offset = 0, size = 0;
  if (!OverlaySpan(page, offset, size)) return -5;
  if (size == 0) return 0;
  SetupStrings().zplRenameLeft.clear();
  switch (lang) {
    case kLangWindows:
    case kLangWindowsFormFonts:  // both Windows printer languages draw the overlay themselves
      return ::GDIPlayOverlay(static_cast<std::size_t>(size), page, inlineFlag);
    case kLangPCLXL:
      return SendPCLXLOverlay(size, byteCount, write, definition);
    case kLangZPLStored:
    case kLangEPLStored:
      return SendStoredFormat(size, byteCount, write, lang == kLangZPLStored);
    default:
      return SendPieces(page, size, byteCount, write, macroNumber, definition);
  }
}

int RescanOverlayPageSetup(int page, int macroNumber) {
  const JobState& j = Job();
  StreamPosition keep;
  int64_t offset = 0, size = 0;
  if (!OverlaySpan(page, offset, size)) return -5;
  if (size == 0) return 0;
  std::string chunk;
  if (j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlagPSStructuredOverlay)) {
    // The structured header is read whole, however long it is.
    std::string header;
    int64_t left = size;
    if (int r = SkipOverlayHeader(left, &header); r != 0) return r;
    const int64_t r = ReadPSOverlayHeader(header, page);
    return r < 0 ? static_cast<int>(r) : 0;
  }
  if (!ReadOverlayPiece(chunk, static_cast<std::size_t>(std::min<int64_t>(size, kRescanBytes)))) return -5;
  SetupStrings().zplRenameLeft.clear();
  const int r = ExtractPageSetup(chunk, page, macroNumber);
  SetupStrings().zplRenameLeft.clear();
  return r < 0 ? r : 0;
}

}  // namespace drivers
