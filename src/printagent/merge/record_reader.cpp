// ReadRecord: the record level of the data input reader (see data_input.h for the rules
// of each data mode).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "printagent/merge/data_input.h"
#include "printagent/merge/data_lines.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/symset.h"

namespace {

constexpr char kFormFeed = 0x0C;
constexpr int kDataModeComma = 1;
constexpr int kDataModeLine = 3;

struct RecordReaderState {
  std::string held;          // the text held back by carriage control
  bool hasHeld = false;
  int blanksBeforeHeld = 0;  // empty records still to deliver before it
  int pushedChar = -1;
  bool hasPushed = false;
  bool formFeedPending = false;
  bool fieldPending = false;
  bool inQuotes = false;
  int commaState = 0;  // 0 line start, 1 after a separator, 2 inside a value
  // The next value read is a quoted one that begins with the prefix character: data, not
  // a command.
  bool quotedValue = false;
};
RecordReaderState g_reader;
// The record ReadRecord gave last is such a value.
bool g_lastIsValue = false;

int NextChar() {
  if (g_reader.hasPushed) {
    g_reader.hasPushed = false;
    return g_reader.pushedChar;
  }
  return DataGetChar();
}

void PushBack(int c) {
  g_reader.pushedChar = c;
  g_reader.hasPushed = true;
}

// A line of the copy spool: the record without its line feed and trailing blanks.
int ReadSpoolRecord(std::string& record) {
  std::FILE* f = Job().copyspool.get();
  record.clear();
  if (f == nullptr) return -1;
  int c;
  while ((c = getc_unlocked(f)) != EOF && c != '\n') record.push_back(static_cast<char>(c));
  if (c == EOF && record.empty()) {
    if (std::ferror(f)) {
      MsgReportInt(-20, 32);
      return -20;
    }
    return -1;
  }
  while (!record.empty() && record.back() == ' ') record.pop_back();
  return static_cast<int>(record.size());
}

std::string FieldRecord() {
  std::string r(1, Job().active.prefixchar);
  r += "FIELD";
  return r;
}

// How one raw record ended: TooLong when it passed kMaxRecordBytes before it ended.
enum class End { Data, LineEnd, Pending, Separator, TooLong };

// A record past kMaxRecordBytes: said with the input's name, its memory given back.
int RefuseLongRecord(std::string& record) {
  const std::string limit = std::to_string(kMaxRecordBytes);
  MsgReportStr2(-218, TopInputName().c_str(), limit.c_str());
  record.clear();
  record.shrink_to_fit();
  return -218;
}

// The bytes that end a run of data bytes, as a table, and whether the input set is
// multi-byte. Both change only with the options and the symbol sets they are made from,
// which every record asks about: the table is remade, and the registry asked, only when
// one of those has changed. In a multi-byte input set a byte that starts a character of
// more than one byte ends a run too: a run stays on character boundaries, each of its
// bytes a character of its own.
class RunStops {
 public:
  // What the table is made from, as the options hold it: a record asks with these.
  struct Key {
    char terminator = 0;
    char fieldChar = 0;     // ends a record outside line mode, when not 0
    bool lineMode = false;
    SymSetId inputSet = kSymSetNone;  // none when below 0
    uint64_t epoch = 0;  // of the symbol sets, while an input set is selected
  };

  // Remakes the table when the key of these options differs from the one it was made
  // for; the symbol sets' epoch, a call away, is asked last.
  void Update(char terminator, char fieldChar, bool lineMode, SymSetId inputSet) {
    if (made_ && terminator == key_.terminator && fieldChar == key_.fieldChar && lineMode == key_.lineMode &&
        inputSet == key_.inputSet && (inputSet < 0 || key_.epoch == SymbolSetEpoch()))
      return;
    Make({.terminator = terminator,
          .fieldChar = fieldChar,
          .lineMode = lineMode,
          .inputSet = inputSet,
          .epoch = inputSet >= 0 ? SymbolSetEpoch() : 0});
  }
  bool MultiByte() const { return multiByte_; }
  // Whether a line feed is a character of its own, which ends a record.
  bool LineFeedEnds() const { return lineFeedEnds_; }

  // How many bytes of text come before the first stop byte (text.size() when there is
  // none).
  std::size_t RunLength(std::string_view text) const {
#if defined(__SSE2__)
    // Outside a multi-byte set the stops are the five bytes of Make (some of them the
    // same), which sixteen bytes at a time are compared with at once. A line of data
    // mostly ends within the first sixteen. The bytes after the last whole sixteen go the
    // table's way: nothing is read past the end of text.
    if (!multiByte_) {
      const char* p = text.data();
      const std::size_t size = text.size();
      std::size_t n = 0;
      for (; n + 16 <= size; n += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lanes_[0]), _mm_cmpeq_epi8(v, lanes_[1])),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, lanes_[2]), _mm_cmpeq_epi8(v, lanes_[3]))),
                         _mm_cmpeq_epi8(v, lanes_[4]));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0)
          return n + static_cast<std::size_t>(__builtin_ctz(mask));
      }
      return n + TableRunLength(text.substr(n));
    }
