/*
 * Turns positional or comma-separated data records into ordinary command lines, one line per
 * request. Layout commands build named entry lists in a shared state; a stored record is padded,
 * matched to a layout by key, and its entries get their columns. Each request then walks on to the
 * next usable entry and yields a field, global value, command or eject line, which is pushed back
 * as text input. A layout must be current or match by key when a record is stored, and defining,
 * extending or choosing a layout drops the record in hand.
 */
#include "printagent/merge/field_sequences.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string_view>
#include <vector>

#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "runtime/ascii.h"
#include "runtime/log.h"

namespace {

constexpr int kFlagMarked = 1;  // "*NAME": produced as a global value
constexpr int kFlagComma = 2;   // position found in a comma-separated record
constexpr std::size_t kMaxSeqName = 50;
constexpr std::size_t kMaxEntryName = 51;
constexpr std::size_t kFirstEntryRoom = 256;
constexpr int kFieldKindRaw = 16;  // values of this kind keep their blanks

struct FieldSeqEntry {
  std::string name;
  int start = 0;
  int length = 0;
  // The length as the layout gave it, 0 for none. Comma entries have start and length worked out
  // again for every record, so this value must stay untouched.
  int declaredLength = 0;
  int flags = 0;
};

struct FieldSeq {
  std::string name;
  std::vector<FieldSeqEntry> entries;
  int nextColumn = 1;  // -1: comma-separated from here on
  int recordLength = 0;  // the column behind the layout's last fixed entry
  // Which of several fields with the same name on the page to fill: the second record since the
  // last reset goes to the second such field.
  int occurrence = 0;
  // Index into entries, -1 while the layout has no key.
  int keyEntry = -1;
  std::vector<std::string> keyValues;
};

struct SeqState {
  std::vector<FieldSeq> seqs;
  // Index into seqs, -1 for none. It carries over from record to record until a key match or a
  // layout command changes it.
  int current = -1;
  std::string record;
  // Records are padded to this size, so fixed columns behind a short line read as blanks.
  std::size_t longestRecord = 0;
  // The entry handled last; it is raised before use, so -1 means the record has not been started.
  int nextEntry = -1;
  bool firstRecord = true;  // process-wide: cleared by the first record produced
  unsigned pushed = 0;      // names of the pushed generated lines
};

SeqState& S() {
  static SeqState s;
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using ascii::IsBlank;

std::vector<std::string> BlankSeparatedWords(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t b = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > b) out.push_back(text.substr(b, i - b));
  }
  return out;
}

// A positive decimal number, or 0 when the word is not one.
int PositiveNumber(const std::string& w) {
  // Nine digits at most, so that atoi cannot overflow an int.
  if (w.empty() || w.size() > 9) return 0;
  for (char c : w)
    if (c < '0' || c > '9') return 0;
  return std::atoi(w.c_str());
}

bool IsCommandEntry(const FieldSeqEntry& e) { return !e.name.empty() && e.name[0] == Job().active.prefixchar; }

// Places one entry in the layout. With nextColumn at 1, "ITEM 10" takes columns 1 to 10, "PRICE 8
// 20" columns 20 to 27, and "NOTE" without a length turns the layout to comma-separated values
// until an entry names a start column again.
void AddSeqEntry(FieldSeq& seq, std::string_view name, int length, int start) {
  FieldSeqEntry e;
  if (!name.empty() && name[0] == '*') {
    name.remove_prefix(1);
    e.flags |= kFlagMarked;
  }
  e.name.assign(name);
  if (seq.entries.capacity() == 0) seq.entries.reserve(kFirstEntryRoom);
  // Command entries take no data, so they leave nextColumn alone; their number is the command's
  // argument, not a width.
  if (IsCommandEntry(e)) {
    e.start = start;
    e.length = length;
    e.declaredLength = length;
    seq.entries.push_back(std::move(e));
    return;
  }
  if (start > 0) seq.nextColumn = start;
  const int at = seq.nextColumn;
  if (seq.nextColumn != -1 && length > 0) {
    seq.nextColumn += length;
    seq.recordLength = std::max(seq.recordLength, seq.nextColumn);
    S().longestRecord = std::max(S().longestRecord, static_cast<std::size_t>(seq.recordLength));
  }
  // A fixed filler has done its work once nextColumn has moved. A comma-separated one is kept,
  // because its value must still be stepped over in the record.
  if (e.name == "FILLER" && length > 0 && at != -1) return;
  if (length <= 0) seq.nextColumn = -1;
  if (seq.nextColumn == -1) e.flags |= kFlagComma;
  e.start = at;
  e.length = length;
  e.declaredLength = length;
  seq.entries.push_back(std::move(e));
}

