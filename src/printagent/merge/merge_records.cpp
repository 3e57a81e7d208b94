// The record loop of one job: command records to the interpreter, data records to the
// current field or the variable being defined, and line mode.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "printagent/drivers/output_languages.h"
#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/deferred.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/merge_loop.h"
#include "printagent/merge/merge_state.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

constexpr int kDataModeSequences = 2;

bool FirstPageOfMultiPart() {
  const JobState& j = Job();
  return j.active.multi > 0 && j.curpage == 0 && !LoopState().replaying;
}

int EndPendingField() { return Job().OutputLanguage == kLangZPLStored ? ZPLEndStoredField() : FlushPendingField(); }

void EndStoredField() {
  if (Job().OutputLanguage == kLangZPLStored) ZPLEndStoredField();
}

// Commands that the replay of a multi-part form does not read again.
bool RecordedForReplay(int code) {
  switch (code) {
    case kCmdFile: case kCmdJob: case kCmdComment: case kCmdFormSet: case kCmdRecord: case kCmdContinue:
    case kCmdKey: case kCmdData: case kCmdTrace:
      return false;
    case kCmdForm:
      return Job().active.multi != 1;
    default:
      return true;
  }
}

bool StartsForm(int code, std::string_view args) {
  switch (code) {
    case kCmdEject: case kCmdFd: case kCmdField: case kCmdGraph: case kCmdSubform: case kCmdMacro:
    case kCmdPassthru: case kCmdPosition: case kCmdTab: case kCmdFax:
      return true;
    case kCmdGroup:
      return Job().Group53Compatability &&
             !(args.size() >= 2 && (args[0] == 'G' || args[0] == 'g') && args[1] == '_');
    default:
      return false;
  }
}

int StartFormForData() {
  if (int r = FormSteps().EnsureFormStarted(nullptr, 1); r != 0) return r;
  return SaveJobOptions();
}

// The ^fax lines before the form starts count themselves in FAX:NumCommands.
int CountFaxCommand(const char* argument) {
  TextHolder count = std::string("@Fax:NumCommands");
  SubstituteVarsQuiet(count);
  std::string value = "1";
  if (count && !count->empty()) {
    TextHolder sum = "@( 1 + " + *count + " ).";
    if (int r = SubstituteVarsQuiet(sum); r != 0) return r;
    value = *sum;
  }
  SetVar(kScopeFax, "NumCommands", value.c_str());
  LoopState().faxBlockOpen = true;
  return FormSteps().AddFaxCommand(argument);
}

// The overflow step before a data record: 0 go on, 1 the record is taken, else a result.
int Overflow(const std::string& record) {
  const int r = FormSteps().OverflowToNextPage();
  if (r == 0) return 0;
  if (r == 7) {
    FireEvent(7, nullptr, record.c_str());
    return 1;
  }
  if (r == 3) {
    if (int e = PushBackRecord(record, true); e < 0) return e;
    return 3;
  }
  return r < 0 ? r : 3;
}

// The reader's record buffer lent out for the work on one data record: its text is moved
// out for that time, not copied, and moved back after. A form start may meanwhile give the
// buffer the room it reserves for a record (effective_options.cpp); the roomier of the two
// buffers is the one kept.
class LentRecord {
 public:
  // Moves, not swaps: a move takes over the other's block and leaves it empty, where a
  // swap also copies the characters a string holds within itself.
  explicit LentRecord(std::string& buffer) : buffer_(buffer), text_(std::move(buffer)) {}
  LentRecord(const LentRecord&) = delete;
  LentRecord& operator=(const LentRecord&) = delete;
  ~LentRecord() {
    if (buffer_.capacity() > text_.capacity()) buffer_.assign(text_);  // fits: allocates nothing
    else buffer_ = std::move(text_);
  }
  std::string& Text() { return text_; }

 private:
  std::string& buffer_;
  std::string text_;
};

