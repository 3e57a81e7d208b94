// qvDataFile: a field-nominated data file as programs use it. Open reads the file (plain,
// or the sub-stream "data" of a compound document, through the security provider's read
// layer), detects the command prefix, installs the code page and parses the tree; the
// tree is written back in any file type, to its own file (whole or not at all), to another
// file, a compound document, a stream, a string or a character-delimited export.
//
// Symbol sets: unless preference 20546 is off, an opened file is read as PC850 (the
// system's code page when that is 932, 936, 949 or 950), and a symbol-set command or a job
// card's " -ass" option switches the conversion from the next line on.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/collection.h"
#include "lib/core/qvobj.h"
#include "lib/data/data_node.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_stream.h"
#include "lib/platform/fileid.h"

class qvDataApplication;
class qvDataForm;
class qvDataSet;
class qvDataSymbolSet;
class qvDataXML;
class qvSecurityContext;
class qvStructuredFile;

class qvDataFile : public qvObj, public qvDataObj {
 public:
  explicit qvDataFile(qvDataApplication* app = nullptr);
  qvDataFile(const qvFileId& id, qvDataRegistry* commands);
  // Reads an open stream; the stream stays the caller's.
  qvDataFile(qvStreamFile* file, qvDataRegistry* commands);
  // A data file read from text; unescape turns "\n", "\r", "\t" and "\\" into what they
  // stand for first.
  qvDataFile(qvString& text, int unescape, qvDataRegistry* commands);
  qvDataFile(const qvDataFile&) = delete;
  qvDataFile& operator=(const qvDataFile&) = delete;
  ~qvDataFile() override;

  qvObj* NewInstance() const override { return new qvDataFile(); }
  uint16_t Type() const override { return qvDataType::kFile; }

  void Open(const qvFileId& id);
  void Open(qvStreamFile* file);
  void Close();
  qvStreamFile* NewStreamFile(const qvString& name, const qvFileMode& mode);
  int IsStructuredFile() const { return structured_ != nullptr; }
  qvString FileName() const;
  qvDataSet* DataSet() const { return set_.get(); }
  qvDataForm* LookupDataForm();
  qvDataSymbolSet* LookupDataSymbolSet();
  qvDataNode* DataNodeFromId(uint32_t id);

  void ReadCmdPrefixChar(char16_t c);
  char16_t ReadCmdPrefixChar() const { return stream_.Prefix(); }
  int CheckReadCmdPrefix(char16_t c) const { return c == stream_.Prefix(); }
  void WriteCmdPrefixChar(char16_t c) { writePrefix_ = c; }
  char16_t WriteCmdPrefixChar() const { return writePrefix_; }
  void NewLineChar(char16_t c) { stream_.NewLineChar(c); }
  char16_t NewLineChar() const { return stream_.NewLineChar(); }
  void Flatten(int on);
  int Flatten() const;
  void SaveStructured(int on) { saveStructured_ = on; }
  int SaveStructured() const { return saveStructured_; }
  // Whether CopyStreamed refuses what the type cannot hold (qvDataSet::RefuseUnheld).
  void RefuseUnheld(int on) { refuseUnheld_ = on; }
  static void UseOriginalNames(int on);
  static int UseOriginalNames();
  static void DefaultConvertSymbolSet(int on);
  static int DefaultConvertSymbolSet();
  static const qvString& StructuredStreamName();

  void RegisterDataCommand(const qvString& word, qvDataFactory factory);
  qvDataFactory LookupDataCommand(const qvString& word) const;
  void GetRegisterDataCommands(qvDataCommandMap& out) const;
  void SetRegisterDataCommands(qvDataCommandMap& in);
  void AddDataCmd(qvDataRegistry* commands);