#endif
    return TableRunLength(text);
  }

 private:
  std::array<bool, 256> stops_{};
#if defined(__SSE2__)
  // Each stop byte of a set of single bytes, in every lane (a plain array: a vector type
  // keeps its alignment attribute only there).
  __m128i lanes_[5] = {};
#endif
  bool multiByte_ = false;
  bool lineFeedEnds_ = true;
  bool made_ = false;
  Key key_;

  [[gnu::noinline]] void Make(const Key& key) {
    const SymSetId set = key.inputSet >= 0 ? key.inputSet : kSymSetNone;
    multiByte_ = set >= 0 && SymSetIsMultiByte(set);
    lineFeedEnds_ = !multiByte_ || SymSetCharLen(set, '\n') <= 1;
    stops_.fill(false);
    // The field character only where it ends a record; a line feed again in its place
    // otherwise, which stops nothing new.
    const char fieldStop = key.fieldChar != 0 && !key.lineMode ? key.fieldChar : '\n';
    const std::array<char, 5> single = {'\n', key.terminator, kFormFeed, kDataCtrlZ, fieldStop};
    for (char c : single) stops_[static_cast<unsigned char>(c)] = true;
#if defined(__SSE2__)
    for (std::size_t i = 0; i < single.size(); ++i) lanes_[i] = _mm_set1_epi8(single[i]);
#endif
    if (multiByte_)
      for (int b = 0; b < 256; ++b)
        if (SymSetCharLen(set, static_cast<unsigned char>(b)) > 1) stops_[static_cast<std::size_t>(b)] = true;
    made_ = true;
    key_ = key;
  }

  // RunLength by the table, four bytes a step. A whole line ends with its line feed, a
  // stop: then the scan needs no bound.
  std::size_t TableRunLength(std::string_view text) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (size == 0) return 0;
    if (!stops_[p[size - 1]]) {
      std::size_t n = 0;
      for (; n + 4 <= size; n += 4) {
        if (stops_[p[n]]) return n;
        if (stops_[p[n + 1]]) return n + 1;
        if (stops_[p[n + 2]]) return n + 2;
        if (stops_[p[n + 3]]) return n + 3;
      }
      while (n < size && !stops_[p[n]]) ++n;
      return n;
    }
    for (std::size_t n = 0;; n += 4) {
      if (stops_[p[n]]) return n;
      if (stops_[p[n + 1]]) return n + 1;
      if (stops_[p[n + 2]]) return n + 2;
      if (stops_[p[n + 3]]) return n + 3;
    }
  }
};
RunStops g_runStops;

