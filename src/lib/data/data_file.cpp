// Data files: construction, opening and parsing, the command table, prefixes and the
// class-wide switches.
#include "lib/data/data_file.h"

#include <atomic>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_field.h"
#include "lib/data/data_note.h"
#include "lib/data/data_ole.h"
#include "lib/data/data_sect.h"
#include "lib/data/data_set.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_words.h"
#include "lib/data/data_xml.h"
#include "lib/platform/environment.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/security.h"
#include "lib/platform/struct_file.h"

namespace {

// Ties a command stream, a tree of nodes and the file beneath them into one object. Constructors
// run Init first, because it makes the security context, the command entries and the empty set
// that opening relies on. Open then puts the security layer on the file, reads the prefix, and
// either hands an XML file to ReadXml or installs a code page and parses into set_. Files opened
// by name are owned here, while a caller's stream is only pointed to. The two switches are shared
// by all data files in the process.
std::atomic<int> g_originalNames{0};
std::atomic<int> g_convertSymbolSet{1};

int IsCJK(int codePage) { return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950; }

// "\n", "\r", "\t" and "\\" in a text turned into what they stand for; an escape preceded
// by an odd run of backslashes is itself escaped and stays.
void Unescape(qvString& text) {
  struct Escape {
    char16_t letter, c;
  };
  // Letters go before the backslash pairs: if pairs collapsed first, an escaped backslash followed
  // by "n" would turn into a newline.
  for (const Escape e : {Escape{u'n', u'\n'}, Escape{u'r', u'\r'}, Escape{u't', u'\t'}}) {
    const char16_t form[3] = {u'\\', e.letter, 0};
    uint32_t at = 0, from = 0;
    while (text.FindCase(qvString(form), at, from)) {
      // Counts the backslashes directly before the match. With two backslashes and an "n", the
      // match starts at the second, run is 1, and the text stays for the pair pass; with three,
      // run is 2 and the last one forms a newline.
      uint32_t run = 0;
      while (run < at && text[at - 1 - run] == u'\\') ++run;
      // Set before the skip, so the search moves on in either case and does not find the same
      // place again.
      from = at + 1;
      if (run % 2) continue;
      uint32_t length = 2;
      // A real line break right after the escape is taken in with it, so the two give one newline:
      // length is 4 with CR LF behind it, 3 with a single CR or LF.
      if (e.c == u'\n') {
        if (text.Char(at + 2) == u'\r' && text.Char(at + 3) == u'\n') length = 4;
        else if (text.Char(at + 2) == u'\n' || text.Char(at + 2) == u'\r') length = 3;
      }
      const char16_t one[2] = {e.c, 0};
      text.Replace(qvString(one), at, length);
    }
  }
  // Each pair loses one backslash, and the search resumes after the one kept, so that it cannot
  // pair again: four backslashes become two.
  uint32_t at = 0, from = 0;
  while (text.FindCase(qvString(u"\\\\"), at, from)) {
    text.Swallow(at, 1);
    from = at + 1;
  }
}

}  // namespace

qvDataSet* qvDataStreamDataSet(qvDataStreamFile& stream) {
  return stream.DataFile() ? stream.DataFile()->DataSet() : nullptr;
}

void qvDataFile::UseOriginalNames(int on) { g_originalNames = on; }
int qvDataFile::UseOriginalNames() { return g_originalNames; }
void qvDataFile::DefaultConvertSymbolSet(int on) { g_convertSymbolSet = on; }
int qvDataFile::DefaultConvertSymbolSet() { return g_convertSymbolSet; }

// Reading in FileOpen and writing a compound document both use this name; the two must agree for a
// saved document to open again.
const qvString& qvDataFile::StructuredStreamName() {
  static const qvThreadSafeString name(u"data");
  return name;
}

// Opens nothing and leaves an empty set. The application is set before Init, which passes it on to
// the set.
qvDataFile::qvDataFile(qvDataApplication* app) : stream_(u'^', this, nullptr) {
  qvDataObj::DataApplication(app);
  stream_.DataApplication(app);
  Init();
}

// The caller's commands are registered before Open, since the parse happens inside it.
qvDataFile::qvDataFile(const qvFileId& id, qvDataRegistry* commands) : stream_(u'^', this, nullptr) {
  Init();
  if (commands) AddDataCmd(commands);
  Open(id);
}

qvDataFile::qvDataFile(qvStreamFile* file, qvDataRegistry* commands) : stream_(u'^', this, nullptr) {
  Init();
  if (commands) AddDataCmd(commands);
  Open(file);
}

