// The layers a stream's bytes pass through. Each sees every read, write and position on
// its way to the layer below (its leader); the bottom one hands everything to the
// stream's platform implementation.
#pragma once

#include <cstdint>

#include "lib/platform/file.h"

class qvStreamFileImpl;

class qvStreamFileTransformer {
 public:
  qvStreamFileTransformer() = default;
  qvStreamFileTransformer(const qvStreamFileTransformer&) = default;
  qvStreamFileTransformer& operator=(const qvStreamFileTransformer&) = default;
  virtual ~qvStreamFileTransformer() = default;

  virtual qvStreamFileTransformer* Clone() const = 0;
  virtual int AtEof() const { return leader_->AtEof(); }
  virtual void ChangeSize(const qvFilePosition& size) { leader_->ChangeSize(size); }
  virtual void Flush() { leader_->Flush(); }
  // Counted from where this layer was pushed.
  virtual qvFilePosition GetPosition();
  virtual void SetPosition(const qvFilePosition& p);
  virtual uint32_t Read(void* to, uint32_t n) = 0;
  virtual void Write(const void* from, uint32_t n) = 0;
  virtual void Initialize(qvStreamFileTransformer* leader);
  virtual void Finalize() { leader_ = nullptr; }

  qvStreamFileTransformer* Leader() const { return leader_; }

 private:
  qvStreamFileTransformer* leader_ = nullptr;
  qvFilePosition origin_;
};

class qvTransparentStreamTransformer : public qvStreamFileTransformer {
 public:
  explicit qvTransparentStreamTransformer(qvStreamFileImpl* impl) : impl_(impl) {}
  qvStreamFileTransformer* Clone() const override { return new qvTransparentStreamTransformer(*this); }
  int AtEof() const override;
  void ChangeSize(const qvFilePosition& size) override;
  void Flush() override;
  qvFilePosition GetPosition() override;
  void SetPosition(const qvFilePosition& p) override;
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;
  void Initialize(qvStreamFileTransformer*) override {}
  void Finalize() override {}

 protected:
  qvStreamFileImpl* impl_;
};

// The bottom layer of a stream inside a structured file: it owns its implementation, which
// taking the layer down closes and deletes. A prototype that no stream pushed takes nothing
// down: the implementation stays its maker's.
class qvTransparentStructStreamTransformer : public qvTransparentStreamTransformer {
 public:
  explicit qvTransparentStructStreamTransformer(qvStreamFileImpl* impl) : qvTransparentStreamTransformer(impl) {}
  qvStreamFileTransformer* Clone() const override { return new qvTransparentStructStreamTransformer(*this); }
  // Closes (errors go on, the implementation goes either way), deletes and forgets it.
  void Finalize() override;
};

// Hands reads and writes to the leader unchanged.
class qvPassThroughStreamTransformer : public qvStreamFileTransformer {
 public:
  qvStreamFileTransformer* Clone() const override { return new qvPassThroughStreamTransformer(*this); }
  uint32_t Read(void* to, uint32_t n) override { return Leader()->Read(to, n); }
  void Write(const void* from, uint32_t n) override { Leader()->Write(from, n); }
};

// A window of length bytes from where it was pushed; writes are dropped.
class qvSubfileTransformer : public qvPassThroughStreamTransformer {
 public:
  explicit qvSubfileTransformer(uint32_t length) : length_(length) {}
  qvStreamFileTransformer* Clone() const override { return new qvSubfileTransformer(*this); }
  int AtEof() const override;
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void*, uint32_t) override {}

 private:
  uint32_t Remaining() const;
  uint32_t length_;
};

// Hides a block at the front of a stream that begins with its own length (4 bytes, most
// significant first); positions count from the end of the block.
class qvIgnoreSignatureStreamTransformer : public qvPassThroughStreamTransformer {
 public:
  qvStreamFileTransformer* Clone() const override { return new qvIgnoreSignatureStreamTransformer(); }
  // A length below 4 or past the end of the stream raises 16752.
  void Initialize(qvStreamFileTransformer* leader) override;
};
