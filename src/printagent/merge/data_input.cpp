#include "printagent/merge/data_input.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "port/paths.h"
#include "printagent/merge/data_lines.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/url_refs.h"
#include "printagent/merge/xml_input.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"

namespace {

constexpr const char* kStdinName = "-STDIN-";
constexpr int kCtrlZ = kDataCtrlZ;
constexpr std::size_t kDefaultBuffer = 1026;

struct InputFile {
  bool inMemory = false;
  DataStreamPtr stream;  // a file, its XML translation or standard input; none for texts
  bool opened = false;
  bool ended = false;  // Ctrl-Z met, or the stream is exhausted
  // The last piece read from a plain stream ended without a line end, and -219 was not
  // reported for it: a piece that exactly fills the buffer leaves the stream short of its
  // end, which only the next read meets.
  bool unendedPiece = false;
  std::string buffer;
  std::size_t fill = 0;
  std::size_t position = 0;
  std::size_t bufferSize = 0;
  std::string name;
  std::string identity;     // the resolved path of a file, else the name
  int savedSymbolSet = -1;  // input set to restore when closed; -1 none
};

std::vector<InputFile> g_inputs;

// What an input is compared by for the recursion check: an existing file by its
// canonical path (symbolic links, "." and ".." and relative spellings resolved).
std::string IdentityOf(const std::string& name) {
  if (name == kStdinName) return name;
  std::error_code ec;
  const std::filesystem::path mapped = port::MapPath(name);
  if (!std::filesystem::exists(mapped, ec)) return name;
  std::filesystem::path canon = std::filesystem::weakly_canonical(mapped, ec);
  return ec ? name : canon.string();
}

int PushEntry(InputFile in, int symbolSet) {
  for (const InputFile& open : g_inputs)
    if (open.identity == in.identity || open.name == in.name) {
      MsgReportStr2(-14, in.name.c_str(), g_inputs.back().name.c_str());
      return -14;
    }
  if (static_cast<int>(g_inputs.size()) >= kMaxInputs) {
    MsgReportStrInt(-13, in.name.c_str(), kMaxInputs - 1);
    return -13;
  }
  if (symbolSet != -1) {
    in.savedSymbolSet = Job().active.inputsymbolset;
    g_inputs.push_back(std::move(in));
    SetInputSymbolSet(symbolSet);
  } else {
    g_inputs.push_back(std::move(in));
  }
  return 0;
}

// Reads the next line of a stream input (up to the buffer size) into its buffer, through
// the data line reader (line replacement and inline graphics, data_lines.h).
void Refill(InputFile& in) {
  in.position = 0;
  in.fill = 0;
  DataStream* f = in.stream.get();
  if (f == nullptr) return;
  // Read into the buffer itself, which keeps its room from line to line.
  if (!DataReadRecord(in.buffer, in.bufferSize + 1, f)) {
    if (in.unendedPiece) MsgReportStr(-219, in.name.c_str());  // the last line has no line end
    in.unendedPiece = false;
    return;
  }
  if (in.buffer.empty()) return;
  in.fill = in.buffer.size();
  // A translation ends its lines itself; its end is never met here (XmlDataEof).
  in.unendedPiece = in.buffer.back() != '\n' && f->translation == nullptr &&
                    static_cast<unsigned char>(in.buffer[0]) != kCtrlZ;
  if (in.unendedPiece && XmlDataEof(f)) {
    MsgReportStr(-219, in.name.c_str());
    in.unendedPiece = false;
  }
}

}  // namespace

int PushInput(const char* name, int symbolSet) {
  InputFile in;
  in.name = name != nullptr ? name : "";
  in.identity = IdentityOf(in.name);
  return PushEntry(std::move(in), symbolSet);
}

int PushTextInput(const char* name, const std::string& text, int symbolSet) {
  InputFile in;
  in.name = name != nullptr ? name : "";
  in.identity = in.name;
  in.inMemory = true;
  in.opened = true;
  in.buffer = text;
  in.fill = in.bufferSize = text.size();
  return PushEntry(std::move(in), symbolSet);
}

void PopInput() {
  if (g_inputs.empty()) return;
  const int saved = g_inputs.back().savedSymbolSet;
  g_inputs.pop_back();  // closes the stream (and a translation); standard input stays open
  if (saved != -1) Job().inputsymset = saved;
}

int CloseAllInputs() {
  while (!g_inputs.empty()) PopInput();
  Job().recordbuf = std::string{};
  return 1;
}

int DataGetCharTop() {
  if (g_inputs.empty()) return -1;
  InputFile& in = g_inputs.back();
  if (in.ended || !in.opened) return -1;
  if (in.position >= in.fill) {
    if (in.inMemory) {
      in.ended = true;
      return -1;
    }
    Refill(in);
    if (in.fill == 0) {
      in.ended = true;
      return -1;
    }
  }
  const int c = static_cast<unsigned char>(in.buffer[in.position++]);
  if (c == kCtrlZ) {
    in.ended = true;  // nothing after Ctrl-Z is delivered
    return -1;
  }
  return c;
}

