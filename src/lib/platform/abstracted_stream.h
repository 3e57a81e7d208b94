// qvAbstractedStream: one read/write/position view over either a whole stream file or a
// single transformer layer, so that code can work on a layer as on a stream.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/platform/file.h"

// Declared without their headers, since the views here only keep pointers to them.
class qvStreamFile;
class qvStreamFileTransformer;

// The interface both views share. The virtual destructor is needed because qvAbstractedStream
// deletes its view through this type.
class qvAbstractedStreamBase {
 public:
  virtual ~qvAbstractedStreamBase() = default;
  virtual qvAbstractedStreamBase* Clone() const = 0;
  virtual uint32_t Read(void* to, uint32_t n) = 0;
  virtual void Write(const void* from, uint32_t n) = 0;
  virtual qvFilePosition Position() = 0;
  virtual void SetPosition(const qvFilePosition& p) = 0;
  virtual int AtEof() const = 0;
};

class qvAbstractedStreamFile : public qvAbstractedStreamBase {
 public:
  explicit qvAbstractedStreamFile(qvStreamFile& s) : stream_(&s) {}
  // Copies the pointer, not the stream: the clone works on the same stream file and so shares its
  // position.
  qvAbstractedStreamBase* Clone() const override { return new qvAbstractedStreamFile(*stream_); }
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;
  qvFilePosition Position() override;
  void SetPosition(const qvFilePosition& p) override;
  int AtEof() const override;

 private:
  // Not owned: the stream file must outlive this view and its clones.
  qvStreamFile* stream_;
};

class qvAbstractedTransformer : public qvAbstractedStreamBase {
 public:
  explicit qvAbstractedTransformer(qvStreamFileTransformer& t) : layer_(&t) {}
  qvAbstractedStreamBase* Clone() const override { return new qvAbstractedTransformer(*layer_); }
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;
  qvFilePosition Position() override;
  void SetPosition(const qvFilePosition& p) override;
  int AtEof() const override;

 private:
  // Not owned either, so the layer must outlive every view made over it.
  qvStreamFileTransformer* layer_;
};

class qvAbstractedStream {
 public:
  explicit qvAbstractedStream(qvStreamFile& s) : view_(new qvAbstractedStreamFile(s)) {}
  explicit qvAbstractedStream(qvStreamFileTransformer& t) : view_(new qvAbstractedTransformer(t)) {}
  // A copy gets its own view object over the same stream or layer. Reading 10 bytes through the
  // copy therefore moves the original on by 10 as well.
  qvAbstractedStream(const qvAbstractedStream& o) : view_(o.view_->Clone()) {}
  qvAbstractedStream& operator=(const qvAbstractedStream& o) {
    // The clone is made before reset drops the old view, so a failed allocation leaves this object
    // as it was.
    if (this != &o) view_.reset(o.view_->Clone());
    return *this;
  }
  uint32_t Read(void* to, uint32_t n) { return view_->Read(to, n); }
  void Write(const void* from, uint32_t n) { view_->Write(from, n); }
  qvFilePosition Position() { return view_->Position(); }
  void SetPosition(const qvFilePosition& p) { view_->SetPosition(p); }
  int AtEof() const { return view_->AtEof(); }

 private:
  // Never null: both constructors set it, and declaring the copy operations leaves the class
  // without implicit moves that could empty it.
  std::unique_ptr<qvAbstractedStreamBase> view_;
};
