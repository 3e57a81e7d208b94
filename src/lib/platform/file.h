// qvFile: the base of every file opened by name. It keeps the name and the mode of the
// open, deletes a temporary file when it is closed, and lets the name be a URL:
//
//   plain path or "File:///..."      opened as the local file it names
//   another URL, opened to read      fetched into a local copy by the thread's protocol
//   another URL, opened to write     written to a new temporary file, sent by the
//                                    protocol on Close
//
// The local copy of a URL goes when the file is closed.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"

class qvStreamFile;
class qvStructuredFile;

class qvFileMode {
 public:
  enum tAccess : int32_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
  enum tType : int32_t { kBinary = 0, kText = 1 };
  enum tExistence : int32_t { kNoRule = 0, kMustExist = 1, kMustNotExist = 2 };
  enum tDuration : int32_t { kPermanent = 0, kTemporary = 1 };

  qvFileMode() = default;
  qvFileMode(tAccess a, tType t, tExistence e, tDuration d) : access_(a), type_(t), existence_(e), duration_(d) {}
  void Mode(tAccess a, tType t, tExistence e, tDuration d) { *this = qvFileMode(a, t, e, d); }
  tAccess Access() const { return access_; }
  tType Type() const { return type_; }
  tExistence Existence() const { return existence_; }
  tDuration Duration() const { return duration_; }

  static qvFileMode ReadBinary() { return {kRead, kBinary, kMustExist, kPermanent}; }
  static qvFileMode WriteBinary() { return {kWrite, kBinary, kNoRule, kPermanent}; }
  static qvFileMode ReadText() { return {kRead, kText, kMustExist, kPermanent}; }
  static qvFileMode WriteText() { return {kWrite, kText, kNoRule, kPermanent}; }

 private:
  tAccess access_ = kRead;
  tType type_ = kBinary;
  tExistence existence_ = kNoRule;
  tDuration duration_ = kPermanent;
};

class qvFilePosition {
 public:
  enum PositionBase : int32_t { kStart = 0, kCurrent = 1, kEnd = 2 };

  qvFilePosition() = default;
  qvFilePosition(int32_t offset, PositionBase base) : offset_(offset), base_(base) {}
  int32_t GetOffset() const { return offset_; }
  void SetOffset(int32_t o) { offset_ = o; }
  PositionBase GetBase() const { return base_; }
  void SetBase(PositionBase b) { base_ = b; }
  bool operator==(const qvFilePosition& o) const { return offset_ == o.offset_ && base_ == o.base_; }
  bool operator!=(const qvFilePosition& o) const { return !(*this == o); }
  // One record of 10 bytes: 09 01, the offset and the base, least significant byte first.
  void Serialize(qvStreamFile* s, unsigned long flags) const;
  void FileSave(qvStreamFile* s, unsigned long flags) const { Serialize(s, flags); }
  // A base outside the three reads as the start.
  void Deserialize(qvStreamFile* s);

 private:
  int32_t offset_ = 0;
  PositionBase base_ = kStart;
};

// The URL a file was opened by and the local file that stands for it.
class qvUrlBinding {
 public:
  qvUrlBinding() = default;
  qvUrlBinding(const qvUrlBinding&) = delete;
  qvUrlBinding& operator=(const qvUrlBinding&) = delete;
  // Deletes a local copy made for this open.
  ~qvUrlBinding();

  // The local path to open for a name, fetching a URL through the thread's protocol.
  qvString LocalPathFor(const qvString& text);
  void BindLocalCopy(const qvString& url, const qvString& local);
  // Sends the local copy to the URL; nothing for a local file.
  void PutBack();

  const qvString& Url() const { return url_; }
  const qvString& LocalPath() const { return local_; }
  int Temporary() const { return temporary_; }

 private:
  qvString url_;
  qvString local_;
  int temporary_ = 0;
};

class qvFile {
 public:
  qvFile() = default;
  qvFile(const qvFile&) = delete;
  qvFile& operator=(const qvFile&) = delete;
  // Releases a binding still held; closing is the derived classes' work.
  virtual ~qvFile() = default;

  virtual int IsOpen() const = 0;

  void Open(const qvString& name, const qvFileMode& mode);
  // Opens the element name of container as this file: a stream file opens a stream of it,
  // a structured file a sub-storage.
  void Open(qvStructuredFile& container, const qvString& name, const qvFileMode& mode);
  void Close();

  const qvString& OpenFileName() const { return name_; }
  const qvFileMode& OpenFileMode() const { return mode_; }
  // The structured file this file was opened in; none for a file opened by name.
  qvStructuredFile* Container() { return container_; }
  int CanRead() const { return mode_.Access() != qvFileMode::kWrite; }
  int CanWrite() const { return mode_.Access() != qvFileMode::kRead; }
  void Attached(const qvString& name, const qvFileMode& mode) {
    name_ = name;
    mode_ = mode;
  }
  void Detached() { name_.Empty(); }

  [[noreturn]] static void Error(uint16_t id, const qvString* name, const qvString* detail);
  // Item id with the detail as its argument (its own text without one), then 16652 naming
  // the file when there is a name.
  static void AddErrorInfo(qvExFull& e, uint16_t id, const qvString& name, const qvString* detail);
  [[noreturn]] void Error(uint16_t id, int withName, const qvString* detail) const;

 protected:
  virtual void DoClose() = 0;
  virtual void DoOpen(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) = 0;
  virtual void DoOpen(const qvString& name, const qvFileMode& mode) = 0;

 private:
  qvThreadSafeString name_;
  qvFileMode mode_;
  qvStructuredFile* container_ = nullptr;  // not owned
  std::unique_ptr<qvUrlBinding> binding_;
};

// A new temporary file, created empty; the file stays when the id goes.
class qvTempFileId : public qvFileId {
 public:
  explicit qvTempFileId(const qvString* extension = nullptr) { TempName(extension); }
};
