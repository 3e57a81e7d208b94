// The PDF writer's pass: settings, files, the record loop, the dispatch of records to
// their handlers, and the forms of the job (the MDF array).
//
// States of one pass:
//   open      the preparation file is open, the PDF goes to a temporary file beside its
//             target; the version of the form data is checked (a mismatch only warns)
//   records   records and content of the preparation file, front to back; a FORM record
//             reads its form resource file completely (once per compiled form unless
//             JustInTimeMacros is on) before reading goes on
//   closing   the last page's content is closed; outlines, the information dictionary,
//             the pages tree, the cross-reference table and the trailer are written
//   done      the temporary file is renamed over the PDF, or, for a destination that the
//             port opens (a print queue), sent there; on any failure it is removed and
//             the old PDF, if any, stays as it was
#include "printagent/drivers/pdf_pass.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "port/device_port.h"
#include "port/paths.h"
#include "port/spill_file.h"
#include "port/tempfile.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/pdf_form_files.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/trusted.h"

namespace pdf {

namespace {

// The first word of text and the rest after the blanks that follow it.
void SplitWord(std::string_view text, std::string& word, std::string& rest) {
  std::size_t p = text.find_first_not_of(" \t\r");
  if (p == std::string_view::npos) p = text.size();
  std::size_t e = text.find_first_of(" \t\r", p);
  if (e == std::string_view::npos) e = text.size();
  word = std::string(text.substr(p, e - p));
  std::size_t r = text.find_first_not_of(" \t\r", e);
  rest = r == std::string_view::npos ? std::string() : std::string(text.substr(r));
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
}

bool CreatesObjects(int kind) {
  switch (kind) {
    case kRecENCD:
    case kRecPAGE:
    case kRecFNTF:
    case kRecFDSC:
    case kRecFDST:
    case kRecCWTH:
    case kRecCTOG:
    case kRecCMAP:
    case kRecFCID:
    case kRecFONT:
    case kRecXCMP:
    case kRecXGRA:
    case kRecXOBJ:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ReadLong(std::string_view& text, int64_t& value) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  std::size_t digits = p;
  int64_t v = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (text[p++] - '0');
  }
  if (p == digits) return false;
  value = negative ? -v : v;
  text.remove_prefix(p);
  return true;
}

bool PDFWriter::ArgumentLength(int64_t& length) {
  std::string_view text = arg_;
  if (!ReadLong(text, length) || length < 0) {
    MsgReportStr2(531, RecordKindName(currentKind_), arg_.c_str());
    return false;
  }
  return true;
}

PDFWriter::PDFWriter(const PDFPassSettings& settings) : settings_(settings) {}

PDFWriter::~PDFWriter() {
  if (zActive_) zlib_->endDeflate(&z_);
}

bool PDFWriter::DATOpen() {
  std::size_t size = static_cast<std::size_t>(settings_.bufferSize);
  const char* what = "DATOpen - not enough memory to allocate input buffer";
  try {
    prepIn_.bytes.resize(size);
    formIn_.bytes.resize(size);
    what = "DATOpen - not enough memory to allocate output buffer";
    outBuf_.resize(size);
    what = "DATOpen - not enough memory to allocate compression buffer";
    zIn_.resize(size);
  } catch (const std::bad_alloc&) {
    MsgReportStr(-163, what);
    return false;
  }
  prep_ = settings_.prepText ? settings_.prepText->OpenForReading() : port::File::Open(settings_.prepFileName, "rb");
  if (!prep_) {
    MsgReportStr(502, settings_.prepFileName.c_str());
    return false;
  }
  prepIn_.data = prepIn_.bytes.data();
  formIn_.data = formIn_.bytes.data();
  // Only a file this job made and holds alone is mapped: one that another process could
  // shorten meanwhile would end this one at the first byte it lost.
  if (settings_.prepText && settings_.prepText->spilled() && settings_.prepWindow > 0)
    if (std::optional<port::MappedWindows> windows = port::MappedWindows::Open(::fileno(prep_.get()), settings_.prepWindow))
      prepWindows_.emplace(std::move(*windows));
  // A device or FIFO cannot take a file renamed over it, nor a patch at an offset.
  const bool special = port::IsSpecialFile(port::MapPath(settings_.pdfFileName));
  auto out = special                 ? std::optional<port::AtomicFile>()
             : settings_.pdfFileIsNew ? port::AtomicFile::OpenNew(settings_.pdfFileName)
                                      : port::AtomicFile::Open(settings_.pdfFileName);
  if (!out) {
    MsgReportStr2(503, settings_.pdfFileName.c_str(), special ? "a device cannot take a PDF" : std::strerror(errno));
    return false;
  }
  out_.emplace(std::move(*out));
  return true;
}

int PDFWriter::Run() {
  // The PDF by the name the job gave it (a queue's or a command's, not the temporary file
  // it is made in first).
  const std::string target = settings_.portDestination.empty() ? settings_.pdfFileName : settings_.portDestination;
  if (settings_.prepFileName.empty()) {
    MsgReportStr(539, target.c_str());
    return -99;
  }
  if (settings_.pdfFileName.empty()) {
    MsgReportStr(503, "");
    return -99;
  }
  // A tree needs at least two kids per node to shrink towards its root; buffers hold at
  // least one byte and their size fits the compressor's 32-bit counts.
  if (settings_.maxPagesTreeNodeKids < 2) {
    MsgReportStr2(534, "MaxPagesTreeNodeKids", Num(settings_.maxPagesTreeNodeKids).c_str());
    return -99;
  }
  if (settings_.bufferSize <= 0 || settings_.bufferSize > INT32_MAX) {
    MsgReportStr2(534, "BufferSize", Num(settings_.bufferSize).c_str());
    return -99;
  }
  bool ok = false;
  try {
    ok = DATOpen();
    if (ok) MsgReportStr(523, target.c_str());
    if (ok && !settings_.bookmarkFile.empty()) {
      port::File bookmarks = port::File::Open(settings_.bookmarkFile, "rb");
      if (!bookmarks) {
        MsgReportStr(512, settings_.bookmarkFile.c_str());
        ok = false;
      } else {
        ok = PDFReadBookmarkFile(bookmarks.get(), settings_.bookmarkSet);
      }
    }
    ok = ok && RecordLoop();
    if (ok && !settings_.portDestination.empty()) {
      ok = drivers::PortSendFile(settings_.portDestination, out_->fd(), settings_.pdfFileName);
    } else {
      if (ok) drivers::BeforeLastLink(*out_);
      if (ok && !out_->Commit()) {
        ReportWriteFailure();
        out_->Withdraw();  // linked, but its directory not synced: the failed job leaves none
        ok = false;
      } else if (ok) {
        drivers::NoteCommittedOutputFile(out_->target());
      }
    }
  } catch (const std::bad_alloc&) {
    MsgReportStr(-163, "PDF writer - not enough memory");
    ok = false;
  }
  if (ok) MsgReport(524);
  out_.reset();  // an uncommitted temporary file is removed
  formStream_ = port::File();
  prepWindows_.reset();
  prep_ = port::File();
  return ok ? 0 : -99;
}

bool PDFWriter::RecordLoop() {
  CheckVersion();
  uint8_t first;
  if (!ReadByte(first)) {
    MsgReport(506);
    return false;
  }
  if (!RunRecords(first)) return false;
  if (contentOpen_ && !ClosePageContent()) return false;
  if (!headerWritten_) {
    MsgReportStr(532, "the end of the data");
    return false;
  }
  if (pages_.empty()) {
    MsgReport(533);
    return false;
  }
  return PDFSortOutlineList() && WriteOutlines() && WriteInfoDictionary() && WritePagesTree() && WriteXref() &&
         WriteTrailer() && Flush();
}

bool PDFWriter::RunRecords(uint8_t first) {
  uint8_t c = first;
  for (;;) {
    int kind = Scan(c);
    if (failed_) return false;
    if (!Dispatch(kind)) return false;
    if (kind == kScanEndOfInput || scanEnded_) return true;
    if (!ReadByte(c)) return true;
  }
}

bool PDFWriter::Dispatch(int kind) {
  egraMode_ = false;
  if (kind == kScanCutAfterSlash) {
    // Named by the record read last, whatever the buffer held of its line.
    MsgReportStr(520, RecordKindName(currentKind_));
    return false;
  }
  currentKind_ = kind;
  if (kind == kScanEndOfInput) return true;
  // The header record makes the catalog and reserves the numbers 2 and 3 that the
  // encoding body and the pages root rely on: no object may come before it.
  if (!headerWritten_ && CreatesObjects(kind)) {
    MsgReportStr(532, RecordKindName(kind));
    return false;
  }
  switch (kind) {
    case kRecHEDR:
      return HandleHEDR();
    case kRecENCD:
      return HandleENCD();
    case kRecPAGE:
      return HandlePAGE();
    case kRecPGCT:
      return HandlePGCT();
    case kRecFNTF:
    case kRecFDSC:
    case kRecFDST:
    case kRecCWTH:
    case kRecCTOG:
    case kRecCMAP:
    case kRecFCID:
      return HandleFontPart(kind);
    case kRecFONT:
      return HandleFONT();
    case kRecXCMP:
      return HandleXCMP();
    case kRecXGRA:
      return HandleXGRA();
    case kRecXOBJ:
      return HandleXOBJ();
    case kRecSREF:
    case kRecPREF:
      return HandleMacroRef(kind);
    case kRecFELD:
      return HandleFELD();
    case kRecFORM:
      return HandleFORM();
    case kRecSUBF:
      return HandleSUBF();
    case kRecEGRA:
      egraMode_ = true;
      return true;
    default:
      return true;
  }
}

bool PDFWriter::HandleFORM() {
  std::string name, file;
  SplitWord(arg_, name, file);
  if (name.size() > kMaxName) name.resize(kMaxName);
  // Form resource files hold a form's resources, never another form's start.
  if (formStream_) return true;
  if (!PDFSaveMdf(name)) return false;
  if (skip_) return true;
  MsgReportStr(521, ("Starting a new form (" + currentForm_ + ").").c_str());
  fonts_.clear();
  forms_.clear();
  images_.clear();
  formStream_ = drivers::OpenPdfFormResources(file);
  if (formStream_) {
    formIn_.pos = formIn_.len = 0;
    in_ = &formIn_;
    uint8_t first;
    bool ok = !ReadByte(first) || RunRecords(first);
    in_ = &prepIn_;
    formStream_ = port::File();
    // A record that failed inside the form's resources leaves a broken object behind
    // it: the pass fails rather than write a PDF that does not hold together.
    if (!ok) return false;
  }
  resourcesPending_ = true;
  return true;
}

bool PDFWriter::HandleSUBF() {
  std::string name, rest;
  SplitWord(arg_, name, rest);
  if (name.size() > kMaxName) name.resize(kMaxName);
  if (!PDFSaveMdf(name)) return false;
  if (!skip_ && !settings_.justInTimeMacros)
    MsgReportStr(521, ("Loading external subform (" + currentForm_ + ").").c_str());
  return true;
}

bool PDFWriter::PDFSaveMdf(std::string_view name) {
  if (!currentForm_.empty())
    for (MdfEntry& e : mdfs_)
      if (e.name == currentForm_) {
        e.resources = resources_;
        break;
      }
  for (MdfEntry& e : mdfs_)
    if (e.name == name) {
      // A form whose pages never wrote a Resources object of their own (it was met only
      // inside another form's resources) shares the current one rather than refer to
      // object 0.
      if (!settings_.externalSubforms && e.resources != 0) resources_ = e.resources;
      currentForm_ = std::string(name);
      if (!settings_.justInTimeMacros) skip_ = true;
      return true;
    }
  try {
    mdfs_.push_back(MdfEntry{std::string(name), 0});
  } catch (const std::bad_alloc&) {
    MsgReportStr(-163, mdfs_.empty() ? "PDFSaveMdf - not enough memory for MDF Array"
                                     : "PDFSaveMdf - failed to extend MDF Array");
    return false;
  }
  currentForm_ = std::string(name);
  skip_ = false;
  return true;
}

int PDFWritePass(const PDFPassSettings& settings) {
  PDFWriter writer(settings);
  return writer.Run();
}

namespace {
std::string& PreparationFileName() {
  static std::string name;
  return name;
}
}  // namespace

void SetPDFPreparationFile(std::string_view name) { PreparationFileName() = std::string(name); }

int PDFSecondPass() {
  JobState& job = Job();
  PDFPassSettings s;
  // The job's own text, held or in its file; else a file named by hand.
  if (std::optional<port::SpillFile>& prep = ::Drivers().pdfPrep) {
    s.prepText = &*prep;
    s.prepFileName = prep->spilled() ? prep->path() : "memory";
  } else {
    s.prepFileName = PreparationFileName();
  }
  s.pdfFileName = job.OutputFileName.value_or("");
  s.pdfFileIsNew = !s.pdfFileName.empty() && s.pdfFileName == ::Drivers().pdfUniqueFile;
  // A name the port would ask the scheduler for gets the PDF as a PostScript job's bytes
  // go there, a print queue or else the file of that name: it is made in a temporary file
  // (the writer patches what it wrote) and sent once complete. A device or FIFO keeps its
  // refusal below.
  // A command gets it the same way, on its standard input.
  if (!::Drivers().pdfCommand.empty()) {
    s.portDestination = ::Drivers().pdfCommand;
    s.pdfFileName = port::TempFilePattern(port::TempDirectory(), "QVP");
  } else if (!s.pdfFileIsNew && drivers::PortMayOpenQueue(s.pdfFileName) &&
             !port::IsSpecialFile(port::MapPath(s.pdfFileName))) {
    s.portDestination = s.pdfFileName;
    s.pdfFileName = port::TempFilePattern(port::TempDirectory(), "QVP");
  }
  s.bookmarkFile = job.active.zPdfBMK.value_or("");
  s.bookmarkSet = job.active.zPdfBMS.value_or("");
  s.inlineMacros = job.active.InlineMacros > 0;
  s.justInTimeMacros = job.JustInTimeMacros > 0;
  s.infoDictionaryFormat = static_cast<int16_t>(ProfileGetInt("PDFPrep", "InfoDictionaryFormat", 1));
  s.maxPagesTreeNodeKids = static_cast<int16_t>(ProfileGetInt("PDFPrep", "MaxPagesTreeNodeKids", 250));
  s.externalSubforms = ProfileGetInt("PDFPrep", "ExternalSubforms", 0);
  s.pdfCompression = static_cast<int16_t>(ProfileGetInt("PDFPrep", "PDFCompression", 9));
  std::string buffer = ProfileGetString("PDFPrep", "BufferSize", "");
  if (!buffer.empty()) {
    std::string_view text = buffer;
    int64_t v = 0;
    s.bufferSize = ReadLong(text, v) ? v : 0;
  }
  // The bookmark file comes from the job's options, which outside data can set; its
  // lines appear in messages, so only a file in a trusted directory is read.
  if (!s.bookmarkFile.empty() && !IsTrustedFile(s.bookmarkFile)) {
    TrustedReportRefusal(s.bookmarkFile, "-abmk");
    return -99;
  }
  return PDFWritePass(s);
}

}  // namespace pdf