// One data record of a field-nominated job: 0 next record, or a result that ends the job.
int DataRecord(std::string& record) {
  JobState& j = Job();
  FormStepTable& steps = FormSteps();
  if (j.skipdatalines) return 0;
  if (j.defining) {
    std::string line = record;
    if (j.defineresolve) {
      TextHolder h = line;
      if (int r = SubstituteVars(h); r != 0) return r;
      line = *h;
    }
    if (AppendVarLine(j.definescope, line.c_str()) != 0) {
      MsgReport(-4);
      return -4;
    }
    if (FirstPageOfMultiPart())
      if (int r = steps.RecordDataLine(record.c_str(), "\n"); r != 0) return r;
    return 0;
  }
  // The record as it came, kept apart only once a deferred command has taken its start
  // (until then record is that text, and most records are never changed).
  std::optional<std::string> original;
  // The data of a ^field that captures into a GLOBAL variable, or whose data are dropped.
  if (int taken = TakeFieldData(record); taken != 0) {
    if (taken < 0) return taken;
    return FirstPageOfMultiPart() ? steps.RecordDataLine(record.c_str(), "\n") : 0;
  }
  for (;;) {
    if (!steps.FormIsOpen()) {
      if (int r = StartFormForData(); r != 0) return r;
    }
    if (j.dataFieldCount == 0) {
      MsgReport(-22);
      return -22;
    }
    std::string rest;
    const int late = steps.LateExecDataValue(record, rest);
    if (late == 0) {
      // Copies, not moves: the buffer keeps the room reserved for it.
      if (!original) original = record;
      record.assign(rest);
      if (record.empty()) return 0;
      continue;  // the text after a deferred command is a record of its own
    }
    if (late != -99) return late;
    break;
  }
  if (int r = Overflow(record); r != 0) return r == 1 ? 0 : r;
  const CurrentFieldInfo f = steps.CurrentFieldUnnamed();
  // The name only for the event of a record longer than its field's line, named for the
  // field the record is for (the overflow step below may move on to another).
  const bool tooLong = f.exists && f.charLimit > 0 && static_cast<int>(record.size()) > f.charLimit;
  const std::string name = tooLong ? steps.CurrentField().name : std::string();
  const bool collect = f.barcodeFont ? (f.barcodeType == 21 || f.barcodeType == 25 || f.barcodeType == 91)
                                     : (j.active.reformat > 0 || f.kind == 16);
  if (collect) {
    AddFieldDataLines(record.c_str());
  } else {
    // The overflow step again, where it would not merely find the line as the first left it.
    if (!steps.FieldLineFits())
      if (int r = Overflow(record); r != 0) return r == 1 ? 0 : r;
    if (int r = FlushPendingField(); r < 0) return r;
    const int lines = OutputCurrentField(record.c_str(), record.size());
    if (lines < 0) return lines;
    j.fieldlines = (j.patchFlag == 0 && j.textFieldState != 0) ? 0 : std::max(1, lines);
    if (tooLong) FireEvent(2, name.c_str(), nullptr);
  }
  if (FirstPageOfMultiPart())
    if (int r = steps.RecordDataLine((original ? *original : record).c_str(), "\n"); r != 0) return r;
  return 0;
}

// Whether the input set converts to UTF-8, which every record that is not taken over as
// it is asks (all of them where the set has no translation), while the answer changes
// only with the set or with the symbol sets themselves (their epoch): the registry is
// asked again only when one of those has changed.
class Utf8Target {
 public:
  bool From(SymSetId set) {
    const uint64_t epoch = SymbolSetEpoch();
    if (!known_ || set != set_ || epoch != epoch_) {
      converts_ = SymSetCanConvert(set, kSymSetUTF8);
      set_ = set;
      epoch_ = epoch;
      known_ = true;
    }
    return converts_;
  }