int DataGetChar() {
  while (!g_inputs.empty()) {
    int c = DataGetCharTop();
    if (c != -1) return c;
    PopInput();
  }
  return -1;
}

std::string TopInputName() { return g_inputs.empty() ? std::string() : g_inputs.back().name; }

std::string_view DataBufferedBytes() {
  if (g_inputs.empty()) return {};
  InputFile& in = g_inputs.back();
  if (in.ended || !in.opened) return {};
  if (in.position >= in.fill) {
    // A text in memory is over; DataGetCharTop marks it ended when asked for its next byte.
    if (in.inMemory) return {};
    Refill(in);
    if (in.fill == 0) {
      in.ended = true;
      return {};
    }
  }
  return std::string_view(in.buffer.data() + in.position, in.fill - in.position);
}

std::string_view DataLineAhead() {
  if (g_inputs.empty()) return {};
  const InputFile& in = g_inputs.back();
  if (in.ended || !in.opened || in.inMemory || in.position < in.fill) return {};
  DataStream* s = in.stream.get();
  // What Refill would read from, through the data line reader: a plain stream's own read-
  // ahead, or a translation's next line, which the plug-in gives into the stream's buffer.
  if (s == nullptr || !s->atLineStart || Job().active.RecordFormat >= 1) return {};
  if (s->translation != nullptr) return XmlTranslationAhead(in.bufferSize + 1, s);
  return DataReadAhead(in.bufferSize + 1, s->file);
}

void DataTakeLine(std::size_t size) {
  InputFile& in = g_inputs.back();
  if (in.stream->translation != nullptr) XmlTranslationTake(size, in.stream.get());
  else DataSkipAhead(size, in.stream->file);
  // As Refill leaves the input once all the line's bytes are taken; the line ended.
  in.position = in.fill = 0;
  in.unendedPiece = false;
}

void DataTakeBuffered(std::size_t n) {
  if (!g_inputs.empty()) g_inputs.back().position += n;
}

void DataUngetChar() {
  if (g_inputs.empty()) return;
  InputFile& in = g_inputs.back();
  if (in.fill == 0 || in.position == 0) return;
  --in.position;
  in.ended = false;
}

int OpenDataInput(const OptText& name, int skipLines, int skipChars) {
  if (IsUnsetText(name)) return -99;
  JobState& j = Job();
  std::string resolved = *name;
  if (resolved != kStdinName) {
    const bool url = IsUrlName(name->c_str());
    if (url || !IsUnsetText(j.active.zDataFilePath)) {
      // A URL is never opened as a local name, with or without a data file directory.
      const char* base = IsUnsetText(j.active.zDataFilePath) ? nullptr : j.active.zDataFilePath->c_str();
      OptText r = ResolveFileOrURL(name->c_str(), base);
      if (!r) return -10;
      resolved = *r;
    } else if (PathFindLastSeparator(resolved) == std::string::npos && !IsUnsetText(j.maindatafile) &&
               *name != *j.maindatafile) {
      std::string dir = PathGetDirectory(*j.maindatafile);
      if (!dir.empty()) PathPrependDir(resolved, dir);
    }
  }
  if (j.maindatafile && *name == *j.maindatafile) j.maindatapath = resolved;
  if (int r = PushInput(resolved.c_str(), -1); r != 0) return r;

  InputFile& in = g_inputs.back();
  if (resolved == kStdinName) {
    in.stream = XmlDataStdin();  // never looked at for XML: its bytes cannot be read twice
  } else {
    in.stream = XmlDataOpen(resolved, "rb");
    if (!in.stream) {
      PopInput();
      MsgReportStr(-10, resolved.c_str());
      return -10;
    }
  }
  in.opened = true;
  // A file whose byte-order mark says UTF-8 is read so until the data says otherwise; the
  // set before it is back once it is closed, as for a file pushed with a symbol set.
  if (in.stream->impliedSymbolSet != -1) {
    in.savedSymbolSet = j.active.inputsymbolset;
    SymbolSetCommand(1, std::to_string(in.stream->impliedSymbolSet).c_str());
  }
  const int buflen = j.active.buflen;
  in.bufferSize = buflen < 1 ? kDefaultBuffer : static_cast<std::size_t>(buflen);
  in.buffer.assign(in.bufferSize, '\0');

  for (int lines = 0; lines < skipLines;) {
    int c = DataGetCharTop();
    if (c == -1) {
      PopInput();
      MsgReportStr(-192, resolved.c_str());
      return -192;
    }
    if (c == '\n') ++lines;
  }
  for (int chars = 0; chars < skipChars; ++chars) {
    if (DataGetCharTop() == -1) {
      PopInput();
      MsgReportStr(-192, resolved.c_str());
      return -192;
    }
  }
  return 0;
}

int OpenInputCount() { return static_cast<int>(g_inputs.size()); }

bool TopInputIsTranslation() {
  return !g_inputs.empty() && g_inputs.back().stream && g_inputs.back().stream->translation != nullptr;
}
