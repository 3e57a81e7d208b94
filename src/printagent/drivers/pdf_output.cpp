// The PDF writer's output primitives, object numbering and file structure.
//
// All output goes through one file buffer of BufferSize bytes, sent to the file when it
// is full and at the end; offsets count the bytes sent and those waiting, so they are
// exact file positions without sending anything. While a page's content stream is
// written the content collects in a second buffer of the same size instead, which the
// deflate compressor takes and whose output joins the file buffer; the writer frames that
// output as a zlib stream itself (pdf_zlib_frame.h), with the header and checksum zlib's
// own framing would give. A stream of 1 KB to 256 KB (a page, as a rule) is kept whole and
// compressed by libdeflate once it ends, at the level that makes its output no larger
// than zlib's at the PDFCompression level (and in about half zlib's time); a shorter or
// longer one, or one within which an offset is asked for, is compressed by zlib at that
// level as it comes. Level 0 (no compression) is always zlib's stored blocks.
//
// Object numbers are given out by counting up from 1; the object array holds each
// object's offset (-1: a number no object claimed) for the cross-reference table:
//
//   xref LF  "0 " size LF
//   entry 0          "0000000002 65535 f " LF   (0000000000 once an encoding object exists)
//   entry k, in use  10-digit offset " 00000 n " LF
//   entry k, free    "0000000000 65535 f " LF   (and object 2 while no encoding was written)
//
// Every entry is exactly 20 bytes. The header record makes the catalog (1), reserves the
// encoding object (2, whose body the ENCD record brings) and the pages root (3).
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/pdf_object_text.h"
#include "printagent/drivers/pdf_pass.h"
#include "printagent/drivers/pdf_zlib_frame.h"
#include "runtime/log.h"

namespace pdf {

std::string Num(int64_t v) {
  std::string s;
  drivers::AppendInt(s, v);
  return s;
}

std::string PadNum(int64_t v, int width, char fill) {
  std::string s;
  drivers::AppendIntPadded(s, v, width, fill == '0');
  return s;
}

bool PDFWriter::PutByteDrain(uint8_t b) {
  return WriteDrain(std::string_view(reinterpret_cast<const char*>(&b), 1));
}

bool PDFWriter::WriteDrain(std::string_view text) {
  PassBytes& buffer = compressing_ ? zIn_ : outBuf_;
  std::size_t& fill = compressing_ ? zFill_ : outFill_;
  while (!text.empty()) {
    if (failed_) return false;
    if (fill >= buffer.size() && !(compressing_ ? TakeContent() : Flush())) return false;
    std::size_t n = std::min(text.size(), buffer.size() - fill);
    std::memcpy(buffer.data() + fill, text.data(), n);
    fill += n;
    text.remove_prefix(n);
  }
  return !failed_;
}

void PDFWriter::ReportWriteFailure() {
  MsgReportStr2(505, settings_.pdfFileName.c_str(), std::strerror(out_->error()));
}

bool PDFWriter::Flush() {
  if (failed_) return false;
  if (outFill_ == 0) return true;
  if (!out_->Write(std::string_view(reinterpret_cast<const char*>(outBuf_.data()), outFill_))) {
    ReportWriteFailure();
    failed_ = true;
    return false;
  }
  position_ += static_cast<int64_t>(outFill_);
  outFill_ = 0;
  return true;
}

// Compressed bytes that are not the compressor's own (the stream's header and checksum)
// join the file buffer as its output does, counted with it.
bool PDFWriter::PutStreamBytes(const uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    if (outFill_ >= outBuf_.size() && !Flush()) return false;
    const std::size_t piece = std::min(n, outBuf_.size() - outFill_);
    std::memcpy(outBuf_.data() + outFill_, bytes, piece);
    outFill_ += piece;
    streamBytes_ += static_cast<int64_t>(piece);
    bytes += piece;
    n -= piece;
  }
  return true;
}

namespace {

// A stream compressed whole holds at least a kilobyte (below that zlib packs a page of
// a few words as tightly and as fast; libdeflate's blocks came out a byte longer) and at
// most 256 KB, which bounds what it keeps: its content and the compressed bytes.
constexpr std::size_t kWholeAtLeast = 1024;
constexpr std::size_t kWholeAtMost = 256 * 1024;

}  // namespace

// The content buffer is full. A stream still to be compressed whole keeps its content so
// far beside the buffer while it stays within kWholeAtMost; otherwise zlib takes it.
bool PDFWriter::TakeContent() {
  if (wholeStream_ && wholeFill_ + zFill_ <= kWholeAtMost && KeepWhole()) return true;
  return Deflate(Z_NO_FLUSH);
}

