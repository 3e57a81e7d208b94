#include "printagent/drivers/fax_commands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "port/file.h"
#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/cmdline.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"

namespace drivers {

namespace {

// A data value cannot make the loop run for ever: more commands than this fail the job,
// and so does a loop whose segments times the commands exceed the second bound.
constexpr long kMaxFaxCommands = 10000;
constexpr long kMaxFaxExpansions = 20000;
constexpr std::size_t kCountTextMax = 16;
constexpr int kProbeNumber = 32767;

struct FaxState {
  std::string trailer;        // the trailer template, kept from the document start
  bool attachment = false;    // device flag 0x10: the document goes beside the commands
  std::string commandFile;    // the output the header went to
  std::string attachmentFile;
  bool switching = false;     // the output is being changed over to the attachment
};

FaxState& FaxStateOf() {
  static FaxState s;
  return s;
}

char FaxVarPrefix() {
  const char c = Job().active.VarPrefixChar;
  return c != 0 ? c : '@';
}

std::string FaxSubstituted(std::string text, bool keepUnknown) {
  TextHolder h = std::move(text);
  if (keepUnknown) SubstituteVarsQuietKeep(h);
  else SubstituteVarsQuiet(h);
  return h.value_or("");
}

std::string CommandCount() {
  std::string n = FaxSubstituted(std::string(1, FaxVarPrefix()) + "FAX:NumCommands", false);
  if (n.size() > kCountTextMax) n.resize(kCountTextMax);
  return n;
}

int WriteFaxText(std::string_view text) { return text.empty() ? 0 : WriteOutputText(text); }

// Whether a segment format holds a conversion: without one both fillings are the same
// text, so the segment never applies.
bool HasConversion(std::string_view f) {
  for (std::size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == '%') {
      if (f[i + 1] != '%') return true;
      ++i;
    }
  return false;
}

// Where the parts of a template lie; npos for a part it lacks.
struct TemplateParts {
  char open = 0, close = 0;
  std::size_t literalFrom = std::string::npos, literalTo = std::string::npos;
  std::size_t loopFrom = std::string::npos, loopTo = std::string::npos;  // inside FOR ... ENDFOR
  std::size_t after = 2;  // where the closing segment is looked for
};

// The first "FOR" at or behind from that is not the end of an "ENDFOR".
std::size_t FindFor(const std::string& t, std::size_t from) {
  for (std::size_t at = t.find("FOR", from); at != std::string::npos; at = t.find("FOR", at + 1))
    if (at < 3 || t.compare(at - 3, 3, "END") != 0) return at;
  return std::string::npos;
}

// -99 after -239 or -238.
int SplitTemplate(const std::string& t, TemplateParts& p) {
  p.open = t[0];
  p.close = t[1];
  if (t.size() > 2 && t[2] == p.open) {
    p.literalFrom = 3;
    p.literalTo = t.find(p.close, 3);
    if (p.literalTo == std::string::npos) {
      MsgReport(-239);
      return -99;
    }
    p.after = p.literalTo + 1;
  }
  // Both words are looked for from the third character on.
  const std::size_t forAt = FindFor(t, 2);
  const std::size_t endAt = t.find("ENDFOR", 2);
  if ((forAt == std::string::npos) != (endAt == std::string::npos)) {
    if (forAt == std::string::npos) MsgReportStr2(-238, "ENDFOR", "FOR");
    else MsgReportStr2(-238, "FOR", "ENDFOR");
    return -99;
  }
  if (forAt != std::string::npos && forAt < endAt) {
    p.loopFrom = forAt + 3;
    p.loopTo = endAt;
    p.after = endAt + 6;
  }
  return 0;
}

// The closing segment: from behind the next opener up to the next closer (header) or
// the template's last closer (trailer).
std::optional<std::string> ClosingSegment(const std::string& t, const TemplateParts& p, bool lastCloser) {
  const std::size_t o = t.find(p.open, p.after);
  if (o == std::string::npos) return std::string();
  const std::size_t c = lastCloser ? t.rfind(p.close) : t.find(p.close, o + 1);
  if (c == std::string::npos || c <= o) {
    MsgReport(-239);
    return std::nullopt;
  }
  return t.substr(o + 1, c - o - 1);
}

int ExpandTemplate(const std::string& t, bool trailer) {
  if (t.size() < 2) return 0;
  TemplateParts p;
  if (int r = SplitTemplate(t, p); r != 0) return r;
  if (p.literalFrom != std::string::npos)
    if (int r = WriteFaxText(std::string_view(t).substr(p.literalFrom, p.literalTo - p.literalFrom)); r < 0) return r;
  if (p.loopFrom != std::string::npos)
    if (int r = ExpandFaxLoop(t, p.loopFrom, p.loopTo); r != 0) return r;
  const std::optional<std::string> closing = ClosingSegment(t, p, trailer);
  if (!closing) return -99;
  return WriteFaxText(trailer ? *closing : FaxSubstituted(*closing, true));
}

}  // namespace

int AddFaxCommand(const char* line) {
  const std::string text = FaxSubstituted(line != nullptr ? line : "", true);
  std::vector<std::string> words;
  CmdLineSplit(text, words);
  if (words.size() % 2 != 0) {
    MsgReport(-237);
    return -237;
  }
  const std::string number = FaxSubstituted(std::string(1, FaxVarPrefix()) + "FAX:NumCommands", false);
  for (std::size_t i = 0; i + 1 < words.size(); i += 2)
    if (int r = SetVar(kScopeFax, words[i] + "_" + number, words[i + 1].c_str()); r != 0) return r;
  return 0;
}

int ExpandFaxLoop(const std::string& t, std::size_t from, std::size_t to) {
  const std::string countText = CommandCount();
  const long count = std::strtol(countText.c_str(), nullptr, 10);
  if (count < 1) return 0;
  if (count > kMaxFaxCommands) {
    MsgReportStr(-435, countText.c_str());
    return -435;
  }
  const char open = t[0], close = t[1];
  to = std::min(to, t.size());
  const long segments = static_cast<long>(std::count(t.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                                                     t.begin() + static_cast<std::ptrdiff_t>(to), open));
  if (count * std::max(segments, 1L) > kMaxFaxExpansions) {
    MsgReportStr(-436, std::to_string(count * std::max(segments, 1L)).c_str());
    return -436;
  }
  // A prefix is written once, before the first segment behind it that applies.
  std::vector<std::size_t> writtenPrefixes;
  for (long i = 1; i <= count; ++i) {
    std::string prefix;
    std::size_t prefixAt = std::string::npos;
    bool prefixWritten = false;
    for (std::size_t pos = from;;) {
      const std::size_t o = t.find(open, pos);
      if (o == std::string::npos || o >= to) break;
      const std::size_t c = t.find(close, o + 1);
      if (c == std::string::npos || c >= to) {
        MsgReport(-239);
        return -99;
      }
      std::size_t start = o + 1;
      if (const std::size_t o2 = t.find(open, o + 1); o2 < c) {
        prefix = t.substr(o + 1, o2 - o - 1);
        prefixAt = o;
        prefixWritten = std::find(writtenPrefixes.begin(), writtenPrefixes.end(), o) != writtenPrefixes.end();
        start = o2 + 1;
      }
      const std::string format = t.substr(start, c - start);
      if (HasConversion(format)) {
        const std::optional<std::string> mine = FillFormTemplate(format, {TemplateArg::Int(static_cast<int>(i))},
                                                                 "fax segment");
        const std::optional<std::string> probe = FillFormTemplate(format, {TemplateArg::Int(kProbeNumber)},
                                                                  "fax segment");
        if (!mine || !probe) return -99;
        if (FaxSubstituted(*mine, false) != FaxSubstituted(*probe, false)) {
          if (prefixAt != std::string::npos && !prefixWritten) {
            if (int r = WriteFaxText(prefix); r < 0) return r;
            prefixWritten = true;
            writtenPrefixes.push_back(prefixAt);
          }
          if (int r = WriteFaxText(FaxSubstituted(*mine, true)); r < 0) return r;
        }
      }
      pos = c + 1;
      // After a written prefix, text up to a closer before the next opener ends it.
      if (prefixWritten) {
        const std::size_t nextOpen = t.find(open, pos);
        const std::size_t nextClose = t.find(close, pos);
        if (nextClose < std::min(nextOpen, to)) {
          if (int r = WriteFaxText(std::string_view(t).substr(pos, nextClose - pos)); r < 0) return r;
          pos = nextClose + 1;
          prefixAt = std::string::npos;
          prefixWritten = false;
        }
      }
    }
  }
  return 0;
}

int WriteFaxHeader() {
  JobState& j = Job();
  FaxState& f = FaxStateOf();
  const FormBlob& header = j.loadedForm.printerOptions[0];
  if (!header.present || header.bytes.size() < 2) return 0;
  f.trailer = j.loadedForm.printerOptions[1].present ? j.loadedForm.printerOptions[1].bytes : std::string();
  if (j.deviceFlags & kFlagFaxMode) {
    f.attachment = true;
    // The command file where the port writes it: a plain name is the output directory's.
    f.commandFile = OpenOutputFile();
    if (f.commandFile.empty()) f.commandFile = j.active.outloc.value_or("");
    const std::string dir = PathGetDirectory(f.commandFile);
    const std::string prefix = j.active.TempPrefix.size() >= 2 ? j.active.TempPrefix : "qv";
    const std::optional<std::string> unique = FileMakeUniqueName(dir, prefix.c_str(), "ps");
    if (!unique) {
      MsgReportStr(-2, f.commandFile.c_str());
      return -99;
    }
    f.attachmentFile = *unique;
    SetVar(kScopeFax, "DIRECTORY_NAME", dir.c_str());
    std::string file = *unique;
    PathStripDir(file);
    SetVar(kScopeFax, "ATTACHMENT_NAME", file.c_str());
  }
  if (int r = ExpandTemplate(header.bytes, false); r != 0) return r < 0 && r != -99 ? r : -99;
  if (!f.attachment) return 0;
  // The document goes to the attachment. Its name is the one made here, not the FAX
  // variables read back: data may not choose where the output goes.
  f.switching = true;
  const int closed = ::CloseOutputDestination();
  f.switching = false;
  if (closed != 0) {
    MsgReport(-8);
    return -8;
  }
  j.active.outloc = f.attachmentFile;
  if (::OpenOutputDestination(j.outputstream) != 1) return -99;
  return 0;
}

int WriteFaxTrailer() {
  FaxState& f = FaxStateOf();
  const std::string t = std::move(f.trailer);
  f.trailer.clear();
  return ExpandTemplate(t, true);
}

bool FaxTrailerDue() {
  if (FaxStateOf().switching) return false;
  return std::strtol(CommandCount().c_str(), nullptr, 10) > 0;
}

int FinishFaxOutput(bool complete) {
  FaxState& f = FaxStateOf();
  if (!f.attachment || f.switching) return 0;
  const std::string commands = f.commandFile, attachment = f.attachmentFile;
  f.attachment = false;
  if (!complete) {
    port::RemoveFile(commands);
    port::RemoveFile(attachment);
    return 0;
  }
  JobState& j = Job();
  const std::string prefix = j.active.TempPrefix.size() >= 2 ? j.active.TempPrefix : "qv";
  const std::optional<std::string> target = FileMakeUniqueName(PathGetDirectory(commands), prefix.c_str(), "fax");
  if (!target || !port::MoveFile(commands, *target)) {
    if (target) port::RemoveFile(*target);
    port::RemoveFile(attachment);
    MsgReportStr(-8, commands.c_str());
    return -8;
  }
  j.OutputFileName = *target;
  return 0;
}

void ResetFaxState() { FaxStateOf() = FaxState{}; }

}  // namespace drivers