// Reads characters into record until it ends, once ReadRaw (below) has set the stops up.
[[gnu::noinline]] End ReadRawBytes(std::string& record, char terminator, bool& endedByLineFeed) {
  const MergeOptions& a = Job().active;
  const int mode = a.datamode;
  const SymSetId inset = a.inputsymbolset;
  RecordReaderState& st = g_reader;
  // Outside comma mode, a byte that is none of these is data (the last step of the loop
  // below), so a run of them is taken from the input's buffer at once.
  const bool runs = mode != kDataModeComma;
  const bool multiByte = g_runStops.MultiByte();
  for (;;) {
    if (record.size() > kMaxRecordBytes) return End::TooLong;
    int c;
    if (runs && !st.hasPushed) {
      const std::string_view buffered = DataBufferedBytes();
      const std::size_t n = g_runStops.RunLength(buffered);
      if (n > 0) record.append(buffered.data(), n);
      if (n < buffered.size() && buffered[n] != kDataCtrlZ) {
        // The byte that stopped the run, as NextChar would give it; a Ctrl-Z is left to
        // NextChar, which ends the input with it.
        c = static_cast<unsigned char>(buffered[n]);
        DataTakeBuffered(n + 1);
      } else {
        DataTakeBuffered(n);
        // A piece of a line longer than the buffer: the next piece is a run as well.
        if (n > 0 && n == buffered.size()) continue;
        c = NextChar();
      }
    } else {
      c = NextChar();
    }
    if (c == -1) return End::Data;
    if (multiByte) {
      const int len = SymSetCharLen(inset, static_cast<unsigned char>(c));
      if (len > 1) {
        // The bytes of a multi-byte character are data, whatever their values.
        record.push_back(static_cast<char>(c));
        for (int k = 1; k < len; ++k) {
          const int d = NextChar();
          if (d == -1) return End::Data;
          record.push_back(static_cast<char>(d));
        }
        if (mode == kDataModeComma) st.commaState = 2;
        continue;
      }
    }
    const bool comma = mode == kDataModeComma;
    if (c == '\n' || c == static_cast<unsigned char>(terminator)) {
      if (comma && st.commaState == 1 && !st.inQuotes) {
        st.fieldPending = true;  // an empty last value
        st.commaState = 2;
        PushBack(c);
        return End::Pending;
      }
      endedByLineFeed = c == '\n';
      if (c == '\n' && !record.empty() && record.back() == '\r') record.pop_back();
      if (!st.inQuotes) st.commaState = 0;
      return End::LineEnd;
    }
    // Inside quotes of comma mode, a form feed and the field character are the value's
    // own: a quoted value is a value, whatever it holds.
    if (comma && st.inQuotes && (c == kFormFeed || (c == static_cast<unsigned char>(a.fieldchar) && a.fieldchar != 0))) {
      record.push_back(static_cast<char>(c));
      st.commaState = 2;
      continue;
    }
    if (c == kFormFeed) {
      if (comma && st.commaState == 1 && !st.inQuotes) {
        st.fieldPending = true;
        st.commaState = 2;
        PushBack(c);
        return End::Pending;
      }
      st.formFeedPending = true;
      return End::Pending;
    }
    if (c == static_cast<unsigned char>(a.fieldchar) && a.fieldchar != 0 && mode != kDataModeLine) {
      st.fieldPending = true;
      return End::Pending;
    }
    if (comma) {
      if (c == static_cast<unsigned char>(a.comma) && !st.inQuotes) {
        if (st.commaState == 2) {
          st.commaState = 1;
          return End::Separator;
        }
        st.fieldPending = true;  // an empty value
        st.commaState = 2;
        PushBack(c);
        return End::Pending;
      }
      if (c == static_cast<unsigned char>(a.quote)) {
        st.inQuotes = !st.inQuotes;
        continue;
      }
      if (c == '\r') continue;
      if (st.commaState != 2 && (c != static_cast<unsigned char>(a.prefixchar) || st.inQuotes)) {
        // A value; one in quotes that begins with the prefix character too, taken as data.
        st.quotedValue = st.inQuotes && c == static_cast<unsigned char>(a.prefixchar);
        st.fieldPending = true;
        st.commaState = 2;
        PushBack(c);
        return End::Pending;
      }
      st.commaState = 2;
    }
    record.push_back(static_cast<char>(c));
  }
}

// Reads characters into record until it ends.
End ReadRaw(std::string& record, char terminator, bool& endedByLineFeed) {
  const MergeOptions& a = Job().active;
  const int mode = a.datamode;
  const SymSetId inset = a.inputsymbolset;
  g_runStops.Update(terminator, a.fieldchar, mode == kDataModeLine, inset);
  RecordReaderState& st = g_reader;
  if (mode != kDataModeComma && !st.hasPushed && g_runStops.LineFeedEnds()) {
    // The common record: a whole line that the stream holds read ahead, with no stop
    // before its line feed, taken from the stream's buffer at once. It ends as the byte
    // loop would end it at that line feed; any other line goes the loop's way.
    const std::string_view ahead = DataLineAhead();
    const std::size_t n = g_runStops.RunLength(ahead);
    if (n < ahead.size() && ahead[n] == '\n' && (ahead[0] != a.prefixchar || DataLineKept(ahead.substr(0, n + 1)))) {
      record.append(ahead.data(), n);
      DataTakeLine(n + 1);
      if (record.size() > kMaxRecordBytes) return End::TooLong;
      endedByLineFeed = true;
      if (!record.empty() && record.back() == '\r') record.pop_back();
      if (!st.inQuotes) st.commaState = 0;
      return End::LineEnd;
    }
  }
  // The loop stops a record as soon as it has passed the limit; one that ended just past
  // it is refused as well.
  const End end = ReadRawBytes(record, terminator, endedByLineFeed);
  return record.size() > kMaxRecordBytes ? End::TooLong : end;
}

void TrimRecord(std::string& record) {
  while (!record.empty() && record.back() == ' ') record.pop_back();
  for (std::size_t i = record.size(); i > 0 && record[i - 1] == '\x01'; --i) record[i - 1] = ' ';
}