void AddEntries(FieldSeq& seq, const std::vector<std::string>& w, std::size_t from) {
  // Reads a name, then an optional length, then an optional start. A number counts as a start only
  // behind a length, so "PRICE 8 20 NOTE" gives PRICE with 8 and 20, then NOTE with neither.
  for (std::size_t i = from; i < w.size();) {
    std::string name = Upper(w[i++]);
    // The cut comes before a leading "*" is taken off, so a marked name keeps at most 50
    // characters.
    if (name.size() > kMaxEntryName) name.resize(kMaxEntryName);
    int length = 0, start = 0;
    if (i < w.size() && PositiveNumber(w[i]) > 0) {
      length = PositiveNumber(w[i++]);
      if (i < w.size() && PositiveNumber(w[i]) > 0) start = PositiveNumber(w[i++]);
    }
    AddSeqEntry(seq, name, length, start);
  }
}

// Where entry i lies in the current record; previousEnd is the 1-based column behind the
// previous comma-separated value and moves past this one.
void EntryPosition(FieldSeqEntry& e, int& previousEnd) {
  if (IsCommandEntry(e) || !(e.flags & kFlagComma)) return;
  const std::string& r = S().record;
  const char comma = Job().active.comma;
  const char quote = Job().active.quote;
  std::size_t p = static_cast<std::size_t>(std::max(previousEnd, 1) - 1);
  // A declared length wins over the comma: exactly that many columns are taken, and the next value
  // starts right behind them.
  if (e.declaredLength > 0) {
    e.start = static_cast<int>(p) + 1;
    e.length = e.declaredLength;
    previousEnd = e.start + e.length;
    return;
  }
  while (p < r.size() && (r[p] == ' ' || r[p] == '\t' || r[p] == '\n')) ++p;
  if (p < r.size() && quote != 0 && r[p] == quote) {
    std::size_t b = ++p;
    while (p < r.size()) {
      // A doubled quote does not close the value; both characters stay in it.
      if (r[p] == quote && p + 1 < r.size() && r[p + 1] == quote) {
        p += 2;
      } else if (r[p] == quote) {
        break;
      } else {
        ++p;
      }
    }
    e.start = static_cast<int>(b) + 1;
    e.length = static_cast<int>(p - b);
    if (p < r.size()) ++p;  // the closing quote
    while (p < r.size() && r[p] != comma) ++p;
  } else {
    std::size_t b = p;
    while (p < r.size() && r[p] != comma) ++p;
    e.start = static_cast<int>(b) + 1;
    e.length = static_cast<int>(p - b);
  }
  if (p < r.size()) ++p;  // behind the comma
  previousEnd = static_cast<int>(p) + 1;
}

// Comma-separated entries depend on the ones before them, so the walk starts at the first entry
// even when just one position is wanted.
void PositionEntries(FieldSeq& seq, std::size_t upTo) {
  int end = 1;
  for (std::size_t i = 0; i < seq.entries.size() && i <= upTo; ++i) EntryPosition(seq.entries[i], end);
}

std::string Slice(const FieldSeqEntry& e) {
  const std::string& r = S().record;
  if (e.start < 1 || e.length <= 0) return {};
  const std::size_t b = static_cast<std::size_t>(e.start - 1);
  if (b >= r.size()) return {};
  return r.substr(b, static_cast<std::size_t>(e.length));
}

