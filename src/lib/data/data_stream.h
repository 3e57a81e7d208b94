// qvDataStreamFile: the line reader and writer of field-nominated data, through which
// every node parses and writes. A line whose first character is the command prefix ("^"
// unless the stream says otherwise) is a command line:
//
//   ^word first line of the value       <- the word, then the value's first line
//   further lines of the value           <- up to the next command line
//
// Lines are read one at a time into one buffer; each keeps its line feed but the last line
// of the stream. The stream also carries what the node parsers share: the command table,
// the owning data file and application, the section counter and the "inline" flag.
//
// qvDataString writes to a string instead of a file, every text markup-escaped.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/platform/file.h"

class qvCharConverter;
class qvDataApplication;
class qvDataFile;
class qvDataNode;
class qvDataRegistry;
class qvStreamFile;

class qvDataStreamFile {
 public:
  qvDataStreamFile(const char16_t& prefix, qvDataFile* owner, qvStreamFile* file);
  // A copy refers to the same file and the same command table; only the original
  // deletes the table.
  qvDataStreamFile(const qvDataStreamFile& o);
  qvDataStreamFile& operator=(const qvDataStreamFile& o);
  virtual ~qvDataStreamFile();

  virtual void File(qvStreamFile* f) { file_ = f, ended_ = 0, lineKept_ = 0; }
  virtual qvStreamFile* File() { return file_; }
  virtual const qvStreamFile* File() const { return file_; }

  void Prefix(const char16_t& p) { prefix_ = p; }
  const char16_t& Prefix() const { return prefix_; }
  void NewLineChar(char16_t c) { newLine_ = c; }
  char16_t NewLineChar() const { return newLine_; }
  qvDataRegistry* Registry() { return registry_; }
  void DataFile(qvDataFile* f) { dataFile_ = f; }
  qvDataFile* DataFile() const { return dataFile_; }
  void DataApplication(qvDataApplication* a) { application_ = a; }
  qvDataApplication* DataApplication() const { return application_; }
  void InlineOn(int on) { inline_ = on; }
  int InlineOn() const { return inline_; }
  void MemoryStream(int on) { memory_ = on; }
  int MemoryStream() const { return memory_; }
  int32_t IncrNewSectionNumber() { return ++section_; }
  void NewSectionNumber(int32_t n) { section_ = n; }
  // Gives the file its own copy of conv, unless this is a memory stream.
  void CharConverter(const qvCharConverter* conv);
  const qvCharConverter* CharConverter() const;

  // Reading; the end of the stream gives empty results.
  void ReadPrefix();
  qvString ReadNextCmd();
  void ReadToNextCommand(qvString& out, uint32_t grow);
  void Read(qvString& out);
  virtual qvString ReadString();
  void UnReadCmd();
  virtual void SetLastParsedPos();
  virtual void PositionAtLastParsed();
  virtual void Position(const qvFilePosition& p);
  virtual qvFilePosition Position();
  virtual qvString FileName();
  virtual int AtEof();

  // Writing.
  virtual void WriteString(const qvString& s);
  virtual void WriteNL(const qvString& s);
  void WriteCommandName(const qvString& word);
  // The command, one blank and arg, as WriteCommandName(word) then WriteNL(" " + arg)
  // write them; on a file in one write.
  virtual void WriteCommandLine(const qvString& word, const qvString& arg);
  virtual void Flush();
  virtual void Close();

  // The "prefix" command: its first character becomes the prefix at once.
  static qvDataNode* CmdPrefix(qvDataStreamFile& stream, const qvString& word);

  // How deep the parsers have nested records and sections; see qvDataParseDepth.
  int32_t& ParseDepth() { return depth_; }

 private:
  // Refuses text the file's code page cannot hold (20500, the characters named), which
  // the conversion would write as blanks unsaid.
  void RefuseUnwritable(const qvString& s) const;
  // The prefix and the command word, kept from the last command written.
  const qvString& CommandName(const qvString& word);
  int ReadLine();
  int AtWhite() const;

  qvStreamFile* file_;
  // A command line of the prefix alone ends the parse: every later command
  // word is empty and the stream is at its end, until it is positioned again.
  int ended_ = 0;
  int memory_ = 0;
  char16_t prefix_;
  char16_t newLine_ = u'~';
  qvString line_;
  uint32_t cursor_ = 0;
  // The command word of line_ and where it ends (0: not cut out yet).
  qvString word_;
  uint32_t wordEnd_ = 0;
  // The command word written last, its prefix and the two together.
  qvString commandWord_, commandName_;
  qvString commandLine_;  // WriteCommandLine's line, its block kept from one to the next
  char16_t commandPrefix_ = 0;
  qvFilePosition lastParsed_;
  qvDataRegistry* registry_;
  int ownsRegistry_ = 1;
  int32_t section_ = 0;
  qvDataApplication* application_ = nullptr;
  qvDataFile* dataFile_;
  qvFilePosition lineStart_;
  // A command line given back (UnReadCmd) is nearly always read again at once: it is kept,
  // and taken again while the file stands where the line starts and reads with the same
  // converter (the last line of the file, whose end sets the file's end, is read again).
  int lineKept_ = 0;
  int lineKeepable_ = 0;
  const qvStreamFile* lineFile_ = nullptr;
  uint32_t lineGeneration_ = 0;
  qvFilePosition lineEnd_;
  int inline_ = 0;
  int32_t depth_ = 0;
};

// Held by every parser that nests (records, sections): data nesting deeper than a data
// file can mean is refused with a message before the stack runs out.
class qvDataParseDepth {
 public:
  static constexpr int32_t kMaxDepth = 100;
  explicit qvDataParseDepth(qvDataStreamFile& stream);
  ~qvDataParseDepth() { --depth_; }
  qvDataParseDepth(const qvDataParseDepth&) = delete;
  qvDataParseDepth& operator=(const qvDataParseDepth&) = delete;

 private:
  int32_t& depth_;
};

class qvDataString : public qvDataStreamFile {
 public:
  qvDataString(const char16_t& prefix, qvString* buffer);

  void Buffer(qvString* b) { buffer_ = b, written_ = 0; }
  qvString* Buffer() const { return buffer_; }
  uint32_t Written() const { return written_; }

  void WriteString(const qvString& s) override;
  void WriteNL(const qvString& s) override;
  void WriteCommandLine(const qvString& word, const qvString& arg) override;
  qvStreamFile* File() override { return nullptr; }
  const qvStreamFile* File() const override { return nullptr; }
  void File(qvStreamFile*) override {}
  int AtEof() override { return 0; }
  qvFilePosition Position() override { return qvFilePosition(); }
  void Position(const qvFilePosition&) override {}
  qvString FileName() override;
  void Close() override {}
  void Flush() override {}
  void PositionAtLastParsed() override {}
  void SetLastParsedPos() override {}

 private:
  void Append(const qvString& s);

  qvString* buffer_;
  uint32_t written_ = 0;
};

// Whether c is in the core string's white-space set.
int qvDataIsWhite(char16_t c);