// ASA carriage control on a record of line mode; the result is the record to deliver.
int CarriageControl(std::string& record, char terminator, bool& endedByLineFeed, End end) {
  RecordReaderState& st = g_reader;
  for (;;) {
    const int c = NextChar();
    if (c == '+') {
      // Overprint: the next line is part of this record.
      record.push_back('\r');
      bool lf = false;
      end = ReadRaw(record, terminator, lf);
      if (end == End::TooLong) return RefuseLongRecord(record);
      if (end == End::Data) break;
      continue;
    }
    if (c != -1) PushBack(c);
    break;
  }
  const char control = record.empty() ? ' ' : record[0];
  std::string text = record.empty() ? std::string() : record.substr(1);
  switch (control) {
    case ' ':
      record = text;
      break;
    case '0':
      st.held = text;
      st.hasHeld = true;
      st.blanksBeforeHeld = 0;
      record.clear();
      return 0;
    case '-':
      st.held = text;
      st.hasHeld = true;
      st.blanksBeforeHeld = 1;
      record.clear();
      return 0;
    case '1':
      st.held = text;
      st.hasHeld = true;
      st.blanksBeforeHeld = 0;
      record.assign(1, kFormFeed);
      return 1;
    default:
      if (record.size() >= 2) {
        record = text;
      } else {
        // A control byte alone on its line is joined with the line that follows.
        bool lf = false;
        const End joined = ReadRaw(record, terminator, lf);
        if (joined == End::TooLong) return RefuseLongRecord(record);
        if (joined == End::Data && record.size() == 1) break;
      }
      break;
  }
  (void)endedByLineFeed;
  TrimRecord(record);
  return static_cast<int>(record.size());
}

// The records that come before the input's next bytes: those of the copy spool, and the
// ones held back (a form feed or "^FIELD" met at the end of the last record, the text
// carriage control holds with the empty records before it).
[[gnu::noinline]] int ReadHeldRecord(std::string& record) {
  JobState& j = Job();
  RecordReaderState& st = g_reader;
  if (j.active.multi > 0 && j.curpage >= 1) return ReadSpoolRecord(record);
  if (st.formFeedPending) {
    st.formFeedPending = false;
    record.assign(1, kFormFeed);
    return 1;
  }
  if (st.fieldPending) {
    st.fieldPending = false;
    record = FieldRecord();
    return static_cast<int>(record.size());
  }
  if (st.blanksBeforeHeld > 0) {
    --st.blanksBeforeHeld;
    return 0;
  }
  st.hasHeld = false;
  record = std::move(st.held);
  st.held.clear();
  return static_cast<int>(record.size());
}

// A raw record that did not end with its line, or one of carriage control.
[[gnu::noinline]] int FinishRecord(std::string& record, char terminator, bool& endedByLineFeed, End end) {
  const JobState& j = Job();
  const RecordReaderState& st = g_reader;
  if (end == End::TooLong) return RefuseLongRecord(record);
  if (end == End::Data && record.empty()) {
    if (st.fieldPending || st.formFeedPending) return ReadRecord(record, terminator, endedByLineFeed);
    return -1;
  }
  if (end == End::Pending && record.empty()) return ReadRecord(record, terminator, endedByLineFeed);
  if (j.active.carriagecontrol == 1 && j.active.datamode == kDataModeLine && end != End::Pending)
    return CarriageControl(record, terminator, endedByLineFeed, end);
  if (end != End::Pending) TrimRecord(record);
  return static_cast<int>(record.size());
}

}  // namespace

void ResetRecordReader() { g_reader = RecordReaderState{}; }

bool LastRecordIsValue() { return g_lastIsValue; }

int ReadRecord(std::string& record, char terminator, bool& endedByLineFeed) {
  const JobState& j = Job();
  RecordReaderState& st = g_reader;
  record.clear();
  endedByLineFeed = false;
  g_lastIsValue = false;
  if ((j.active.multi > 0 && j.curpage >= 1) || st.formFeedPending || st.fieldPending || st.hasHeld)
    return ReadHeldRecord(record);
  // The value that the field made pending before stands for (a record read on to the next
  // value's field gives that field instead, and leaves the flag to the record after it).
  const bool quoted = st.quotedValue;
  st.quotedValue = false;
  const End end = ReadRaw(record, terminator, endedByLineFeed);
  if (quoted && !(end == End::Pending && record.empty())) g_lastIsValue = true;
  // Most records: a line of its own.
  if (end == End::LineEnd && !(j.active.carriagecontrol == 1 && j.active.datamode == kDataModeLine)) {
    if (!record.empty() && (record.back() == ' ' || record.back() == '\x01')) TrimRecord(record);
    return static_cast<int>(record.size());
  }
  return FinishRecord(record, terminator, endedByLineFeed, end);
}