// Unescaping changes the caller's string in place. The text is then parsed as UTF-8 bytes through
// a memory stream that lives only for the inner block.
qvDataFile::qvDataFile(qvString& text, int unescape, qvDataRegistry* commands) : stream_(u'^', this, nullptr) {
  Init();
  if (commands) AddDataCmd(commands);
  if (unescape) Unescape(text);
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  // The first conversion, without a buffer, only measures; the second fills. The extra byte stays
  // zero, as make_unique clears the array.
  const uint32_t bytes = utf8->ConvertToMB(nullptr, 0, text, text.Length());
  memoryText_ = std::make_unique<char[]>(bytes + 1);
  utf8->ConvertToMB(memoryText_.get(), bytes, text, text.Length());
  {
    qvFixedMemoryStreamFile memory(memoryText_.get(), bytes);
    memory.CharConverter(utf8.get());
    stream_.MemoryStream(1);
    try {
      Open(&memory);
    } catch (...) {
      // The memory stream is destroyed as the exception leaves the block, so stream_ must let go
      // of it first.
      stream_.File(nullptr);
      throw;
    }
    stream_.File(nullptr);
  }
}

// The explicit order matters: the set goes before the files, and the sub-stream before the
// compound document it was opened in. Member destruction alone would free structured_ before
// file_, as it is declared later.
qvDataFile::~qvDataFile() {
  security_.reset();
  set_.reset();
  file_.reset();
  structured_.reset();
  memoryText_.reset();
}

// The set is given the application as it stands now, so a constructor that has one must set it
// earlier. Close repeats this step for its new set.
void qvDataFile::Init() {
  saveStructured_ = 1;
  stream_.DataFile(this);
  security_ = std::make_unique<qvSecurityContext>();
  security_->SetDisplaySuccess(1);
  InitCommandCallbacks();
  readPrefix_ = writePrefix_ = u'^';
  set_ = std::make_unique<qvDataSet>(this);
  set_->qvDataObj::DataApplication(qvDataObj::DataApplication());
}

void qvDataFile::InitCommandCallbacks() {
  qvDataRegistry& r = *stream_.Registry();
  r.RegisterDataCommand(qvDataWords::Transaction(), qvDataTrans::CmdDataTrans);
  r.RegisterDataCommand(qvDataWords::Section(), qvDataSect::CmdDataSect);
  r.RegisterDataCommand(qvDataWords::Page(), qvDataSect::CmdDataSect);
  r.RegisterDataCommand(qvDataWords::Group(), qvDataSect::CmdDataSect);
  r.RegisterDataCommand(qvDataWords::Field(), qvDataFieldNode::CmdField);
  r.RegisterDataCommand(qvDataWords::Global(), qvDataFieldNode::CmdGlobal);
  r.RegisterDataCommand(qvDataWords::Note(), qvDataVorlNote::CmdVorlNote);
  r.RegisterDataCommand(qvDataWords::OleLinked(), qvDataOle::CmdOle);
  r.RegisterDataCommand(qvDataWords::OleEmbedded(), qvDataOle::CmdOle);
  r.RegisterDataCommand(qvDataWords::Form(), qvDataForm::CmdForm);
  r.RegisterDataCommand(qvDataWords::FormSet(), qvDataForm::CmdForm);
  r.RegisterDataCommand(qvDataWords::Prefix(), qvDataStreamFile::CmdPrefix);
  r.RegisterDataCommand(qvDataWords::SymbolSet(), qvDataSymbolSet::CmdSymbolSet);
  r.RegisterDataCommand(qvDataWords::Job(), qvDataJobCardNode::CmdCard);
  r.RegisterDataCommand(qvDataWords::Reformat(), qvDataReformat::CmdReformat);
  r.RegisterDataCommand(qvDataWords::Comment(), qvDataComment::CmdComment);
  r.RegisterDataCommand(qvDataWords::Inline(), qvDataFieldNode::CmdInline);
  r.RegisterDataCommand(qvDataWords::Flags(), qvDataFieldNode::CmdStrayFlags);
  r.RegisterDataCommand(qvDataWords::Fax(), qvDataFax::CmdFax);
}

// Works on locals and moves them into the members only after each open has succeeded, so a throw
// leaves the current files in place. Assigning file_ first also frees an old sub-stream before its
// document.
void qvDataFile::FileOpen(const qvFileId& id) {
  auto file = std::make_unique<qvStreamFile>();
  std::unique_ptr<qvStructuredFile> structured;
  const qvString name(id);
  if (id.IsStructured()) {
    structured = std::make_unique<qvStructuredFile>();
    structured->Open(name, qvFileMode::ReadBinary());
    file->Open(*structured, StructuredStreamName(), qvFileMode::ReadBinary());
  } else {
    file->Open(name, qvFileMode::ReadBinary());
  }
  file_ = std::move(file);
  structured_ = std::move(structured);
}