// The content buffer's bytes joined to what the stream keeps; false when there is no
// memory for them (zlib then takes the stream).
bool PDFWriter::KeepWhole() {
  try {
    if (wholeIn_.size() < wholeFill_ + zFill_) wholeIn_.resize(std::max(wholeFill_ + zFill_, 2 * wholeIn_.size()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(wholeIn_.data() + wholeFill_, zIn_.data(), zFill_);
  wholeFill_ += zFill_;
  zFill_ = 0;
  return true;
}

// What is collected goes to the compressor. A stream still kept whole that ends within
// the bounds is compressed in one call; one that passes them, or within which an offset
// is asked for, goes to zlib from its first byte.
bool PDFWriter::Deflate(int flush) {
  if (failed_) return false;
  if (zFill_ == 0 && wholeFill_ == 0 && flush == Z_NO_FLUSH) return true;
  if (wholeStream_) {
    const std::size_t total = wholeFill_ + zFill_;
    if (flush == Z_FINISH && total >= kWholeAtLeast && total <= kWholeAtMost) return DeflateWhole();
    if (!LeaveWhole()) return false;
  }
  if (zFill_ == 0 && flush == Z_NO_FLUSH) return true;
  if (!DeflateBytes(zIn_.data(), zFill_, flush)) return false;
  zFill_ = 0;
  return true;
}

// zlib takes the stream kept whole so far, from its first byte.
bool PDFWriter::LeaveWhole() {
  wholeStream_ = false;
  if (wholeFill_ > 0 && !DeflateBytes(wholeIn_.data(), wholeFill_, Z_NO_FLUSH)) return false;
  wholeFill_ = 0;
  return true;
}

// The compressor writes into the free end of the file buffer, which is sent whenever the
// compressor fills it. A finishing call always runs, so the stream is ended even when no
// content waits. The first call that runs the compressor puts the stream's header before
// its output, and the finishing one the checksum after it: the bytes and the points where
// they appear are the ones zlib's own framing gives.
bool PDFWriter::PutZlibHeader() {
  if (!headerDue_) return true;
  const uint16_t header = ZlibHeader(settings_.pdfCompression);
  const uint8_t bytes[2] = {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
  headerDue_ = false;
  return PutStreamBytes(bytes, 2);
}

bool PDFWriter::PutZlibChecksum() {
  const uint8_t bytes[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                            static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
  return PutStreamBytes(bytes, 4);
}

bool PDFWriter::DeflateBytes(uint8_t* bytes, std::size_t n, int flush) {
  if (!PutZlibHeader() || !ReadyZlib()) return false;
  adler_ = Adler32(adler_, bytes, n);
  z_.next_in = bytes;
  z_.avail_in = static_cast<uInt>(n);
  int r;
  do {
    if (outFill_ >= outBuf_.size() && !Flush()) return false;
    z_.next_out = outBuf_.data() + outFill_;
    z_.avail_out = static_cast<uInt>(outBuf_.size() - outFill_);
    r = zlib_->runDeflate(&z_, flush);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      MsgReportInt(518, r);
      failed_ = true;
      return false;
    }
    const std::size_t produced = outBuf_.size() - outFill_ - z_.avail_out;
    outFill_ += produced;
    streamBytes_ += static_cast<int64_t>(produced);
  } while (z_.avail_out == 0 && r != Z_STREAM_END);
  return r != Z_STREAM_END || PutZlibChecksum();
}

// The whole stream in one call: into the file buffer when its free end can take the
// most the content can come to, else into a buffer of that size copied there (the same
// bytes either way, so the file does not depend on BufferSize).
bool PDFWriter::DeflateWhole() {
  if (wholeFill_ > 0 && !KeepWhole()) return LeaveWhole() && Deflate(Z_FINISH);
  uint8_t* in = wholeFill_ > 0 ? wholeIn_.data() : zIn_.data();
  const std::size_t n = wholeFill_ > 0 ? wholeFill_ : zFill_;
  if (!PutZlibHeader()) return false;
  const std::size_t bound = libdeflate_deflate_compress_bound(whole_.get(), n);
  std::size_t produced = 0;
  if (outBuf_.size() - outFill_ >= bound) {
    produced = libdeflate_deflate_compress(whole_.get(), in, n, outBuf_.data() + outFill_, bound);
    outFill_ += produced;
    streamBytes_ += static_cast<int64_t>(produced);
  } else {
    try {
      if (wholeOut_.size() < bound) wholeOut_.resize(bound);
    } catch (const std::bad_alloc&) {
      MsgReportStr(-163, "PDFWriter - not enough memory to compress a page's content");
      failed_ = true;
      return false;
    }
    produced = libdeflate_deflate_compress(whole_.get(), in, n, wholeOut_.data(), bound);
    if (!PutStreamBytes(wholeOut_.data(), produced)) return false;
  }
  wholeStream_ = false;
  zFill_ = 0;
  wholeFill_ = 0;
  if (produced == 0) {  // never, with room for the bound
    MsgReportInt(518, 0);
    failed_ = true;
    return false;
  }
  adler_ = Adler32(adler_, in, n);
  return PutZlibChecksum();
}

// The offset of the next byte of the file: what was sent and what waits in the buffer.
// Within a content stream the content given so far is compressed first, as an offset
// taken there has always counted it.
bool PDFWriter::CurrentOffset(int64_t& offset) {
  offset = 0;
  if (failed_ || (compressing_ && !Deflate(Z_NO_FLUSH))) return false;
  offset = position_ + static_cast<int64_t>(outFill_);
  return true;
}

// A place still in the buffer is patched there; one already sent, in the file, with the
// buffer left to fill (only a place on both sides of the boundary sends it first).
bool PDFWriter::PatchAt(int64_t offset, std::string_view text) {
  if (failed_ || (compressing_ && !Deflate(Z_NO_FLUSH))) return false;
  const auto size = static_cast<int64_t>(text.size());
  if (offset >= position_ && offset + size <= position_ + static_cast<int64_t>(outFill_)) {
    std::memcpy(outBuf_.data() + (offset - position_), text.data(), text.size());
    return true;
  }
  if (offset < position_ && offset + size > position_ && !Flush()) return false;
  if (offset < 0 || offset + size > position_ || !out_->WriteAt(static_cast<uint64_t>(offset), text)) {
    if (out_->error() != 0)
      ReportWriteFailure();
    else
      MsgReport(507);
    failed_ = true;
    return false;
  }
  return true;
}

void PDFWriter::WholeCompressorFree::operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }

namespace {

// The libdeflate level whose streams are no larger than zlib's at PDFCompression level
// (1-9; -1 is zlib's default, 6), 0 for none. Measured on the content streams of invoice
// pages (text objects, their fonts and places): libdeflate's levels 1, 4, 5 and 6 came
// out 0.8% below zlib's 1-2, 5.7% below 3-4, 0.8% below 5-6 and 0.6% below 7-9, in
// 55-75% of zlib's time (level 6 against zlib's 9: 19 against 35 microseconds a page).
int WholeLevel(int level) {
  static constexpr int kLevels[10] = {0, 1, 1, 4, 4, 5, 5, 6, 6, 6};
  if (level == Z_DEFAULT_COMPRESSION) level = 6;
  return level >= 1 && level <= 9 ? kLevels[level] : 0;
}

}  // namespace

const port::ZlibApi* Zlib() {
  std::string name, error;
  const port::ZlibApi* api = port::Zlib(name, error);
  if (api == nullptr) MsgReportStr2(538, name.c_str(), error.c_str());
  return api;
}

// One deflate state serves every content stream of the pass that zlib compresses: a reset
// between pages gives the same stream as a fresh start without allocating the
// compressor's window anew for each page. It is deflateInit's (a 32 KB window, memory
// level 8, the default strategy) without zlib's framing, which Deflate adds. It is made,
// or reset, when a stream first gives zlib bytes: a document whose streams all go to the
// one-call compressor (a page or two of an invoice) never loads zlib (port/zlib_library.h) nor
// pays for the quarter megabyte it allocates and the hash table it clears, which a job of
// one page felt as some 20 pages of fresh memory faulted in.
bool PDFWriter::ReadyZlib() {
  if (zReady_) return true;
  if (!zlib_ && !(zlib_ = Zlib())) {
    failed_ = true;
    return false;
  }
  constexpr int kRawWindowBits = -MAX_WBITS;
  constexpr int kMemoryLevel = 8;
  int r = zActive_ ? zlib_->resetDeflate(&z_)
                   : zlib_->initDeflate(&z_, settings_.pdfCompression, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                                         Z_DEFAULT_STRATEGY, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  if (r != Z_OK) {
    MsgReportInt(518, r);
    failed_ = true;
    return false;
  }
  zActive_ = zReady_ = true;
  return true;
}

// The one-call compressor is made once a pass, when the level has one; when it cannot be
// made, zlib compresses every stream.
bool PDFWriter::StartCompression() {
  if (failed_) return false;
  zReady_ = false;
  if (!whole_ && WholeLevel(settings_.pdfCompression) > 0)
    whole_.reset(libdeflate_alloc_compressor(WholeLevel(settings_.pdfCompression)));
  wholeStream_ = whole_ != nullptr;
  wholeFill_ = 0;
  compressing_ = true;
  zFill_ = 0;
  streamBytes_ = 0;
  adler_ = 1;
  headerDue_ = true;
  return true;
}

bool PDFWriter::EndCompression() {
  if (!compressing_) return true;
  const bool ok = Deflate(Z_FINISH);
  compressing_ = false;
  return ok;
}

bool PDFWriter::EnsureLineEnd() {
  if (lastByte_ == '\r' || lastByte_ == '\n') return true;
  return Write("\n");
}

bool PDFWriter::PDFSaveObject(int32_t number) {
  int64_t offset;
  if (number <= 0 || !CurrentOffset(offset)) return false;
  try {
    if (static_cast<std::size_t>(number) > objects_.size()) objects_.resize(static_cast<std::size_t>(number), -1);
  } catch (const std::bad_alloc&) {
    MsgReportStr(-163, objects_.empty() ? "PDFSaveObject - not enough memory for Object Array"
                                        : "PDFSaveObject - trying to extend Object Array");
    return false;
  }
  objects_[static_cast<std::size_t>(number) - 1] = offset;
  return true;
}

bool PDFWriter::BeginObject(int32_t number) {
  ObjectText<7 + kNumberRoom> line;
  line << number << " 0 obj\n";
  return PDFSaveObject(number) && Write(line.view());
}

bool PDFWriter::HandleHEDR() {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  if (headerWritten_) return SkipBody(length);
  if (!CopyBody(length) || !EnsureLineEnd()) return false;
  headerWritten_ = true;
  catalog_ = NewObjectNumber();
  if (!BeginObject(catalog_)) return false;
  encoding_ = NewObjectNumber();
  if (!PDFSaveObject(encoding_)) return false;
  pagesRoot_ = NewObjectNumber();
  if (!PDFSaveObject(pagesRoot_)) return false;
  std::string text = "<<\n/Type /Catalog\n/Pages " + Num(pagesRoot_) + " 0 R\n";
  if (!settings_.bookmarkFile.empty()) {
    outlinesNumber_ = NewObjectNumber();
    text += "/PageMode /UseOutlines\n/Outlines " + Num(outlinesNumber_) + " 0 R\n";
  }
  text += ">>\nendobj\n";
  return Write(text);
}

bool PDFWriter::HandleENCD() {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  if (encodingWritten_) return SkipBody(length);
  if (!PDFSaveObject(encoding_)) return false;
  encodingWritten_ = true;
  return CopyBody(length) && EnsureLineEnd();
}

// The entries are made in a piece of the stack a few hundred at a time, each offset's ten
// digits put in place; one of more digits (a file past 10^10 bytes) is given all of them.
bool PDFWriter::WriteXref() {
  if (!CurrentOffset(xrefPosition_)) return false;
  std::string text = "xref\n0 " + Num(lastObject_ + 1) + "\n";
  text += PadNum(encodingWritten_ ? 0 : 2, 10, '0') + " 65535 f \n";
  if (!Write(text)) return false;
  constexpr std::size_t kEntry = 20;
  constexpr int64_t kTenDigits = 10000000000;
  char piece[kEntry * 256];
  std::size_t used = 0;
  for (int32_t k = 1; k <= lastObject_; ++k) {
    if (used + kEntry > sizeof piece) {
      if (!Write(std::string_view(piece, used))) return false;
      used = 0;
    }
    std::size_t i = static_cast<std::size_t>(k) - 1;
    bool free = (k == encoding_ && !encodingWritten_) || i >= objects_.size() || objects_[i] < 0;
    char* entry = piece + used;
    if (free) {
      std::memcpy(entry, "0000000000 65535 f \n", kEntry);
    } else if (objects_[i] < kTenDigits) {
      int64_t v = objects_[i];
      for (int d = 9; d >= 0; --d, v /= 10) entry[d] = static_cast<char>('0' + v % 10);
      std::memcpy(entry + 10, " 00000 n \n", kEntry - 10);
    } else {
      if (!Write(std::string_view(piece, used)) || !Write(PadNum(objects_[i], 10, '0') + " 00000 n \n")) return false;
      used = 0;
      continue;
    }
    used += kEntry;
  }
  return Write(std::string_view(piece, used));
}

bool PDFWriter::WriteTrailer() {
  std::string text = "trailer\n<<\n/Size " + Num(lastObject_ + 1) + "\n/Root " + Num(catalog_) + " 0 R\n";
  if (info_ != 0) text += "/Info " + Num(info_) + " 0 R\n";
  text += ">>\nstartxref\n" + Num(xrefPosition_) + "\n%%EOF\n";
  return Write(text);
}

}  // namespace pdf
