// Reading and writing field-nominated data line by line. See data_stream.h for the form.
#include "lib/data/data_stream.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_ids.h"
#include "lib/data/data_registry.h"
#include "lib/data/html.h"
#include "lib/platform/stream_file.h"

// Turns a text file into command words and their values, and writes them back. Reading keeps one
// line in line_ with cursor_ inside it: ReadNextCmd finds the next line that starts with the
// prefix and cuts out its word, then ReadToNextCommand, Read or ReadString take what follows from
// the cursor on. A parser that meets a command it does not handle gives the line back with
// UnReadCmd, so that the next parser sees it again. Text written to a file is first tested against
// the file's code page; qvDataString instead escapes it and appends it to a buffer.
int qvDataIsWhite(char16_t c) {
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c < 0x80) return 0;
  // U+0085 is not white here, though U+200B and U+FEFF, which have no width, are.
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0xFEFF;
}

qvDataParseDepth::qvDataParseDepth(qvDataStreamFile& stream) : depth_(stream.ParseDepth()) {
  // The test stands before the increment: a constructor that throws gets no destructor call, so
  // the count must still be unchanged here. With kMaxDepth 100 the hundredth nested holder passes
  // and the next is refused.
  if (depth_ >= kMaxDepth) QvExThrow(qvFormat(qvDataMsg::kTooDeep) << kMaxDepth);
  ++depth_;
}

// The stream owns the registry it creates here but not the file, which the destructor leaves
// alone.
qvDataStreamFile::qvDataStreamFile(const char16_t& prefix, qvDataFile* owner, qvStreamFile* file)
    : file_(file), prefix_(prefix), line_(u""), registry_(new qvDataRegistry()), dataFile_(owner) {}

// The copy borrows the registry, so it must not outlive the stream that owns it. It starts with no
// kept line, and its section number counts on separately from the original's.
qvDataStreamFile::qvDataStreamFile(const qvDataStreamFile& o)
    : file_(o.file_), memory_(o.memory_), prefix_(o.prefix_), newLine_(o.newLine_), line_(o.line_),
      cursor_(o.cursor_), lastParsed_(o.lastParsed_), registry_(o.registry_), ownsRegistry_(0),
      section_(o.section_), application_(o.application_), dataFile_(o.dataFile_), lineStart_(o.lineStart_),
      inline_(o.inline_) {}

qvDataStreamFile& qvDataStreamFile::operator=(const qvDataStreamFile& o) {
  if (this == &o) return *this;
  if (ownsRegistry_) delete registry_;
  file_ = o.file_;
  memory_ = o.memory_;
  prefix_ = o.prefix_;
  newLine_ = o.newLine_;
  line_ = o.line_;
  cursor_ = o.cursor_;
  lastParsed_ = o.lastParsed_;
  registry_ = o.registry_;
  ownsRegistry_ = 0;
  section_ = o.section_;
  application_ = o.application_;
  dataFile_ = o.dataFile_;
  lineStart_ = o.lineStart_;
  inline_ = o.inline_;
  // The file, end position and generation that vouch for a kept line are not taken over, nor is
  // the cut-out word, so the next read has to go to the file.
  lineKept_ = lineKeepable_ = 0;
  wordEnd_ = 0;
  return *this;
}

qvDataStreamFile::~qvDataStreamFile() {
  if (ownsRegistry_) delete registry_;
}

void qvDataStreamFile::CharConverter(const qvCharConverter* conv) {
  if (File() && !memory_) File()->CharConverter(conv);
}

const qvCharConverter* qvDataStreamFile::CharConverter() const { return File() ? File()->CharConverter() : nullptr; }

// Loads the next line into line_ and sets the cursor to its start; 0 means there is no file or
// nothing is left. An empty line in mid-file still counts as a line, since it holds its line feed.
int qvDataStreamFile::ReadLine() {
  qvStreamFile* f = File();
  cursor_ = 0;
  const int kept = lineKept_;
  lineKept_ = 0;
  if (kept && f && f->IsOpen() && f == lineFile_ && f->ConverterGeneration() == lineGeneration_ &&
      f->Position() == lineStart_) {
    // line_ still holds the text, so moving the file past the line is all that is left to do.
    // wordEnd_ stays as it is, which lets ReadNextCmd reuse the word.
    f->Position(lineEnd_);
    return 1;
  }
  wordEnd_ = 0;
  lineKeepable_ = 0;
  if (!f || !f->IsOpen()) {
    line_.Empty();
    return 0;
  }
  lineStart_ = f->Position();
  lineFile_ = f;
  lineGeneration_ = f->ConverterGeneration();
  f->Read(line_);
  // A 0 is a character of the data, not a line end: the line goes on after it.
  while (f->LineEndedAtZero()) {
    qvString zero;
    zero.Set(1, 0);
    line_ += zero;
    qvString rest;
    f->Read(rest);
    line_ += rest;
  }
  // The line feed marks a line that has something after it in the file; a line that reaches the
  // end of the file goes without.
  if (!f->AtEof()) line_ += u'\n';
  lineKeepable_ = !f->AtEof() && f->ConverterGeneration() == lineGeneration_;
  if (lineKeepable_) lineEnd_ = f->Position();
  return !line_.IsEmpty() || !f->AtEof();
}