 private:
  bool known_ = false;
  bool converts_ = false;
  SymSetId set_ = kSymSetNone;
  uint64_t epoch_ = 0;
};
Utf8Target g_utf8Target;

// A record that is not plain text in a set that takes plain text as it is: converted
// whole when its set has a translation, else kept as it is in its own set.
[[gnu::noinline]] void ConvertWholeRecord(std::string& record, SymSetId in) {
  JobState& j = Job();
  if (in == kSymSetUTF8 || in < 0 || !g_utf8Target.From(in)) {
    j.job.fieldsymbolset = j.active.fieldsymbolset = in;
    return;
  }
  std::string out;
  if (SymSetConvertAlloc(in, kSymSetUTF8, record.data(), record.size(), out) == 0) record = std::move(out);
  j.job.fieldsymbolset = j.active.fieldsymbolset = kSymSetUTF8;
}

void ConvertRecordToUtf8(std::string& record) {
  JobState& j = Job();
  const SymSetId in = j.active.inputsymbolset;
  // A pair that takes plain text as it is has a translation.
  if (in != kSymSetUTF8 && in >= 0 && j.plainTextSets.Unchanged(in, kSymSetUTF8, record)) {
    j.job.fieldsymbolset = j.active.fieldsymbolset = kSymSetUTF8;
    return;
  }
  ConvertWholeRecord(record, in);
}

// The end of a job's records: the field's and the data's exit events.
int EndOfRecords(int r) {
  if (r == 5 || r == 6 || r < -1) return r;
  if (int e = EndPendingField(); e < 0) return e;
  const CurrentFieldInfo f = FormSteps().CurrentField();
  if (f.exists && FireEvent(9, f.name.c_str(), nullptr))
    if (int e = RunDeferredCommands(); e < 0) return e;
  if (int e = GroupCommand("QVENDDATA!EndData"); e < 0) return e;
  FireEvent(6, nullptr, nullptr);
  if (int e = RunDeferredCommands(); e < 0) return e;
  return r == 1 ? 1 : r;
}

}  // namespace

int PushBackRecord(const std::string& record, bool lineFeed) {
  MergeLoopState& s = LoopState();
  s.pushedBack = record;
  s.pushedBackLineFeed = lineFeed;
  const int r = FlushPendingField();
  return r < 0 ? r : 0;
}

namespace {

// A record read again, or one of a job in positional sequences.
[[gnu::noinline]] int ReadNextRecordSlow(std::string& record, char terminator, bool& lineFeed) {
  MergeLoopState& s = LoopState();
  for (;;) {
    if (s.pushedBack && !s.replaying) {
      record = std::move(*s.pushedBack);
      lineFeed = s.pushedBackLineFeed;
      s.pushedBack.reset();
      return 0;
    }
    const int datamode = Job().active.datamode;
    if (datamode == kDataModeSequences) {
      const int r = FormSteps().FieldSeqCommand(-1, nullptr);
      if (r != -117 && r != 0) return r;
    }
    if (const int r = ReadRecord(record, terminator, lineFeed); r < 0) return r == -1 ? 1 : r;
    if (datamode != kDataModeSequences || (!record.empty() && record[0] == Job().active.prefixchar)) return 0;
    if (int r = FormSteps().FieldSeqCommand(0, record.c_str()); r < 0) return r;
  }
}

}  // namespace

int ReadNextRecord(std::string& record, char terminator, bool& lineFeed) {
  // Most records: nothing to read again, and no positional sequences to step.
  // The end of the data is 1; a record the reader refused (or a failed read) ends the job.
  if (!LoopState().pushedBack && Job().active.datamode != kDataModeSequences) {
    const int r = ReadRecord(record, terminator, lineFeed);
    return r >= 0 ? 0 : r == -1 ? 1 : r;
  }
  return ReadNextRecordSlow(record, terminator, lineFeed);
}