void qvDataFile::Open(const qvFileId& id) {
  FileOpen(id);
  Open(file_.get());
}

// Compares the file's converter generation before and after the prefix is read; a change means a
// converter was installed on the way. Without a file the answer is false.
bool qvDataFile::ReadPrefixMarked() {
  qvStreamFile* file = stream_.File();
  const uint32_t before = file ? file->ConverterGeneration() : 0;
  stream_.ReadPrefix();
  return file && file->ConverterGeneration() != before;
}

// Returns 1 when the file has been dealt with as XML and Open must stop, 0 when the ordinary parse
// is still to come. A "<" in the prefix position is the sign of XML.
int qvDataFile::PreParse() {
  marked_ = ReadPrefixMarked();
  if (stream_.Prefix() != u'<') return 0;
  ReadXml();
  return 1;
}

namespace {

// Deletes the temporary file on every path; a failed delete after an error is dropped.
class TempFile {
 public:
  explicit TempFile(std::unique_ptr<qvFileId> id) : id_(std::move(id)) {}
  ~TempFile() {
    // An exception must not leave a destructor, so a failed delete is dropped on the normal path
    // too.
    try {
      if (id_) id_->Delete(1);
    } catch (...) {
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const qvFileId& Id() const { return *id_; }

 private:
  std::unique_ptr<qvFileId> id_;
};

}  // namespace

// The "<" found as prefix is replaced by "^" at once, so that it is not used for writing commands
// later.
void qvDataFile::ReadXml() {
  readPrefix_ = writePrefix_ = u'^';
  stream_.Prefix(u'^');
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  stream_.CharConverter(utf8.get());
  if (!xml_) xml_ = std::make_unique<qvDataXML>();
  std::unique_ptr<qvFileId> embedded = xml_->PreParseXmlFile(&stream_);
  if (embedded) {
    // The data stream the file carries, parsed from its temporary file, which then goes.
    xml_->Parsed(0);
    // Declared before the stream that reads it: locals are destroyed in reverse, so the stream
    // goes before the file is deleted.
    const TempFile temp(std::move(embedded));
    qvStreamFile in;
    in.Open(qvString(temp.Id()), qvFileMode::ReadBinary());
    qvStreamFile* xmlFile = stream_.File();
    // The stream reads from a local file for the length of the parse; both ways out put the XML
    // file back, or stream_ would keep a dangling pointer.
    stream_.File(&in);
    try {
      stream_.ReadPrefix();
      InstallCodePage();
      readPrefix_ = writePrefix_ = stream_.Prefix();
      set_->Parse(stream_);
    } catch (...) {
      stream_.File(xmlFile);
      throw;
    }
    stream_.File(xmlFile);
    return;
  }
  if (!xml_->Parsed()) return;
  // The type is XML while the package is read, and is then replaced by the one xml_ reports.
  set_->FileType(kDataFileXML);
  xml_->OpenXmlFile(set_.get());
  set_->FileType(xml_->FileType());
}

// Must run after the prefix is read, which settles marked_, and before the parse, which reads
// through the converter chosen here. Without a mark, a system page of 932 is used as it is, while
// 1252 leads to PC850.
void qvDataFile::InstallCodePage() {
  if (marked_) {
    // The mark says what the text is: it is read on as the mark chose, and saved as UTF-8
    // (the print agent reads a marked file as UTF-8 too, UTF-16 from a UTF-8 copy).
    auto* symbols = new qvDataSymbolSet(qvString(u"UTF-8"));
    set_->SymbolSet(symbols);
    if (!qvCharConverter::IsUTF16CodePage(stream_.CharConverter()->CodePageNum())) stream_.CharConverter(symbols->Converter());
    return;
  }
  const qvCharConverter* system = qvCharConverter::Default();
  // Leaving here keeps the stream's converter and adds no symbol set; if the file brings none
  // either, PrepareOutput adds a UTF-8 one on writing.
  if (!qvEnvironment::DefaultPrefBool(qvDataMsg::kConvertSymbolSetPref, DefaultConvertSymbolSet())) return;
  qvDataSymbolSet* symbols = nullptr;
  if (IsCJK(system->CodePageNum())) {
    symbols = new qvDataSymbolSet(qvString(system->CodePage()));
  } else {
    const std::unique_ptr<qvCharConverter> pc850(system->Clone(u"PC850"));
    symbols = new qvDataSymbolSet(qvString(pc850->CodePage()));
  }
  // Marks a symbol set that was chosen here and not read from the file.
  symbols->Implied(1);
  set_->SymbolSet(symbols);
  stream_.CharConverter(symbols->Converter());
}

// The security layer has to be in place before PreParse, which already reads from the file.
void qvDataFile::Open(qvStreamFile* file) {
  file->PushTransformer(qvSecureReadStreamTransformer(*security_));
  stream_.File(file);
  if (PreParse()) return;
  InstallCodePage();
  // Writing takes over the prefix of the file read until WriteCmdPrefixChar changes it.
  readPrefix_ = writePrefix_ = stream_.Prefix();
  set_->Parse(stream_);
}

// Detaches stream_ only when it points to the owned file; a caller's stream stays bound. The
// sub-stream is freed before its document.
void qvDataFile::ReleaseFiles() {
  if (stream_.File() == file_.get()) stream_.File(nullptr);
  file_.reset();
  structured_.reset();
}

// The second detach is for a caller's stream, which ReleaseFiles leaves alone. The old tree is
// destroyed, so node pointers taken from it are no longer valid; registered commands and prefixes
// stay.
void qvDataFile::Close() {
  ReleaseFiles();
  stream_.File(nullptr);
  set_ = std::make_unique<qvDataSet>(this);
  set_->qvDataObj::DataApplication(qvDataObj::DataApplication());
}

// Opens a further sub-stream in the current compound document; null for a plain file. The caller
// owns the result.
qvStreamFile* qvDataFile::NewStreamFile(const qvString& name, const qvFileMode& mode) {
  if (!structured_) return nullptr;
  auto file = std::make_unique<qvStreamFile>();
  file->Open(*structured_, name, mode);
  return file.release();
}

// The document comes first because file_ is then just a sub-stream inside it. Save writes to the
// name returned here.
qvString qvDataFile::FileName() const {
  if (structured_) return structured_->OpenFileName();
  if (file_) return file_->OpenFileName();
  if (stream_.File()) return stream_.File()->OpenFileName();
  return qvString(u"");
}

qvDataForm* qvDataFile::LookupDataForm() {
  qvDataNodeIter it(set_.get());
  for (qvDataNode* n = it.First(); n; n = it.Next())
    if (n->Type() == qvDataType::kForm) return static_cast<qvDataForm*>(n);
  return nullptr;
}

// Gives the first one in the set, or null, which PrepareOutput takes as the cue to add one.
qvDataSymbolSet* qvDataFile::LookupDataSymbolSet() {
  qvDataNodeIter it(set_.get());
  for (qvDataNode* n = it.First(); n; n = it.Next())
    if (n->Type() == qvDataType::kSymbolSet) return static_cast<qvDataSymbolSet*>(n);
  return nullptr;
}

// Only records and what they hold are searched: a top-level node of another type is passed over
// even if its id matches.
qvDataNode* qvDataFile::DataNodeFromId(uint32_t id) {
  qvDataNodeIter it(set_.get());
  for (qvDataNode* n = it.First(); n; n = it.Next()) {
    if (n->Type() != qvDataType::kTrans) continue;
    if (n->Id() == id) return n;
    if (qvDataNode* found = static_cast<qvDataTrans*>(n)->LookupDataNode(id)) return found;
  }
  return nullptr;
}

// Sets the member and the stream together so they agree; the write prefix is not touched.
void qvDataFile::ReadCmdPrefixChar(char16_t c) {
  readPrefix_ = c;
  stream_.Prefix(c);
}

void qvDataFile::Flatten(int on) { set_->Flatten(on); }
int qvDataFile::Flatten() const { return set_->Flatten(); }

void qvDataFile::RegisterDataCommand(const qvString& word, qvDataFactory factory) {
  stream_.Registry()->RegisterDataCommand(word, factory);
}
qvDataFactory qvDataFile::LookupDataCommand(const qvString& word) const {
  return const_cast<qvDataStreamFile&>(stream_).Registry()->LookupDataCommand(word);
}
void qvDataFile::GetRegisterDataCommands(qvDataCommandMap& out) const {
  const_cast<qvDataStreamFile&>(stream_).Registry()->GetRegisterDataCommands(out);
}
void qvDataFile::SetRegisterDataCommands(qvDataCommandMap& in) { stream_.Registry()->SetRegisterDataCommands(in); }

void qvDataFile::AddDataCmd(qvDataRegistry* commands) {
  if (!commands) return;
  for (uint32_t i = 0; i < commands->Count(); ++i) RegisterDataCommand((*commands)[i]->key, (*commands)[i]->value);
}
