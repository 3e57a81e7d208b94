// The macro and font status table file.
//
// A text file, one record a line, fields separated by single blanks, numbers in decimal;
// written with LF line ends, read with LF or CR LF:
//
//   LINE    FIELDS                                                  RECORD
//   first   "Vorlane Macro&Font Status Table version 2"             header
//   next    number KS name timestamp page size                      form macro (K = J)
//   next    number FF name second timestamp page size               font in flash
//   next    number FS name second timestamp page size note          font, S = M or J
//
// KS is the kind letter and the storage letter written as one word. A table without the
// header is the older layout: its first line is passed over and each further line is
// "number S name timestamp page size", a form macro. A line that does not start with a
// number and a known kind ends the table.
//
// Names and timestamps are single words: a blank in them is written "%20", a "%" "%25"
// (and a control character "%" and its two hex digits), all decoded on reading, so any
// name comes back as it went. A timestamp
// keeps at most 15 characters and a note 2; longer ones are cut.
#include "printagent/drivers/macro_status.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "port/atomic_file.h"
#include "port/file.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr std::string_view kTableHeader = "Vorlane Macro&Font Status Table version 2";
constexpr std::size_t kTableHeaderCompared = 25;  // "Vorlane Macro&Font Status"
constexpr std::size_t kTableHeaderLineMax = 255;
constexpr std::size_t kTimestampMax = 15;
constexpr std::size_t kNoteMax = 2;
constexpr int kLockWaitMs = 30000;