namespace {

// A record that begins with the prefix character (a form start may change that character,
// which is why the loop asks again).
[[gnu::noinline]] int CommandRecord(std::string& record, int& firstRecord) {
  JobState& j = Job();
  MergeLoopState& s = LoopState();
  FormStepTable& steps = FormSteps();
  for (;;) {
    if (record.empty() || record[0] != j.active.prefixchar) return -1;
    std::size_t argAt = 0;
    const int code = FindCommandWord(record, argAt);
    if (code == 0) {
      MsgReportStr(-424, record.c_str());
      j.skipdatalines = 1;
      return 0;
    }
    // The arguments are read where they are in the record, which the dispatch copies them
    // out of first. A step before it that may run commands, write or start a form (which may
    // give the record buffer new room) gets them copied out before it runs.
    const std::string_view rest = std::string_view(record).substr(argAt);
    const char* args = record.c_str() + argAt;
    std::string copied;
    const auto copyArgs = [&] {
      if (args == copied.c_str()) return;
      copied.assign(args);
      args = copied.c_str();
    };
    if (j.OutputLanguage == kLangZPLStored && (code == kCmdEject || code == kCmdPage)) {
      copyArgs();
      ZPLEndStoredField();
    }
    if (code == kCmdFax && !steps.FormIsOpen() && !s.faxBlockClosed) {
      copyArgs();
      return CountFaxCommand(args);
    }
    if (code != kCmdFax && s.faxBlockOpen) {
      s.faxBlockOpen = false;
      s.faxBlockClosed = true;
    }
    if (j.active.multi == 1 && (code == kCmdEject || code == kCmdPage)) {
      // The sequences restart on the next copy; a failure ends the job as any command's does.
      if (int r = steps.FieldSeqCommand(kCmdEject, nullptr); r < 0) return r;
      return 3;
    }
    if (j.active.multi == 1 && !firstRecord && code == kCmdForm && steps.FormIsOpen()) {
      if (int r = PushBackRecord(record, true); r < 0) return r;
      return 4;
    }
    if (!steps.FormIsOpen() && StartsForm(code, rest)) {
      // The record again, now with the form open, exactly as it was read: the form
      // start must not reach the text of the record that caused it.
      const std::string again = record;
      if (int r = StartFormForData(); r != 0) return r;
      record = again;
      continue;
    }
    if (code == kCmdFax) MsgReport(-253);
    if (code == kCmdGraph && steps.FormIsOpen()) {
      copyArgs();
      const int r = FlushPendingField();
      if (r < 0) return r;
      j.fieldlines = std::max(1, r);
      const int printed = steps.PrintGraph(args);
      if (printed < 0) return printed;
      if (printed == 0) j.fieldlines = 9999;
    }
    if (code != kCmdTab && steps.FormIsOpen() && EventsMayFire()) {
      copyArgs();
      const CurrentFieldInfo f = steps.CurrentField();
      if (f.exists && FireEvent(9, f.name.c_str(), nullptr))
        if (int r = RunDeferredCommands(); r < 0) return r;
    }
    if (FirstPageOfMultiPart() && RecordedForReplay(code)) {
      copyArgs();
      int r = 0;
      if (code == kCmdFd || code == kCmdGd) {
        const std::size_t tab = record.find('\t');
        r = steps.RecordDataLine(record.substr(0, tab == std::string::npos ? record.size() : tab + 1).c_str(), "");
      } else {
        r = steps.RecordDataLine(record.c_str(), "\n");
      }
      if (r != 0) return r;
    }
    if (int r = DispatchCommand(code, args); r != 0) return r;
    firstRecord = 0;
    if (code == kCmdJob || code == kCmdReformat || (code == kCmdForm && j.active.multi == 1)) SaveJobOptions();
    if (code == kCmdFd || code == kCmdGd) {
      const std::size_t tab = record.find('\t');
      record = tab == std::string::npos ? std::string() : record.substr(tab + 1);
      return -1;
    }
    if ((code == kCmdField || code == kCmdGlobal) && j.job.datamode == kDataModeSequences) {
      j.job.datamode = 0;
      j.active.datamode = 0;
    }
    return 0;
  }
}

}  // namespace

