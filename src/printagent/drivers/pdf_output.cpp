// The PDF writer's output primitives, object numbering and file structure.
//
// All output goes through one file buffer of BufferSize bytes, sent to the file when it
// is full and at the end; offsets count the bytes sent and those waiting, so they are
// exact file positions without sending anything. While a page's content stream is
// written the content collects in a second buffer of the same size instead, which the
// deflate compressor (at the PDFCompression level) takes a buffer at a time and whose
// output joins the file buffer; the writer frames that output as a zlib stream itself
// (pdf_zlib_frame.h), with the very bytes zlib's own framing would give. Object numbers are given out by counting up from 1; the
// object array holds each object's offset (-1: a number no object claimed) for the
// cross-reference table:
//
//   xref LF  "0 " size LF
//   entry 0          "0000000002 65535 f " LF   (0000000000 once an encoding object exists)
//   entry k, in use  10-digit offset " 00000 n " LF
//   entry k, free    "0000000000 65535 f " LF   (and object 2 while no encoding was written)
//
// Every entry is exactly 20 bytes. The header record makes the catalog (1), reserves the
// encoding object (2, whose body the ENCD record brings) and the pages root (3).
#include <algorithm>
#include <cstring>
#include <new>

#include "printagent/drivers/device_text.h"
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
    if (fill >= buffer.size() && !(compressing_ ? Deflate(Z_NO_FLUSH) : Flush())) return false;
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

// The compressor writes into the free end of the file buffer, which is sent whenever the
// compressor fills it. A finishing call always runs, so the stream is ended even when no
// content waits; a call without finishing and with nothing to give does nothing. The
// first call that runs the compressor puts the stream's header before its output, and the
// finishing one the checksum after it: the bytes and the points where they appear are the
// ones zlib's own framing gives.
bool PDFWriter::Deflate(int flush) {
  if (failed_) return false;
  if (zFill_ == 0 && flush == Z_NO_FLUSH) return true;
  if (headerDue_) {
    const uint16_t header = ZlibHeader(settings_.pdfCompression);
    const uint8_t bytes[2] = {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
    if (!PutStreamBytes(bytes, 2)) return false;
    headerDue_ = false;
  }
  adler_ = Adler32(adler_, zIn_.data(), zFill_);
  z_.next_in = zIn_.data();
  z_.avail_in = static_cast<uInt>(zFill_);
  int r;
  do {
    if (outFill_ >= outBuf_.size() && !Flush()) return false;
    z_.next_out = outBuf_.data() + outFill_;
    z_.avail_out = static_cast<uInt>(outBuf_.size() - outFill_);
    r = deflate(&z_, flush);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      MsgReportInt(518, r);
      failed_ = true;
      return false;
    }
    const std::size_t produced = outBuf_.size() - outFill_ - z_.avail_out;
    outFill_ += produced;
    streamBytes_ += static_cast<int64_t>(produced);
  } while (z_.avail_out == 0 && r != Z_STREAM_END);
  zFill_ = 0;
  if (r == Z_STREAM_END) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                              static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
    if (!PutStreamBytes(bytes, 4)) return false;
  }
  return true;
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

// One deflate state serves every content stream of the pass: a reset between pages gives
// the same stream as a fresh start without allocating the compressor's window anew for
// each page. It is deflateInit's (a 32 KB window, memory level 8, the default strategy)
// without zlib's framing, which Deflate adds.
bool PDFWriter::StartCompression() {
  if (failed_) return false;
  constexpr int kRawWindowBits = -MAX_WBITS;
  constexpr int kMemoryLevel = 8;
  int r = zActive_ ? deflateReset(&z_)
                   : deflateInit2(&z_, settings_.pdfCompression, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                                  Z_DEFAULT_STRATEGY);
  if (r != Z_OK) {
    MsgReportInt(518, r);
    return false;
  }
  zActive_ = true;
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

bool PDFWriter::BeginObject(int32_t number) { return PDFSaveObject(number) && Write(Num(number) + " 0 obj\n"); }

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