int qvDataStreamFile::AtWhite() const { return qvDataIsWhite(line_.Char(cursor_)); }

void qvDataStreamFile::ReadPrefix() {
  while (ReadLine()) {
    uint32_t i = 0;
    while (i < line_.Length() && qvDataIsWhite(line_[i])) ++i;
    if (i < line_.Length()) {
      prefix_ = line_[0];
      // The line is given back because it may itself be a command, which ReadNextCmd must still
      // find.
      UnReadCmd();
      return;
    }
  }
}

// Skips lines that do not start with the prefix and leaves the cursor just behind the word, where
// the value begins. White space between prefix and word is allowed.
qvString qvDataStreamFile::ReadNextCmd() {
  if (ended_) return qvString(u"");
  do {
    if (!ReadLine()) return qvString(u"");
  } while (line_.IsEmpty() || line_[0] != prefix_);
  // A command line given back is mostly read again by the next parser in turn: its word
  // is kept with it rather than cut out again.
  if (wordEnd_ && word_.Length()) {
    cursor_ = wordEnd_;
    return word_;
  }
  cursor_ = 1;
  while (cursor_ < line_.Length() && AtWhite()) ++cursor_;
  const uint32_t start = cursor_;
  while (cursor_ < line_.Length() && !AtWhite()) ++cursor_;
  if (cursor_ == start) {
    // The prefix stood alone on its line. The flag makes later calls return an empty word without
    // reading, until the stream is positioned again or given a file.
    ended_ = 1;
    return qvString(u"");
  }
  word_ = line_.Substring(start, cursor_ - start);
  wordEnd_ = cursor_;
  return word_;
}

// Collects the value from the cursor up to the next command line, which is given back. For "^name
// Ann", "Lee", "^next" the cursor stands behind "name"; "Ann" is taken and a feed falls due, "Lee"
// adds that feed and itself, and the feed after "Lee" is dropped, which gives "Ann\nLee".
void qvDataStreamFile::ReadToNextCommand(qvString& out, uint32_t grow) {
  out = qvString(u"");
  // Straight after UnReadCmd the cursor is on the line's own prefix: the value is empty and the
  // line stays unread.
  if (cursor_ < line_.Length() && line_[cursor_] == prefix_) return;
  // The line feed ending a line is added only once another line follows it: the value
  // does not end in the feed of its last line.
  int feedDue = 0;
  const auto take = [&](uint32_t from) {
    const char16_t* text = line_;
    const uint32_t end = line_.LastChar() == u'\n' ? line_.Length() - 1 : line_.Length();
    if (feedDue) out += u'\n';
    if (std::find(text + from, text + end, u'\0') == text + end) {
      if (end > from) out += from == 0 && end == line_.Length() ? line_ : line_.Substring(from, end - from);
      feedDue = end < line_.Length();
      return;
    }
    // A line holding a 0 is appended as it stands (a part of it would end at the 0), its
    // feed taken off again.
    const qvString piece = from == 0 ? line_ : line_.Substring(from, UINT32_MAX);
    out += piece;
    feedDue = piece.LastChar() == u'\n';
    if (feedDue) out.Truncate(out.Length() - 1);
  };
  uint32_t i = cursor_;
  while (i < line_.Length() && qvDataIsWhite(line_[i])) ++i;
  // A command line with only white space after its word adds nothing, not even a feed, so the
  // value then starts with the next line.
  if (i < line_.Length()) {
    // Just one white character separates word and value; further ones belong to the value.
    if (AtWhite()) ++cursor_;
    take(cursor_);
  }
  while (ReadLine()) {
    if (!line_.IsEmpty() && line_[0] == prefix_) {
      UnReadCmd();
      break;
    }
    // Enlarges the block by grow at a time, so that a value of many lines need not be reallocated
    // for each of them.
    if (grow > 0 && out.AllocSize() < out.Length() + line_.Length()) out.ReAlloc(out.AllocSize() + grow, 1);
    take(0);
  }
}