int ProcessCommandLine(std::string& record, int& firstRecord) {
  // A data record, every other record of a job, goes back without the command steps' setup;
  // so does a quoted value of comma mode, whatever it begins with.
  if (record.empty() || record[0] != Job().active.prefixchar || LastRecordIsValue()) return -1;
  return CommandRecord(record, firstRecord);
}

int ReadFieldNominatedJob() {
  JobState& j = Job();
  int firstRecord = 1;
  bool lineFeed = false;
  for (;;) {
    int r = ReadNextRecord(j.recordbuf, j.active.newlinechar, lineFeed);
    if (r != 0) return EndOfRecords(r);
    std::string& record = j.recordbuf;
    if (j.UTF8TextConvert) ConvertRecordToUtf8(record);
    if (j.inputsymset != -1) {
      SetInputSymbolSet(j.inputsymset);
      j.inputsymset = -1;
    }
    if (j.active.eventtrace < 40) MsgReportStr(-423, record.c_str());
    if (HasDeferredCommands())
      if (int e = FlushPendingField(); e < 0) return e;
    r = ProcessCommandLine(record, firstRecord);
    if (r > 0) {
      const int e = EndPendingField();
      return e < 0 ? e : r;
    }
    if (r == 0) {
      EndStoredField();
      continue;
    }
    if (r < -1) {
      EndStoredField();
      return r;
    }
    LentRecord lent(record);
    if (int e = DataRecord(lent.Text()); e != 0) return e;
    firstRecord = 0;
  }
}

int ReadLineModeJob() {
  JobState& j = Job();
  FormStepTable& steps = FormSteps();
  if (int r = steps.EnsureFormStarted(nullptr, 1); r != 0) return r;
  int advance = 0, y = 0;
  if (j.OutputLanguage == kLangPCLXL) {
    const int spacing = j.active.overlayspacing > 0 ? j.active.overlayspacing : 6000;
    advance = static_cast<int>(static_cast<long>(GetPCLXLUnits()) * 1000 / spacing);
  }
  SaveJobOptions();
  int lines = 0;
  bool lineFeed = false;
  std::string record;
  for (;;) {
    if (int r = ReadNextRecord(record, '\n', lineFeed); r != 0) return r;
    const bool formFeed = record.size() == 1 && record[0] == '\x0C';
    const int lpp = j.active.overlaylpp;
    if (formFeed || (lpp > 0 && lines >= lpp)) {
      if (j.active.multi == 1) {
        if (!formFeed && j.curpage == 0)
          if (int r = PushBackRecord(record, lineFeed); r < 0) return r;
        return 3;
      }
      lines = lpp;
      if (!formFeed) {
        if (int r = steps.NextFormPage(); r < 0) return r;
        lines = 0;
        y = 0;
      }
    }
    if (!formFeed) {
      if (int r = OutputTextString(record.data(), record.size(), j.currentFont, 0, 1); r < 0) return r;
      int r = 0;
      switch (j.OutputLanguage) {
        case kLangPostScript: r = WriteOutputString("newline\r\n"); break;
        case kLangPDF: r = WriteOutputString("T*\r\n"); break;
        case kLangPCLXL: y += advance; r = MoveCursor(0, y, j.currentFont) < 0 ? -99 : 0; break;
        case kLangESCPage: r = WriteOutput("\r\n", 2); break;
        default: r = OutputTextString("\r\n", 2, j.currentFont, 0, 0); break;
      }
      if (r < 0) return r;
      ++lines;
    }
    if (FirstPageOfMultiPart())
      if (int r = steps.RecordDataLine(record.c_str(), "\n"); r != 0) return r;
  }
}