// Blanks around a value go, but a \x01 at either end then becomes a blank, which lets data keep an
// edge blank: "  \x01AB  " gives " AB".
std::string CleanValue(std::string v, int kind) {
  if (kind == kFieldKindRaw) return v;
  std::size_t b = v.find_first_not_of(' ');
  if (b == std::string::npos) v.clear();
  else v = v.substr(b, v.find_last_not_of(' ') - b + 1);
  if (!v.empty() && v.front() == '\x01') v.front() = ' ';
  if (!v.empty() && v.back() == '\x01') v.back() = ' ';
  return v;
}

int StoreRecord(const std::string& line) {
  SeqState& s = S();
  s.longestRecord = std::max(s.longestRecord, line.size());
  s.record = line;
  s.record.resize(s.longestRecord, ' ');
  s.nextEntry = -1;
  // The first layout in definition order whose key matches becomes current. Its entries up to the
  // key must be positioned first, since a comma-separated key moves with the data.
  for (std::size_t i = 0; i < s.seqs.size(); ++i) {
    FieldSeq& seq = s.seqs[i];
    if (seq.keyEntry < 0 || static_cast<std::size_t>(seq.keyEntry) >= seq.entries.size()) continue;
    PositionEntries(seq, static_cast<std::size_t>(seq.keyEntry));
    const std::string at = Slice(seq.entries[static_cast<std::size_t>(seq.keyEntry)]);
    for (const std::string& v : seq.keyValues) {
      // Only the shorter length is compared, so the key value "AB" matches the text "ABCD", and an
      // empty key value matches any record.
      const std::size_t n = std::min(v.size(), at.size());
      if (v.compare(0, n, at, 0, n) == 0) {
        s.current = static_cast<int>(i);
        goto chosen;
      }
    }
  }
chosen:
  // Without a key match the layout already current serves; the error is for having none at all.
  if (s.current < 0) {
    MsgReportStr(-113, line.c_str());
    return -113;
  }
  PositionEntries(s.seqs[static_cast<std::size_t>(s.current)], SIZE_MAX);
  return 0;
}

