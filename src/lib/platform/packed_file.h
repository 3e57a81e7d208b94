// Packed files: several files carried in one, as forms exchange mails a form with its data
// and attachments. qvPackedFileMin writes and reads the format; qvPackedFile adds a
// security layer in front of it. qvEncrypt4 scrambles the contents by a one-byte method
// code stored in the file (packed_file.cpp holds the layout).
//
// The names stored in a packed file come from outside: they are reported by
// OriginalFiles(), never used here as paths, and callers must treat them as outside input.
#pragma once

#include <cstdint>

#include "lib/core/collection.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_transformer.h"

class qvSecurityContext;
class qvStreamFile;

// A length-preserving scrambler: each byte is XORed with a key byte drawn from the method
// code and the byte's position in the layer below, so any part reads back after a seek.
// Method 0 leaves the bytes as they are. It hides contents from a casual look and from
// nothing else: it is not encryption.
class qvEncrypt4 : public qvStreamFileTransformer {
 public:
  explicit qvEncrypt4(unsigned char method) : method_(method) {}
  qvStreamFileTransformer* Clone() const override { return new qvEncrypt4(*this); }
  qvFilePosition GetPosition() override { return Leader()->GetPosition(); }
  void SetPosition(const qvFilePosition& p) override { Leader()->SetPosition(p); }
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;

  // The key byte of a position.
  static unsigned char Key(unsigned char method, uint32_t position);

 private:
  void Convert(unsigned char* dst, const unsigned char* src, uint32_t length, uint32_t position) const;

  unsigned char method_;
};

class qvPackedFileMin {
 public:
  qvPackedFileMin();
  qvPackedFileMin(const qvPackedFileMin&) = delete;
  qvPackedFileMin& operator=(const qvPackedFileMin&) = delete;
  virtual ~qvPackedFileMin() = default;

  void Header(const qvString& text) { header_ = text; }
  void Encryption(int method) { method_ = method; }
  int Encryption() const { return method_; }

  // Writes target (a temporary file beside it, renamed at the end): files[i] stored under
  // its own name or names[i] when that is given and not empty.
  void PackFiles(const qvFileId& target, const qvCollection<qvFileId>& files, const qvCollection<qvFileId>* names);
  // Extracts every member of packed into a new temporary file. A damaged table raises
  // 16756, a short or different header 16754 or 16755.
  void UnpackFiles(const qvFileId& packed);

  qvArray<qvFileId>& CurrentFiles() { return current_; }
  qvArray<qvFileId>& OriginalFiles() { return original_; }

 protected:
  virtual void WriteSecurity(qvStreamFile&) {}
  virtual void ReadSecurity(qvStreamFile&) {}

  void WriteHeader(qvStreamFile& s);
  void ReadHeader(qvStreamFile& s);
  void WriteEncryption(qvStreamFile& s);
  void ReadEncryption(qvStreamFile& s);
  void WriteFilePositions(qvStreamFile& s, const qvArray<int32_t>& positions);
  void ReadFilePositions(qvStreamFile& s, qvArray<int32_t>& positions);
  void WriteFilenames(qvStreamFile& s, qvArray<int32_t>& positions);
  void ReadFilenames(qvStreamFile& s, const qvArray<int32_t>& positions, int32_t size);
  void PackOneFile(qvStreamFile& s, const qvFileId& file);
  void UnpackOneFile(qvStreamFile& s, int32_t position, int32_t size, const qvFileId& to);
  void CreateTempNames(const qvArray<int32_t>& contents);
  int32_t FileSize(const qvArray<int32_t>& contents, uint32_t index, int32_t end) const;

 private:
  qvArray<qvFileId> current_;
  qvArray<qvFileId> original_;
  qvString header_;
  int32_t method_ = 0;
};

class qvPackedFile : public qvPackedFileMin {
 public:
  void Pack(const qvFileId& target, qvSecurityContext& context, const qvCollection<qvFileId>& files,
            const qvCollection<qvFileId>* names);
  void Unpack(const qvFileId& packed, qvSecurityContext* context);

 protected:
  void WriteSecurity(qvStreamFile& s) override;
  void ReadSecurity(qvStreamFile& s) override;

 private:
  qvSecurityContext* writeContext_ = nullptr;
  qvSecurityContext* readContext_ = nullptr;
};