std::string EncodeTableWord(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || c == '%') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int TableHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%" and two hex digits of a blank, a control character or "%" stand for it; any other
// "%" is the character itself.
std::string DecodeTableWord(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = TableHexDigit(s[i + 1]), lo = TableHexDigit(s[i + 2]);
      const int v = hi * 16 + lo;
      if (hi >= 0 && lo >= 0 && (v <= 0x20 || v == '%')) {
        out += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The blank-separated words of one line.
class LineWords {
 public:
  explicit LineWords(std::string_view line) : line_(line) {}
  std::string_view Next() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t') ++pos_;
    return line_.substr(start, pos_ - start);
  }
  // A decimal number; a word that is none (or a missing one) reads as 0.
  int32_t Number() {
    const std::string_view w = Next();
    int32_t v = 0;
    std::from_chars(w.data(), w.data() + w.size(), v);
    return v;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

std::string BoundedField(std::string_view s, std::size_t max) { return std::string(s.substr(0, max)); }

bool ReadTableNumber(std::string_view w, int32_t& v) {
  if (w.empty()) return false;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  return ec == std::errc() && end == w.data() + w.size();
}

// One line of the current layout: false ends the table.
bool ParseEntry(std::string_view line, MacroStatusEntry& e) {
  LineWords w(line);
  if (!ReadTableNumber(w.Next(), e.number)) return false;
  const std::string_view ks = w.Next();
  if (ks.size() < 2) return false;
  e.kind = ks[0];
  e.storage = ks[1];
  if (e.kind == 'J') {
    e.name = DecodeTableWord(w.Next());
    e.timestamp = BoundedField(DecodeTableWord(w.Next()), kTimestampMax);
    e.page = w.Number();
    e.size = w.Number();
    return true;
  }
  if (e.kind != 'F') return false;
  if (e.storage != 'F' && e.storage != 'M' && e.storage != 'J') return true;  // number and letters only
  e.name = DecodeTableWord(w.Next());
  e.secondNumber = w.Number();
  e.timestamp = BoundedField(DecodeTableWord(w.Next()), kTimestampMax);
  e.page = w.Number();
  e.size = w.Number();
  if (e.storage != 'F') {
    const std::string_view note = w.Next();
    if (!note.empty()) e.note = BoundedField(note, kNoteMax);
  }
  return true;
}

bool ParseOlderEntry(std::string_view line, MacroStatusEntry& e) {
  LineWords w(line);
  if (!ReadTableNumber(w.Next(), e.number)) return false;
  const std::string_view storage = w.Next();
  if (storage.empty()) return false;
  e.storage = storage[0];
  e.name = DecodeTableWord(w.Next());
  e.timestamp = BoundedField(DecodeTableWord(w.Next()), kTimestampMax);
  e.page = w.Number();
  e.size = w.Number();
  return true;
}

void AppendEntry(std::string& out, const MacroStatusEntry& e) {
  const bool font = e.kind != 'J';
  if (font && e.storage != 'F' && e.storage != 'M' && e.storage != 'J') return;
  std::ostringstream line;
  line.imbue(std::locale::classic());
  line << e.number << ' ' << e.kind << e.storage << ' ' << EncodeTableWord(e.name) << ' ';
  if (font) line << e.secondNumber << ' ';
  line << EncodeTableWord(e.timestamp) << ' ' << e.page << ' ' << e.size;
  if (font && e.storage != 'F') line << ' ' << e.note;
  out += line.str();
  out += '\n';
}

bool Occupies(const MacroStatusEntry& e) {
  return (e.kind == 'J' && e.storage == 'M') || (e.kind == 'F' && e.storage != 'F');
}

bool Findable(const MacroStatusEntry& e) { return !(e.kind == 'F' && e.storage == 'F'); }

}  // namespace

std::vector<MacroStatusEntry>& MacroStatusList() {
  static std::vector<MacroStatusEntry> list;
  return list;
}

int MstRead(const std::string& fileName) {
  std::vector<MacroStatusEntry>& list = MacroStatusList();
  list.clear();
  if (fileName.empty()) return 0;
  const std::optional<std::string> text = port::ReadWholeFile(fileName);
  if (!text) return 0;
  std::string_view rest = *text;
  auto nextLine = [&rest](std::string_view& line) {
    if (rest.empty()) return false;
    const std::size_t lf = rest.find('\n');
    line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return 0;
  const bool current = line.substr(0, kTableHeaderLineMax).substr(0, kTableHeaderCompared) == kTableHeader.substr(0, kTableHeaderCompared);
  while (nextLine(line)) {
    MacroStatusEntry e;
    if (!(current ? ParseEntry(line, e) : ParseOlderEntry(line, e))) break;
    if (int r = MstAdd(e); r != 0) return r;
  }
  return 0;
}

int MstWrite(const std::string& fileName) {
  std::vector<MacroStatusEntry>& list = MacroStatusList();
  if (fileName.empty()) {
    list.clear();
    return 0;
  }
  std::string text(kTableHeader);
  text += '\n';
  for (const MacroStatusEntry& e : list) AppendEntry(text, e);
  list.clear();
  std::optional<port::AtomicFile> file = port::AtomicFile::Open(fileName);
  if (!file || !file->Write(text) || !file->Commit()) {
    MsgReportStr(-195, fileName.c_str());
    return -195;
  }
  return 0;
}

std::optional<MacroStatusEntry> MstFind(int32_t number) {
  for (const MacroStatusEntry& e : MacroStatusList())
    if (e.number == number && Findable(e)) return e;
  return std::nullopt;
}

int MstAdd(const MacroStatusEntry& entry) {
  try {
    MacroStatusList().push_back(entry);
  } catch (const std::bad_alloc&) {
    MsgReport(-4);
    return -4;
  }
  return 0;
}

void MstRemove(int32_t number) {
  std::vector<MacroStatusEntry>& list = MacroStatusList();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->number == number && Findable(*it)) {
      list.erase(it);
      return;
    }
}

int ChooseEviction(int64_t size, int64_t quota, const std::string& formName, const std::string& formTimestamp,
                   bool fontsEvictable, int32_t& victim) {
  victim = -1;
  if (size > quota) {
    MsgReport(-196);
    return -196;
  }
  int64_t used = 0;
  for (const MacroStatusEntry& e : MacroStatusList())
    if (Occupies(e)) used += e.size;
  if (size + used < quota) return 0;
  const MacroStatusEntry* atLeast = nullptr;  // the smallest that is big enough
  const MacroStatusEntry* smaller = nullptr;  // else the largest of the rest
  for (const MacroStatusEntry& e : MacroStatusList()) {
    const bool candidate = (e.kind == 'J' && e.storage == 'M' && e.name != formName && e.timestamp != formTimestamp) ||
                           (fontsEvictable && e.kind == 'F' && e.storage != 'F');
    if (!candidate) continue;
    if (e.size >= size) {
      if (atLeast == nullptr || e.size < atLeast->size) atLeast = &e;
    } else if (smaller == nullptr || e.size > smaller->size) {
      smaller = &e;
    }
  }
  const MacroStatusEntry* chosen = atLeast != nullptr ? atLeast : smaller;
  if (chosen == nullptr) {
    MsgReport(-196);
    return -196;
  }
  victim = chosen->number;
  return 0;
}

std::optional<port::FileLock> MstLock(const std::string& fileName) {
  const std::string lockName = fileName + ".lck";
  std::optional<port::FileLock> lock = port::FileLock::Acquire(lockName, kLockWaitMs);
  if (!lock) MsgReportStr(-195, lockName.c_str());
  return lock;
}

}  // namespace drivers