int FindSeq(const std::string& name) {
  for (std::size_t i = 0; i < S().seqs.size(); ++i)
    if (S().seqs[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string SeqName(const std::vector<std::string>& w) {
  std::string n = Upper(w[0]);
  if (n.size() > kMaxSeqName) n.resize(kMaxSeqName);
  return n;
}

int RecordCommand(const std::string& text) {
  SeqState& s = S();
  FreeRecordBuffer();
  const auto w = BlankSeparatedWords(text);
  if (w.empty()) {
    MsgReport(-110);
    return -110;
  }
  const std::string name = SeqName(w);
  // A redefined layout replaces the old one and moves to the end of the key search order. The
  // erase shifts indexes, so current is set after the push.
  if (int i = FindSeq(name); i >= 0) s.seqs.erase(s.seqs.begin() + i);
  FieldSeq seq;
  seq.name = name;
  s.seqs.push_back(std::move(seq));
  s.current = static_cast<int>(s.seqs.size()) - 1;
  AddEntries(s.seqs.back(), w, 1);
  return 0;
}

int ContinueCommand(const std::string& text) {
  FreeRecordBuffer();
  if (S().current < 0) {
    MsgReportStr(-111, text.c_str());
    return -111;
  }
  // The new entries go on from the nextColumn that the layout reached before.
  AddEntries(S().seqs[static_cast<std::size_t>(S().current)], BlankSeparatedWords(text), 0);
  return 0;
}

int DataCommand(const std::string& text) {
  FreeRecordBuffer();
  const auto w = BlankSeparatedWords(text);
  if (w.empty()) {
    MsgReport(-110);
    return -110;
  }
  const std::string name = SeqName(w);
  const int i = FindSeq(name);
  if (i < 0) {
    MsgReportStr(-118, name.c_str());
    return -118;
  }
  S().current = i;
  return 0;
}

int KeyCommand(const std::string& text) {
  if (S().current < 0) {
    MsgReportStr(-120, text.c_str());
    return -120;
  }
  FieldSeq& seq = S().seqs[static_cast<std::size_t>(S().current)];
  const auto w = BlankSeparatedWords(text);
  if (w.empty() || w[0].size() > kMaxSeqName) {
    MsgReportStr(-121, seq.name.c_str());
    return -121;
  }
  int key = -1;
  for (std::size_t i = 0; i < seq.entries.size(); ++i)
    if (strcasecmp(seq.entries[i].name.c_str(), w[0].c_str()) == 0) {
      key = static_cast<int>(i);
      break;
    }
  if (key < 0) {
    MsgReportStr(-122, w[0].c_str());
    return -122;
  }
  // The values behind the key word: a value that starts with a quote runs, blanks
  // included, to the word that ends with a quote.
  std::vector<std::string> values;
  // Works on the raw text rather than the split words, so that blanks inside quoted values
  // survive.
  std::size_t p = text.find(w[0]) + w[0].size();
  for (;;) {
    while (p < text.size() && IsBlank(text[p])) ++p;
    if (p >= text.size()) break;
    std::size_t b = p;
    while (p < text.size() && !IsBlank(text[p])) ++p;
    if (text[b] != '"') {
      values.push_back(text.substr(b, p - b));
      continue;
    }
    std::size_t close = std::string::npos;
    for (std::size_t q = b + 1; q < text.size(); ++q)
      if (text[q] == '"' && (q + 1 == text.size() || IsBlank(text[q + 1]))) {
        close = q;
        break;
      }
    if (close == std::string::npos) {
      MsgReportStr(-123, text.c_str());
      return -123;
    }
    values.push_back(text.substr(b + 1, close - b - 1));
    p = close + 1;
  }
  // A key word without values removes the layout's key, and still reports an error. The earlier
  // error returns leave the old key in place.
  if (values.empty()) {
    seq.keyEntry = -1;
    seq.keyValues.clear();
    MsgReportStr(-124, text.c_str());
    return -124;
  }
  seq.keyEntry = key;
  seq.keyValues = std::move(values);
  return 0;
}

void ResetOccurrences() {
  for (FieldSeq& q : S().seqs) q.occurrence = 0;
}

// Skips the prefix character and compares only the length of word, so longer names that begin with
// it match too.
bool CommandWordIs(const std::string& s, const char* word) { return strncasecmp(s.c_str() + 1, word, std::strlen(word)) == 0; }

}  // namespace

// Gives 0 with a line, -117 when the record is used up, or another negative code. Entries that
// yield nothing are passed over within the same call.
int NextFieldFromRecord(std::string& line) {
  SeqState& s = S();
  JobState& j = Job();
  if (s.record.empty()) return -117;
  if (s.current < 0) {
    MsgReport(-115);
    return -115;
  }
  FieldSeq& seq = s.seqs[static_cast<std::size_t>(s.current)];
  if (seq.entries.empty()) {
    MsgReportStr(-116, seq.name.c_str());
    return -116;
  }
  const char prefix[2] = {j.active.prefixchar, '\0'};
  for (;;) {
    ++s.nextEntry;
    if (static_cast<std::size_t>(s.nextEntry) >= seq.entries.size()) {
      FreeRecordBuffer();
      return -117;
    }
    const int idx = s.nextEntry;
    // The first entry counts a new record. The later ones raise the count to at least 1, because a
    // command produced earlier in the record may have reset it to 0.
    if (idx > 0) seq.occurrence = std::max(seq.occurrence, 1);
    else ++seq.occurrence;
    FieldSeqEntry& e = seq.entries[static_cast<std::size_t>(idx)];
    // The first page is already there, so an opening eject, or a page command without a number or
    // naming the current page, is dropped for the first record.
    if (idx == 0 && s.firstRecord && IsCommandEntry(e)) {
      const int page = j.curpage + 1;
      if (CommandWordIs(e.name, "EJECT") || (CommandWordIs(e.name, "PAGE") && (e.length == 0 || e.length == page)))
        continue;
    }
    s.firstRecord = false;
    if (e.name == "FILLER") continue;
    if (IsCommandEntry(e)) {
      // The entry's length is written out as the argument: "^PAGE" with length 2 gives "^PAGE 2".
      line = e.length != 0 ? e.name + " " + std::to_string(e.length) : e.name;
      return 0;
    }
    if (e.flags & kFlagMarked) {
      line = std::string(prefix) + "gd " + e.name + "\t" + CleanValue(Slice(e), 0);
      return 0;
    }
    if (int r = FormSteps().EnsureFormStarted(nullptr, 1); r < 0) return r;
    if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return -117;
    FormPage& page = j.formpages[static_cast<std::size_t>(j.curpage)];
    if (!page.fieldsLoaded)
      if (int r = LoadPageFields(page); r < 0) return r;
    int seen = 0, found = -1;
    for (std::size_t f = 0; f < page.fields.size(); ++f) {
      const char* n = StrPoolGet(page.fields[f].nameId);
      if (n == nullptr || strcasecmp(n, e.name.c_str()) != 0) continue;
      // Counts same-named fields in page order until the wanted occurrence; seen then tells a
      // missing name (0) from a page with too few such fields.
      if (++seen == seq.occurrence) {
        found = static_cast<int>(f);
        break;
      }
    }
    if (seen == 0) {
      MsgReportStr(-119, e.name.c_str());
      continue;
    }
    if (found < 0) {
      // Only the first data entry may change the page; later in a record an eject would split it
      // over two pages, so there the entry is reported and skipped.
      const bool afterCommand = idx == 1 && IsCommandEntry(seq.entries[0]);
      if (idx == 0 || afterCommand) {
        line = std::string(prefix) + "eject";
        ResetOccurrences();
        // Steps back so that the next call tries this entry again on the new page, where the count
        // starts at 1. A command before it is not repeated.
        --s.nextEntry;
        return 0;
      }
      MsgReportStrInt(-211, e.name.c_str(), seq.occurrence);
      continue;
    }
    char number[16];
    // The field goes by its index on the page, since its name may occur several times.
    std::snprintf(number, sizeof number, "%-5d", found);
    line = std::string(prefix) + "fd " + number + "\t" +
           CleanValue(Slice(e), page.fields[static_cast<std::size_t>(found)].kind);
    return 0;
  }
}

// Code -1 asks for the next generated line and passes on any nonzero result, such as -117 at the
// record's end; code 0 stores a new record. Page, form and subform commands restart the occurrence
// counts, and other codes are ignored.
int FieldSeqCommand(int code, const char* text) {
  const std::string t = text != nullptr ? text : "";
  switch (code) {
    case -1: {
      std::string line;
      if (int r = NextFieldFromRecord(line); r != 0) return r;
      // The generated line is read next as if it had been in the data.
      const std::string name = "*FIELDSEQ" + std::to_string(++S().pushed) + "*";
      return PushTextInput(name.c_str(), line + "\n", -1);
    }
    case 0: return StoreRecord(t);
    case kCmdContinue: return ContinueCommand(t);
    case kCmdData: return DataCommand(t);
    case kCmdEject: case kCmdForm: case kCmdPage: case kCmdSubform:
      ResetOccurrences();
      return 0;
    case kCmdRecord: return RecordCommand(t);
    case kCmdKey: return KeyCommand(t);
    default: return 0;
  }
}

void FreeRecordBuffer() {
  S().record = std::string{};
  S().nextEntry = -1;
}

// The firstRecord flag and the pushed counter are left as they are, so a later job in the same
// process does not get the first-record treatment again.
void FreeAllFieldSeqs() {
  FreeRecordBuffer();
  S().seqs = {};
  S().current = -1;
  S().longestRecord = 0;
}

void FreeFieldSequences() { FreeAllFieldSeqs(); }