  // Writes the tree over its own file: all or nothing, the old content kept until the new
  // is whole. 20482 without a file, 20496 for a read-only one.
  void Save(qvDataFileType type, int force);
  void Save(qvSecurityContext& context, qvDataFileType type, int force);
  // Writes the tree to another file, which the data file then stands for.
  void SaveAs(const qvFileId& id, qvSecurityContext& context, qvDataFileType type);
  void SaveAs(qvDataStreamFile& stream, qvSecurityContext& context, qvDataFileType type);
  // Writes the tree to another file; the data file stays bound to its own.
  void SaveCopy(const qvFileId& id, qvDataFileType type);
  void SaveCopy(const qvFileId& id, qvSecurityContext& context, qvDataFileType type);
  void SaveCopy(qvStreamFile* file, qvSecurityContext& context, qvDataFileType type);
  // One line per record and per section that holds fields: values joined by delimiter,
  // quoted where needed; a value longer than maxLength goes on a line of its own with a
  // warning (20484).
  void SaveAsCD(const qvFileId& id, char16_t delimiter, char16_t quote, int32_t maxLength,
                qvCollection<qvString>& warnings);
  void DataFileAsString(qvString& out, qvDataFileType type);
  // Writes the data file at in to out in the type (1, 4, and 2 and 5 unless saved
  // structured) as SaveCopy writes it once the file is opened, reading, writing and freeing
  // one node of the top level at a time, so that a file of many records takes the memory
  // of one. For a data file that has opened nothing yet. 0, out untouched, where only the
  // whole tree tells what to write (a fax, job card, reformat, symbol set or form set that
  // comes after the file's first record; draft marks; a form's template; an XML package;
  // a compound document; another type): the file is to be opened and saved then. The job
  // cards, symbol sets and forms that begin the file are its head, written first.
  int CopyStreamed(const qvFileId& in, const qvFileId& out, qvDataFileType type);
  // The same from a stream to another; after 0, out holds a part to be dropped.
  int CopyStreamed(qvStreamFile* in, qvStreamFile* out, qvDataFileType type);
  qvStreamFile* Create(const qvFileId& id, qvDataFileType type);

  qvDataStreamFile& DataStream() { return stream_; }

 private:
  void Init();
  void InitCommandCallbacks();
  void FileOpen(const qvFileId& id);
  int PreParse();
  // Reads the command prefix; true when a byte-order mark at the file's start chose the
  // stream's converter (UTF-8 or UTF-16) on the way.
  bool ReadPrefixMarked();
  // An XML file: read as a package, or as the data stream it carries embedded.
  void ReadXml();
  void WriteXml(qvStreamFile* file, qvDataFileType type);
  void InstallCodePage();
  void ReleaseFiles();
  // The tree in the type, onto an open stream.
  // The security layer (types 2, 3 and 5 while saving structured) is left out of a string.
  void writeFile(qvStreamFile* file, qvSecurityContext& context, qvDataFileType type, int secureLayer = 1);
  // The output stream set up for the tree: application, memory flag and the converter of
  // the set's symbol set (one made first for a set without).
  void PrepareOutput(qvDataStreamFile& out, qvDataFileType type);
  // The tree in the type, to a new file written whole (types 2, 3 and 5 as a compound
  // document when structured).
  void WriteWhole(const qvFileId& id, qvSecurityContext& context, qvDataFileType type, int structured);
  // Whether CopyStreamed takes the type.
  int CopiesStreamed(qvDataFileType type) const;
  // 20496 naming the file when it exists read-only.
  static void RefuseReadOnly(const qvFileId& id);
  void LoadAll();

  qvDataStreamFile stream_;
  std::unique_ptr<qvSecurityContext> security_;
  std::unique_ptr<qvDataSet> set_;
  std::unique_ptr<qvStreamFile> file_;
  std::unique_ptr<qvStructuredFile> structured_;
  std::unique_ptr<char[]> memoryText_;
  std::unique_ptr<qvDataXML> xml_;  // made on the first XML read or write
  char16_t readPrefix_ = u'^';
  char16_t writePrefix_ = u'^';
  int saveStructured_ = 1;
  int refuseUnheld_ = 0;
  bool marked_ = false;  // the file read began with a byte-order mark
};

// The data set of the data file that a stream belongs to; none for a stream of no file.
qvDataSet* qvDataStreamDataSet(qvDataStreamFile& stream);
