// qvStreamFile: the stream of every class library. Bytes go through a stack of
// transformers to a platform implementation; binary access is buffered (1000 bytes in,
// 1000 bytes out). Numbers are written least significant byte first, or as variable-length
// numbers:
//
//   unsigned  7 bits a byte, most significant first, 0x80 on every byte but the last
//             127 -> 7F, 128 -> 81 00, 0xFFFFFFFF -> 8F FF FF FF 7F
//   signed    the last byte holds 6 bits and the sign (0x40), of the value or, when
//             negative, of its complement: -1 -> 40, 63 -> 3F, 64 -> 81 00, -65 -> 81 40
//
// Text lines go through the stream's own converter, which switches to UTF-8 or UTF-16
// when a line starts with a byte-order mark.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/platform/file.h"
#include "lib/platform/stream_handle.h"

class qvStreamFileImpl;
class qvStreamFileTransformer;

class qvStreamFile : public qvFile {
 public:
  static constexpr uint32_t kBufferSize = 1000;

  qvStreamFile();
  // Closes the stream if it is open; errors are dropped.
  ~qvStreamFile() override;

  int IsOpen() const override { return !transformers_.empty(); }
  // Opens the stream over a handle (an open stream is closed first); the handle's kind
  // picks the implementation, 16656 when none fits or it does not take the handle.
  void Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode& mode);
  // Writes out what is buffered, takes every layer down and gives the handle back.
  qvStreamVariant Detach();
  int AtEof() const { return eof_; }
  void Flush();
  void ChangeSize(const qvFilePosition& size);
  qvFilePosition Position();
  void Position(const qvFilePosition& to);

  uint32_t Read(void* to, uint32_t n);
  void Write(const void* from, uint32_t n);
  void Write(char c) { Write(static_cast<const void*>(&c), 1u); }
  void Write(unsigned char c) { Write(static_cast<const void*>(&c), 1u); }
  int Read(char* c) { return Read(static_cast<void*>(c), 1u) == 1; }
  int Read(unsigned char* c) { return Read(static_cast<void*>(c), 1u) == 1; }

  qvStreamFile& operator<<(char v) { return Write(v), *this; }
  qvStreamFile& operator<<(unsigned char v) { return Write(v), *this; }
  qvStreamFile& operator<<(int16_t v) { return Fixed(static_cast<uint16_t>(v), 2); }
  qvStreamFile& operator<<(uint16_t v) { return Fixed(v, 2); }
  qvStreamFile& operator<<(int32_t v) { return Fixed(static_cast<uint32_t>(v), 4); }
  qvStreamFile& operator<<(uint32_t v) { return Fixed(v, 4); }
  qvStreamFile& operator>>(char& v) { return Read(static_cast<void*>(&v), 1u), *this; }
  qvStreamFile& operator>>(unsigned char& v) { return Read(static_cast<void*>(&v), 1u), *this; }
  qvStreamFile& operator>>(int16_t& v);
  qvStreamFile& operator>>(uint16_t& v);
  qvStreamFile& operator>>(int32_t& v);
  qvStreamFile& operator>>(uint32_t& v);

  void WriteNum(uint32_t v);
  void WriteNum(uint16_t v) { WriteNum(uint32_t{v}); }
  void WriteNum(unsigned char v) { WriteNum(uint32_t{v}); }
  void WriteNum(int32_t v);
  void WriteNum(int16_t v) { WriteNum(int32_t{v}); }
  void WriteNum(char v) { WriteNum(int32_t{static_cast<signed char>(v)}); }
  // A value that does not fit the target raises 16650 (after the truncated value is
  // stored); the data ending inside a number raises 16651.
  void ReadNum(uint32_t* v);
  void ReadNum(uint16_t* v);
  void ReadNum(unsigned char* v);
  void ReadNum(int32_t* v);
  void ReadNum(int16_t* v);
  void ReadNum(char* v);

  // A line: binary streams end every line with CR LF, text streams with LF.
  void Write(const qvString& text, int newline);
  // The same for count UCS-2 units (no terminator needed).
  void Write(const char16_t* text, uint32_t count, int newline);
  // One line without its end (LF, CR LF, a lone CR or a 0).
  void Read(qvString& line);
  // Whether the last line Read ended at a 0 (a byte, or a unit of a wide stream) rather
  // than a line end, so that a reader that keeps zeros in its text can join it on.
  int LineEndedAtZero() const { return endedAtZero_; }

  // The whole remaining stream as lines joined by LF; chunk (0: 1024) is the growth step.
  void ReadFile(qvString& text, uint32_t chunk);
  void CopyTheFile(qvStreamFile& from);
  void CopyTheFile(const qvFileId& from);
  static void CopyTheFile(const qvFileId& to, const qvFileId& from);
  // Opens whole's file again to read the length bytes at offset as a stream of its own.
  void OpenAsSubfile(qvStreamFile& whole, uint32_t offset, uint32_t length);

  void CharConverter(const qvCharConverter* c);
  const qvCharConverter* CharConverter() const { return converter_.get(); }
  // Counts the converters set (a byte-order mark's too): text read before and after
  // differs in its count.
  uint32_t ConverterGeneration() const { return converterGeneration_; }

  // Records: each open record collects its bytes in a buffer of its own, so that its length
  // can go in front (see stream_records.cpp).
  void BeginSerialize();
  void EndSerialize();
  void BeginDeserialize();
  void EndDeserialize();
  // Refuses, with 16670, a count of items of at least minBytes each that cannot fit what is
  // left to read: the innermost open record's rest, and the rest of the data when the stream
  // can tell its end. Readers call it before they allocate for a count they read.
  void CheckRecordCount(uint32_t count, uint32_t minBytes);
  void PushInCount(uint32_t n);
  void* Fixup();
  void AddFixup(void* f);
  void FixupValue(void* f);
  void EnableInBuffering() { recordReading_ = 1; }
  void DisableInBuffering() { recordReading_ = 0; }
  void ClearOutBuffering();
  void ClearInBuffering() { inRecords_.clear(); }
  void ClearBuffering() {
    ClearOutBuffering();
    ClearInBuffering();
  }
  uint32_t BuffUsed() const { return static_cast<uint32_t>(out_.size()); }

  void PushTransformer(const qvStreamFileTransformer& t);
  void PopTransformer();

 protected:
  void DoClose() override;
  // Asks container for its stream name, whose bottom layer it pushes here.
  void DoOpen(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) override;
  void DoOpen(const qvString& name, const qvFileMode& mode) override;

 private:
  qvStreamFileTransformer& Top() const;
  qvStreamFile& Fixed(uint32_t v, int bytes);
  uint32_t ReadFixed(int bytes);
  int64_t ReadVariable(int isSigned);
  void FlushBuffer();
  void StartOver(std::unique_ptr<qvStreamFileImpl> impl);
  std::exception_ptr TakeDown();
  void FixPosition();
  void FlushBufferQuickly();
  void FlushOutBuffering();
  void ApplyFixups();

  struct InRecord {
    uint32_t length;
    int32_t start;
    uint32_t skipEnd, skipBegin;
  };
  struct FileOffset {
    int32_t valueOffset = 0;
    int16_t valueLevel = -1;
    int32_t placeOffset = 0;
    int16_t placeLevel = -1;
  };

  std::vector<std::unique_ptr<qvStreamFileTransformer>> transformers_;
  std::unique_ptr<qvStreamFileImpl> impl_;
  unsigned char in_[kBufferSize];
  uint32_t inIndex_ = 0, inCount_ = 0;
  int32_t inStart_ = 0;
  std::vector<unsigned char> out_;  // the current buffer: the file's, or the innermost record's
  size_t outEnd_ = 0;               // where the next byte goes; below the size while fix-ups write
  std::vector<unsigned char> flushing_;  // the bytes being written out, kept for its room
  std::vector<std::vector<unsigned char>> outStack_;
  std::vector<std::unique_ptr<FileOffset>> fixups_;
  std::vector<InRecord> inRecords_;
  int serializing_ = 0, applying_ = 0, fixing_ = 0, recordReading_ = 1;
  int eof_ = 0;
  int reading_ = 1;
  std::unique_ptr<qvCharConverter> converter_;
  int wide_ = 0;
  int endedAtZero_ = 0;
  // Whether the converter turns every byte 1-0x7F into the unit of the same number and
  // back (-1: not asked yet); lines of such bytes then bypass it.
  int asciiSame_ = -1;
  uint32_t converterGeneration_ = 0;
  int AsciiSame();
  // A line ending in LF, CR LF or 0 inside the input buffer, with no CR or 0 before that
  // end, taken whole (its bytes from 0x80 up through the converter, in one conversion); 0
  // (nothing taken) when the line is not of that kind, reaches past the buffer, or may
  // begin with a byte-order mark.
  int ReadAsciiLine(qvString& line);
  // count units (no 0 among them) through the converter, written.
  void WriteConverted(const char16_t* units, uint32_t count);
  uint32_t byteOrder_ = 2;  // 0 big-endian, 1 little-endian, 2 undecided
};