void qvDataStreamFile::Read(qvString& out) {
  while (cursor_ < line_.Length() && AtWhite()) ++cursor_;
  out = line_.Substring(cursor_, UINT32_MAX);
  if (out.IsNull()) out = qvString(u"");
  if (out.LastChar() == u'\n') out.Truncate(out.Length() - 1);
  // The rest of the line is used up, so a following ReadString goes on with the next line.
  cursor_ = line_.Length();
}

// Takes the next word, moving on to later lines when this one is used up. It does not look for the
// prefix, so a missing argument is filled from the following command line.
qvString qvDataStreamFile::ReadString() {
  for (;;) {
    while (cursor_ < line_.Length() && AtWhite()) ++cursor_;
    if (cursor_ < line_.Length()) {
      const uint32_t start = cursor_;
      while (cursor_ < line_.Length() && !AtWhite()) ++cursor_;
      return line_.Substring(start, cursor_ - start);
    }
    if (!ReadLine()) return qvString(u"");
  }
}

void qvDataStreamFile::UnReadCmd() {
  cursor_ = 0;
  if (File() && File()->IsOpen()) {
    File()->Position(lineStart_);
    // Only a line that was read whole, short of the file's end and under one converter, may be
    // reused without reading.
    lineKept_ = lineKeepable_;
  }
}

void qvDataStreamFile::SetLastParsedPos() {
  if (File() && File()->IsOpen()) lastParsed_ = File()->Position();
}

void qvDataStreamFile::PositionAtLastParsed() {
  ended_ = 0;
  if (File() && File()->IsOpen()) File()->Position(lastParsed_);
}

void qvDataStreamFile::Position(const qvFilePosition& p) {
  ended_ = 0;
  if (File() && File()->IsOpen()) File()->Position(p);
}

qvFilePosition qvDataStreamFile::Position() {
  return File() && File()->IsOpen() ? File()->Position() : qvFilePosition();
}

qvString qvDataStreamFile::FileName() { return File() ? qvString(File()->OpenFileName()) : qvString(u""); }

int qvDataStreamFile::AtEof() { return ended_ || !File() || !File()->IsOpen() || File()->AtEof(); }

void qvDataStreamFile::RefuseUnwritable(const qvString& s) const {
  const qvStreamFile* file = File();
  const qvCharConverter* c = file ? file->CharConverter() : nullptr;
  if (!c) return;
  const int cp = c->CodePageNum();
  if (qvCharConverter::IsUTF8CodePage(cp) || qvCharConverter::IsUTF16CodePage(cp) || cp == 65000) return;
  const uint32_t n = s.Length();
  uint32_t first = 0;
  while (first < n && s[first] < 0x80) ++first;
  if (first == n) return;  // ASCII: every code page of a data file holds it
  // A character the page lacks comes back as another (a blank) from the round trip. Most
  // texts are short: their round trip stays on the stack.
  auto holds = [&](const char16_t* text, uint32_t units) {
    constexpr uint32_t kShort = 512;
    char shortBytes[kShort + 1];
    char16_t shortBack[kShort + 2];
    std::vector<char> longBytes;
    std::vector<char16_t> longBack;
    uint32_t bytes = 0;
    char* mb = shortBytes;
    // Four bytes are allowed for each unit, so up to 128 units use the stack buffer; longer text
    // is measured first and then converted into a block of that size.
    if (units * 4 <= kShort) {
      bytes = c->ConvertToMB(mb, kShort + 1, text, units);
    } else {
      bytes = c->ConvertToMB(nullptr, 0, text, units);
      longBytes.resize(size_t{bytes} + 1);
      mb = longBytes.data();
      c->ConvertToMB(mb, bytes + 1, text, units);
    }
    char16_t* back = shortBack;
    // The way back is sized at one unit per byte. A long text can still fit the stack here: 200
    // units of one byte each make 200 bytes.
    if (bytes > kShort) {
      longBack.resize(size_t{bytes} + 2);
      back = longBack.data();
    }
    const uint32_t got = c->ConvertFromMB(back, bytes + 1, mb, bytes);
    return got == units && std::equal(text, text + units, back);
  };
  const char16_t* text = s;
  if (holds(text + first, n - first)) return;
  qvString lacking(u"");
  int named = 0;
  // Tests the characters one by one to name those that fail, each once and at most eight.
  for (uint32_t i = first; i < n && named < 8; ++i) {
    const char16_t one[2] = {s[i], 0};
    // A high surrogate is tested together with the unit after it, as half a pair is no character;
    // the step at the loop's end then skips the second unit.
    const uint32_t units = (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < n) ? 2 : 1;
    const char16_t pair[3] = {s[i], units == 2 ? s[i + 1] : char16_t{0}, 0};
    if (s[i] >= 0x80 && !holds(units == 2 ? pair : one, units)) {
      const qvString character(units == 2 ? pair : one);
      uint32_t at = 0;
      if (!lacking.FindCase(character, at, 0)) {
        if (named++) lacking += qvString(u" ");
        lacking += qvString(u"\u201C") + character + qvString(u"\u201D");
      }
    }
    i += units - 1;
  }
  QvExThrow(qvFormat(qvDataMsg::kUnwritable) << lacking << qvString(c->CodePage()));
}

