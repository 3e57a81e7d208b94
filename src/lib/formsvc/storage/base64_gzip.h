// Base64+gzip stream transformers. Pushed on a qvStreamFile, qvBase64GZipRead makes the
// stream read the uncompressed bytes of base64 text below it; qvBase64GZipWrite compresses
// what is written and, when it is taken down, writes the base64 text below it. Both work
// through a temporary gzip file that only they hold open (see base64_gzip_read.cpp for the
// layout).
#pragma once

#include <cstdint>
#include <memory>

#include "lib/platform/stream_transformer.h"

class qvBase64GZipRead : public qvStreamFileTransformer {
 public:
  static constexpr uint32_t BASE64BUFSIZE = 1024;
  static constexpr uint32_t DECODEBUFSIZE = 128;

  qvBase64GZipRead();
  // A copy takes the base fields only: each stream decodes into a file of its own.
  qvBase64GZipRead(const qvBase64GZipRead& o);
  qvBase64GZipRead& operator=(const qvBase64GZipRead&) { return *this; }
  ~qvBase64GZipRead() override;

  qvStreamFileTransformer* Clone() const override { return new qvBase64GZipRead(*this); }
  int AtEof() const override;
  void ChangeSize(const qvFilePosition&) override {}
  void Flush() override {}
  qvFilePosition GetPosition() override;
  void SetPosition(const qvFilePosition& p) override;
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void*, uint32_t) override {}
  void Initialize(qvStreamFileTransformer* leader) override;
  void Finalize() override;

  // The most uncompressed bytes a stream may read through a reader: small input must not
  // expand without bound.
  static uint64_t MaxInflated();
  static void MaxInflated(uint64_t bytes);
  static constexpr uint64_t kDefaultMaxInflated = uint64_t{1} << 30;

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

class qvBase64GZipWrite : public qvStreamFileTransformer {
 public:
  static constexpr uint32_t BASE64BUFSIZE = 1024;

  qvBase64GZipWrite();
  qvBase64GZipWrite(const qvBase64GZipWrite& o);
  qvBase64GZipWrite& operator=(const qvBase64GZipWrite&) { return *this; }
  ~qvBase64GZipWrite() override;

  qvStreamFileTransformer* Clone() const override { return new qvBase64GZipWrite(*this); }
  int AtEof() const override { return 0; }
  void ChangeSize(const qvFilePosition&) override {}
  void Flush() override {}
  qvFilePosition GetPosition() override;
  void SetPosition(const qvFilePosition& p) override;
  uint32_t Read(void*, uint32_t) override { return 0; }
  void Write(const void* from, uint32_t n) override;
  void Initialize(qvStreamFileTransformer* leader) override;
  void Finalize() override;

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};
