// The platform side of a stream: qvFileImpl opens and closes, qvStreamFileImpl moves the
// bytes, qvStdioStreamFileImpl does both over a C run-time file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "lib/core/qvstring.h"
#include "lib/platform/file.h"
#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_handle.h"

class qvFileImpl {
 public:
  qvFileImpl() = default;
  qvFileImpl(const qvFileImpl&) = delete;
  qvFileImpl& operator=(const qvFileImpl&) = delete;
  virtual ~qvFileImpl() = default;
  // True when it closed (the name is then emptied) or opened (the name is then kept).
  virtual int Close() = 0;
  virtual int Open(const qvString& name, const qvFileMode& mode) = 0;
  const qvString& Name() const { return name_; }

 protected:
  qvString name_;
};

class qvStreamFileImpl : public qvFileImpl {
 public:
  virtual int AtEof() = 0;
  virtual void ChangeSize(const qvFilePosition& size) = 0;
  virtual void Flush() = 0;
  virtual void SetPosition(const qvFilePosition& p) = 0;
  virtual qvFilePosition GetPosition() = 0;
  virtual uint32_t Read(void* to, uint32_t n) = 0;
  virtual void Write(const void* from, uint32_t n) = 0;
  // True when it took the handle (the name is then kept).
  virtual int Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode& mode) = 0;
  // Gives the handle back (none when there is nothing to give) and empties the name.
  virtual void Detach(qvStreamVariant& handle) = 0;
};

class qvStdioStreamFileImpl : public qvStreamFileImpl {
 public:
  qvStdioStreamFileImpl() = default;
  // Closes a file still held; its errors are dropped.
  ~qvStdioStreamFileImpl() override;
  // A file opened for reading that is missing under its exact name is looked for once
  // without regard to case.
  int Open(const qvString& name, const qvFileMode& mode) override;
  int Close() override;
  int AtEof() override { return file_ && (reading_ ? reading_->atEnd : std::feof(file_)); }
  void ChangeSize(const qvFilePosition& size) override;
  void Flush() override;
  void SetPosition(const qvFilePosition& p) override;
  // A position past 2 GiB does not fit the position's 32 bits and raises 16645.
  qvFilePosition GetPosition() override;
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;
  // Takes the C run-time file of a kind-1 handle: Close closes it (the standard streams
  // excepted), Detach gives it back open.
  int Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode& mode) override;
  void Detach(qvStreamVariant& handle) override;

 private:
  [[noreturn]] void Fail(uint16_t id, int err) const;
  // The file's descriptor put where the reader stands (the C run-time's file then reads
  // on from there).
  void HandBack();

  std::FILE* file_ = nullptr;
  // A file opened for reading only is read here, in blocks, past the C run-time: the stream
  // above sets its place back by a line and on again at every line that crosses its
  // buffer, which the C run-time answers with a seek and a read of the block again each
  // time; within the block held it is a step of the index. The descriptor stands at the
  // block's end.
  struct ReadBlock {
    static constexpr uint32_t kSize = 64 * 1024;
    std::unique_ptr<char[]> bytes{new char[kSize]};
    int64_t start = 0;  // the file offset of bytes[0]
    uint32_t length = 0, index = 0;
    int atEnd = 0;  // a read met the end, as the C run-time's end-of-file flag
  };
  std::unique_ptr<ReadBlock> reading_;
};

// A stream over a byte store in memory: a clone of the attached handle's store.
class qvStreamAdapterFileImpl : public qvStreamFileImpl {
 public:
  qvStreamAdapterFileImpl() = default;
  int Open(const qvString&, const qvFileMode&) override { return 1; }
  int Close() override;
  int AtEof() override;
  void ChangeSize(const qvFilePosition& size) override;
  void Flush() override;
  void SetPosition(const qvFilePosition& p) override;
  qvFilePosition GetPosition() override;
  uint32_t Read(void* to, uint32_t n) override;
  void Write(const void* from, uint32_t n) override;
  int Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode& mode) override;
  // The store is the stream's own clone: nothing is given back.
  void Detach(qvStreamVariant& handle) override;

 private:
  qvStreamAdapterBase& Store() const;
  std::unique_ptr<qvStreamAdapterBase> store_;
};
