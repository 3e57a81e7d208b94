// The PDF writer's state and the handlers of its pass, shared by the pdf_*.cpp files:
//   pdf_prep.cpp       the preparation file's scanner, version check and argument lines
//   pdf_input.cpp      the input buffers: bytes, bodies and runs of plain content
//   pdf_output.cpp     buffered output, the compressor, objects, header, xref, trailer
//   pdf_pass.cpp       the pass, its settings, the record loop, forms and subforms
//   pdf_pages.cpp      pages, content streams, Resources objects and the pages tree
//   pdf_resources.cpp  fonts, colour spaces, images, form XObjects, SREF and PREF
//   pdf_bookmarks.cpp  the bookmark file
//   pdf_outlines.cpp   FELD records, the outline lists, their ordering and writing
//   pdf_info.cpp       the document information dictionary
//
// Every handler returns 1 to go on and 0 when the pass must fail (the reason already
// reported), the first 0 ending the pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/mapped_windows.h"
#include "port/zlib_library.h"
#include "printagent/drivers/pdf_record_kinds.h"
#include "printagent/drivers/pdf_writer.h"

struct libdeflate_compressor;

namespace pdf {

inline constexpr int kScanEndOfInput = -1;
inline constexpr int kScanCutAfterSlash = 0;  // the input ended within two bytes after "/"

// The longest argument text of a record line, and of a compiled-form or resource name.
inline constexpr std::size_t kMaxArgument = 255;
inline constexpr std::size_t kMaxName = 255;
inline constexpr int kDeepestOutlineLevel = 20;
inline constexpr std::size_t kMaxBookmarkName = 50;
inline constexpr std::size_t kMaxTitle = 50;

// zlib for the streams it takes, loaded by the first (port/zlib_library.h); nullptr after
// message 538 when it cannot be loaded: the PDF cannot be written.
const port::ZlibApi* Zlib();

struct NamedObject {
  std::string name;
  int32_t number = 0;
};

struct MdfEntry {
  std::string name;
  int32_t resources = 0;  // the Resources object last used while the form was current
};

struct PageEntry {
  int32_t number = 0;        // page or node object
  int64_t parentOffset = 0;  // offset of its "/Parent" line
};

struct OutlineItem {
  std::string title;  // level-1 items: the set's number as one leading byte
  int32_t page = 0;   // index in the page array
  int32_t object = 0;
  int32_t definition = 0;  // index in the field name list
  int32_t symbolSet = 0;
};

struct FieldnameDef {
  int16_t level = 0;
  int16_t header = 0;
  int16_t deepest = 0;  // on a set header: the deepest level of its set
  std::vector<OutlineItem> buffered;
  std::string name;     // Roman-8
  std::string infoKey;  // Roman-8
  uint8_t sort = 'X';   // on a set header: the set's number
};

// The pass's buffers: a resize leaves their bytes as they come. Each is written before it
// is read, and a one-page job then touches only the few pages it fills of the four buffers
// (each a fresh page of the process costs a fault, and another when the process ends).
template <typename T>
struct LeftAsTheyComeAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = LeftAsTheyComeAllocator<U>;
  };
  LeftAsTheyComeAllocator() = default;
  template <typename U>
  explicit LeftAsTheyComeAllocator(const LeftAsTheyComeAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PassBytes = std::vector<uint8_t, LeftAsTheyComeAllocator<uint8_t>>;

class PDFWriter {
 public:
  explicit PDFWriter(const PDFPassSettings& settings);
  ~PDFWriter();
  PDFWriter(const PDFWriter&) = delete;
  PDFWriter& operator=(const PDFWriter&) = delete;

  // The whole pass. 0, or -99 with the reason reported.
  int Run();

  // --- Input (pdf_prep.cpp, pdf_input.cpp) ---------------------------------------------
  bool ReadByte(uint8_t& b) {
    if (pushedBack_ < 0 && in_->pos < in_->len) {
      b = lastByte_ = in_->data[in_->pos++];
      return true;
    }
    return ReadByteRefill(b);
  }
  bool ReadByteRefill(uint8_t& b);
  // The unread bytes of the current input's buffer, refilled when it is empty; empty at
  // the end of the input. Taking bytes from it goes through Consume.
  std::string_view Buffered();
  void Consume(std::size_t n) {
    if (n == 0) return;
    lastByte_ = in_->data[in_->pos + n - 1];
    in_->pos += n;
  }
  // Copies the content bytes that follow, up to the next byte the scanner must look at
  // (a "!" or "/" that may start a record or a form name), from the input buffer to the
  // output in one piece; the string parentheses in it are followed in inString. When the
  // run ends at a record name of the usual shape, the name is taken too and record is
  // its kind (else 0), its argument still to be read. A field record that nothing reads
  // (no bookmarks) with its line whole in the buffer is passed over and the run goes on.
  bool CopyPlainRun(bool& inString, int& record);
  // The rest of a record line, up to its LF, as arg_; false when the input ended first.
  // keep false, for a record whose argument nothing reads (a field record while there are
  // no bookmarks): a line whole in the buffer is passed over and arg_ left empty; any
  // other is read as it is with keep.
  bool ReadArgument(bool keep = true);
  // ReadArgument's way for a line that is not whole in the buffer or follows a byte given
  // back: piece by piece.
  bool ReadArgumentPieces();
  // A record body of n bytes copied to the output, or passed over; false (530 reported)
  // when the input ends first.
  bool CopyBody(int64_t n);
  bool SkipBody(int64_t n);
  // Scans content from first, copying it to the output, up to the next record.
  // → the record's kind with its argument in arg_, kScanEndOfInput or kScanCutAfterSlash.
  int Scan(uint8_t first);
  void CheckVersion();
  // "Fm%04d_%s": the number read after the first two letters and the current form name.
  std::string NewFormName(std::string_view name) const;
  // The same name added to out, for text built around it without a string of its own.
  void AppendNewFormName(std::string& out, std::string_view name) const;

  // --- Output (pdf_output.cpp) -----------------------------------------------------------
  bool PutByte(uint8_t b) {
    PassBytes& buffer = compressing_ ? zIn_ : outBuf_;
    std::size_t& fill = compressing_ ? zFill_ : outFill_;
    if (failed_ || fill >= buffer.size()) return PutByteDrain(b);
    buffer[fill++] = b;
    return true;
  }
  bool PutByteDrain(uint8_t b);
  // Text that fits the buffer being filled is copied here; the rest goes through
  // WriteDrain, which sends or compresses what waits as the buffer fills.
  bool Write(std::string_view text) {
    PassBytes& buffer = compressing_ ? zIn_ : outBuf_;
    std::size_t& fill = compressing_ ? zFill_ : outFill_;
    if (failed_ || text.empty() || text.size() > buffer.size() - fill) return WriteDrain(text);
    std::memcpy(buffer.data() + fill, text.data(), text.size());
    fill += text.size();
    return true;
  }
  bool WriteDrain(std::string_view text);
  bool PutStreamBytes(const uint8_t* bytes, std::size_t n);
  // Sends the file buffer to the file.
  bool Flush();
  // Names the PDF file and the system's reason for the write that failed.
  void ReportWriteFailure();
  // Feeds the collected content to the compressor, whose output joins the file buffer.
  bool Deflate(int flush);
  bool TakeContent();
  bool KeepWhole();
  bool LeaveWhole();
  bool PutZlibHeader();
  bool PutZlibChecksum();
  // n bytes to zlib's deflate with flush, framed.
  bool DeflateBytes(uint8_t* bytes, std::size_t n, int flush);
  // The open stream, kept whole, compressed in one call and ended.
  bool DeflateWhole();
  bool CurrentOffset(int64_t& offset);
  bool PatchAt(int64_t offset, std::string_view text);
  bool StartCompression();
  bool ReadyZlib();
  bool EndCompression();
  bool EnsureLineEnd();
  int32_t NewObjectNumber() { return ++lastObject_; }
  bool PDFSaveObject(int32_t number);
  bool BeginObject(int32_t number);
  bool HandleHEDR();
  bool HandleENCD();
  bool WriteXref();
  bool WriteTrailer();

  // --- The pass (pdf_pass.cpp) ----------------------------------------------------------
  bool DATOpen();
  bool RecordLoop();
  bool RunRecords(uint8_t first);
  bool Dispatch(int kind);
  bool HandleFORM();
  bool HandleSUBF();
  bool PDFSaveMdf(std::string_view name);
  // The record's first argument as a body length; false (reported) when it is none.
  bool ArgumentLength(int64_t& length);

  // --- Pages (pdf_pages.cpp) ------------------------------------------------------------
  bool HandlePAGE();
  bool HandlePGCT();
  bool ClosePageContent();
  bool WriteResourcesObject();
  // The entries of a Resources dictionary: ProcSet, fonts, images and (withForms) forms.
  std::string ResourceEntries(bool withForms) const;
  bool PDFSavePage(int32_t number);
  bool PDFRecurseIt(const std::vector<PageEntry>& items, const std::vector<int64_t>* leafCounts);
  bool WritePagesTree();

  // --- Resources (pdf_resources.cpp) -----------------------------------------------------
  bool HandleFontPart(int kind);
  bool HandleFONT();
  bool HandleXCMP();
  bool HandleXGRA();
  bool HandleXOBJ();
  bool HandleMacroRef(int kind);
  bool ExpandInlineMacro(int64_t length);

  // --- Bookmarks and outlines (pdf_bookmarks.cpp, pdf_outlines.cpp) ---------------------
  bool PDFReadBookmarkFile(std::FILE* file, const std::string& setName);
  void PDFSaveFieldname(int level, std::string name, uint8_t sort, std::string infoKey);
  bool HandleFELD();
  bool PDFBufferOutline(const std::string& title, int definition, int32_t symbolSet);
  bool MoveBufferedItems();
  bool MoveDefinition(std::size_t d);
  bool PDFSaveOutline(const OutlineItem& item);
  bool PDFSortOutlineList();
  bool WriteOutlines();
  bool WriteOutlineLevel(int level, std::size_t start, int32_t parent, int32_t& first, int32_t& last, int64_t& count,
                         int32_t& page);
  int ItemLevel(const OutlineItem& item) const { return fieldnames_[item.definition].level; }

  // --- Info dictionary (pdf_info.cpp) ---------------------------------------------------
  bool WriteInfoDictionary();
  bool PDFWriteInfoDictionaryEntries();

  // --- State ---------------------------------------------------------------------------
  PDFPassSettings settings_;
  bool failed_ = false;  // a write failed: nothing more reaches the file

  // Input: the preparation file and, while a FORM record is handled, its form resource
  // file, each read a buffer at a time; a preparation file that spilled to a temporary
  // file is taken from mapped windows of it instead, where the system allows.
  struct InputBuffer {
    PassBytes bytes;
    const uint8_t* data = nullptr;  // the bytes being read: bytes' own, or a window's
    std::size_t pos = 0;
    std::size_t len = 0;
  };
  port::File prep_;
  std::optional<port::MappedWindows> prepWindows_;
  InputBuffer prepIn_;
  port::File formStream_;  // the form resource file being processed, if any
  InputBuffer formIn_;
  InputBuffer* in_ = &prepIn_;  // the one being read
  int pushedBack_ = -1;  // a byte given back to the scanner, or -1
  uint8_t lastByte_ = 0;
  bool egraMode_ = false;
  bool scanEnded_ = false;  // the last scan met the end of the input
  std::string arg_;         // the last record's argument text
  int currentKind_ = 0;     // the record being handled; between records the one read last

  // Output: the file buffer, and the content of an open stream waiting for the
  // compressor. position_ counts the bytes already in the file.
  std::optional<port::AtomicFile> out_;
  PassBytes outBuf_;
  std::size_t outFill_ = 0;
  PassBytes zIn_;
  std::size_t zFill_ = 0;
  int64_t position_ = 0;
  bool compressing_ = false;
  int64_t streamBytes_ = 0;
  z_stream z_{};
  const port::ZlibApi* zlib_ = nullptr;  // loaded for the first stream zlib takes
  bool zActive_ = false;                 // made (deflateEnd is due)
  bool zReady_ = false;                  // made or reset for the open stream
  // The one-call compressor, at the level that matches PDFCompression's, and whether the
  // open stream still waits for it whole (else zlib streams it).
  struct WholeCompressorFree {
    void operator()(libdeflate_compressor* c) const;
  };
  std::unique_ptr<libdeflate_compressor, WholeCompressorFree> whole_;
  bool wholeStream_ = false;
  PassBytes wholeIn_;  // the content kept of a stream compressed whole, past the buffer
  std::size_t wholeFill_ = 0;
  PassBytes wholeOut_;  // its compressed bytes when the file buffer cannot take them
  bool headerDue_ = false;  // the open stream's zlib header is still to be written
  uint32_t adler_ = 1;      // the checksum of the open stream's content so far

  // Objects.
  int32_t lastObject_ = 0;
  std::vector<int64_t> objects_;  // offset per object number - 1; -1 unclaimed
  bool headerWritten_ = false;
  bool encodingWritten_ = false;
  int32_t catalog_ = 0;
  int32_t encoding_ = 0;
  int32_t pagesRoot_ = 0;
  int32_t outlinesNumber_ = 0;
  int32_t info_ = 0;
  int64_t xrefPosition_ = 0;

  // Forms.
  std::vector<MdfEntry> mdfs_;
  std::string currentForm_;
  bool skip_ = false;
  bool resourcesPending_ = false;

  // Pages.
  std::vector<PageEntry> pages_;
  int32_t resources_ = 0;
  int32_t contents_ = 0;
  int32_t length_ = 0;
  bool contentOpen_ = false;  // a page's content stream is being written

  // Resources of the current form.
  std::vector<NamedObject> fonts_, forms_, images_;
  int32_t pendingDescriptor_ = 0, pendingProgram_ = 0, pendingDescendant_ = 0, pendingCMap_ = 0, pendingWidths_ = 0,
          pendingCidToGid_ = 0;
  int32_t indexedColourSpace_ = 0;

  // Outlines.
  std::vector<FieldnameDef> fieldnames_;
  std::vector<OutlineItem> outlines_;
  int deepestLevel_ = 0;
  int lastBufferedPageCount_ = -1;
};

// "Fm%04d_%s": a form XObject name for page number and compiled-form name.
std::string NumberedName(int64_t number, std::string_view form);
void AppendNumberedName(std::string& out, int64_t number, std::string_view form);
// Reads a decimal number after white space and takes it off text.
bool ReadLong(std::string_view& text, int64_t& value);
// Decimal text of a number (locale-free).
std::string Num(int64_t v);
// v right-aligned in width characters, filled on the left with fill.
std::string PadNum(int64_t v, int width, char fill);

}  // namespace pdf