void qvDataStreamFile::WriteString(const qvString& s) {
  if (!File()) return;
  // The check throws before the write, so no part of a refused text reaches the file.
  RefuseUnwritable(s);
  File()->Write(s, 0);
}

void qvDataStreamFile::WriteNL(const qvString& s) {
  if (!File()) return;
  RefuseUnwritable(s);
  File()->Write(s, 1);
}

// The reference returned is to the kept string, which the next call with another word or prefix
// overwrites.
const qvString& qvDataStreamFile::CommandName(const qvString& word) {
  // A file writes the same few command words over and over: the last one is kept put
  // together with its prefix.
  if (commandPrefix_ != prefix_ || commandWord_.Length() != word.Length() || commandWord_.CompareCase(word) != 0 ||
      commandName_.IsNull()) {
    const char16_t p[2] = {prefix_, 0};
    // A prefix of 0 adds no character, leaving the bare word.
    commandName_ = qvString(p, prefix_ ? 1 : 0) + word;
    commandWord_ = word;
    commandPrefix_ = prefix_;
  }
  return commandName_;
}

void qvDataStreamFile::WriteCommandName(const qvString& word) { WriteString(CommandName(word)); }

void qvDataStreamFile::WriteCommandLine(const qvString& word, const qvString& arg) {
  // Put together in the block of the line before (a copy into it, then appends that fit).
  commandLine_ = static_cast<const char16_t*>(CommandName(word));
  commandLine_ += u' ';
  commandLine_ += arg;
  WriteNL(commandLine_);
}

void qvDataStreamFile::Flush() {
  if (File() && File()->IsOpen()) File()->Flush();
}

void qvDataStreamFile::Close() {
  if (File() && File()->IsOpen()) File()->Close();
}

qvDataNode* qvDataStreamFile::CmdPrefix(qvDataStreamFile& stream, const qvString&) {
  const qvString word = stream.ReadString();
  const char16_t c = word.Char(0);
  auto* node = new qvDataPrefix(c);
  // Takes effect from the next command line on, since ReadNextCmd compares with the prefix current
  // at that time.
  stream.Prefix(c);
  return node;
}

// The base gets no file, so its reading methods find nothing. The buffer stays the caller's and
// must outlive its use here.
qvDataString::qvDataString(const char16_t& prefix, qvString* buffer)
    : qvDataStreamFile(prefix, nullptr, nullptr), buffer_(buffer) {}

// written_ counts the units after escaping, so it can exceed the length of the text passed in.
// Without a buffer nothing is stored or counted.
void qvDataString::Append(const qvString& s) {
  if (!buffer_) return;
  for (uint32_t i = 0; i < s.Length(); ++i) *buffer_ += s[i];
  written_ += s.Length();
}

void qvDataString::WriteString(const qvString& s) { Append(qvHTMLString(s).ToHTML(1, 0)); }

void qvDataString::WriteCommandLine(const qvString& word, const qvString& arg) {
  WriteCommandName(word);
  WriteNL(qvString(u" ") + arg);
}

void qvDataString::WriteNL(const qvString& s) {
  Append(qvHTMLString(s).ToHTMLAppendNL());
  // The feed is added after the escaping, so it reaches the buffer as a plain line feed.
  Append(qvString(u"\n"));
}

qvString qvDataString::FileName() {
  static const qvThreadSafeString empty(u"");
  return empty;
}
