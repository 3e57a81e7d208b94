// qvFileId: the portable name of a file, read as five parts
//
//   File://C:/dir/sub/name.ext
//   |server |loc|path    |name|ext
//
// server    up to and including the first ':' followed by two of '\' and '/'
// location  after the server, up to and including the first ':'
// path      between the location and the last separator (a lone leading one is the root)
// name      after the last separator, before the last '.'
// extension after that '.'
//
// qvFileIdImpl does all the work on the text; qvMsFileIdImpl adds the operations on the file
// system, which all go through the mapped Linux path of UserName() (port::MapPath).
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/core/storage.h"

class qvFileId;
class qvStreamFile;

class qvFileIdImpl {
 public:
  qvFileIdImpl() = default;
  qvFileIdImpl(const qvFileIdImpl&) = default;
  explicit qvFileIdImpl(const qvString& text) : text_(text) {}
  // Virtual, unlike a plain value: a qvFileId deletes its platform implementation through
  // this base.
  virtual ~qvFileIdImpl() = default;
  qvFileIdImpl& operator=(const qvFileIdImpl& o) {
    text_ = o.text_;
    return *this;
  }
  qvFileIdImpl& operator=(const qvString& text) {
    text_ = text;
    return *this;
  }
  bool operator==(const qvFileIdImpl& o) const { return text_ == o.text_; }
  bool operator!=(const qvFileIdImpl& o) const { return !(*this == o); }

  // Parts of the name.
  virtual void FileName(const qvString& s);
  virtual qvString FileName() const;
  virtual void FileExt(const qvString& s);
  virtual qvString FileExt() const;
  virtual void Extension(const qvString& s);
  virtual qvString Extension() const;
  virtual void DefaultExt(const qvString& s);
  virtual void Path(const qvString& s);
  virtual qvString Path() const;
  virtual void LocPath(const qvString& s);
  virtual qvString LocPath() const;
  virtual void RawLocation(const qvString& s);
  virtual qvString RawLocation() const;
  virtual void Location(const qvString& s);
  virtual qvString Location() const;
  virtual void Server(const qvString& s);
  virtual qvString Server() const;
  virtual void AddPath(const qvString& s);
  virtual void RemovePath();

  // Any output may be none; without a server output the qualified server leads the location.
  virtual void Explode(qvString* location, qvString* path, qvString* name, qvString* extension,
                       qvString* server) const;
  virtual void Implode(const qvString& rawLocation, const qvString& path, const qvString& name,
                       const qvString& extension, const qvString& server);
  virtual void Implode(const qvString& location, const qvString& path, const qvString& name,
                       const qvString& extension);

  virtual int IsEmpty() const { return text_.IsEmpty(); }
  virtual int Relative() const;
  virtual int IsLocalFile() const;
  // At most maxLength characters where the steps can get there; never a longer text.
  virtual qvString DisplayName(uint32_t maxLength) const;
  // The text for the operating system: backslashes, qualified location, no local server.
  virtual qvString UserName() const;
  virtual operator qvString() const { return text_; }

  // Qualifies this relative id by base (its directory); makes this id relative to base.
  virtual qvFileIdImpl& operator+=(const qvFileIdImpl& base);
  virtual qvFileIdImpl& operator-=(const qvFileIdImpl& base);

  virtual int ExtractServer(qvString& text, qvString& server) const;
  virtual int ExtractLocation(qvString& text, qvString& location) const;
  virtual int ExtractFileExt(qvString& text, qvString& nameAndExtension) const;
  virtual int ExtractExtension(qvString& text, qvString& extension) const;
  virtual void AddServer(qvString& text, const qvString& server) const;
  virtual void AddLocation(qvString& text, const qvString& location) const;
  virtual void AddFileExt(qvString& text, const qvString& nameAndExtension) const;
  virtual void AddExtension(qvString& text, const qvString& extension) const;
  virtual qvString QualifyServer(const qvString& s) const;
  virtual qvString QualifyLocation(const qvString& s) const;
  virtual qvString QualifyPath(const qvString& s) const;

  virtual const qvString& GetServerString() const;
  // 3 (the length) when a server string starts at index, else 0.
  virtual uint32_t IsServerString(const qvString& s, uint32_t index) const;
  virtual int EndsInServerString(const qvString& s, uint32_t* index) const;
  virtual const qvString& GetFileServerString() const;
  virtual int IsFileServer(const qvString& s) const;
  virtual char16_t GetLocationChar() const { return u':'; }
  virtual int IsLocationChar(char16_t c) const { return c == u':'; }
  virtual char16_t GetPathChar() const { return u'\\'; }
  virtual int IsPathChar(char16_t c) const { return c == u'\\' || c == u'/'; }
  virtual char16_t GetExtensionChar() const { return u'.'; }
  virtual int IsExtensionChar(char16_t c) const { return c == u'.'; }

  virtual qvString GetFullPathName(const qvString& text) const { return text; }

  virtual qvFileIdImpl* Clone() const = 0;
  virtual void Enumerate(const qvString& pattern, qvStorage<qvFileId>& found) const = 0;
  virtual int Exists() const = 0;
  virtual int IsStructured() const = 0;
  // 0 unknown or plain, 1 a compound document, 2 a directory.
  virtual int FileType() const = 0;
  virtual void IsReadOnly(int on) = 0;
  virtual int IsReadOnly() const = 0;
  virtual void Delete(int force) = 0;
  virtual void Rename(const qvFileIdImpl& to, int /*replace*/) { text_ = to.text_; }
  virtual void Copy(const qvFileIdImpl& /*to*/, int /*replace*/) {}
  virtual void MakeDir() = 0;
  virtual void RemoveDir(int force) = 0;
  // Names and creates a new empty file in the temporary directory.
  virtual void TempName(const qvString* extension) = 0;
  // A symbolic link, which a recursive directory removal deletes as a link.
  virtual int IsLink() const = 0;
  // Creates the named file, failing when it exists (mode 0600): 0, or the errno value.
  virtual int CreateExclusive() const = 0;

  void AbsoluteName() { text_ = GetFullPathName(text_); }
  const qvString& Text() const { return text_; }
  // One record: version 1, then the text's string record.
  void Serialize(qvStreamFile* f, unsigned long flags) const;
  void Deserialize(qvStreamFile* f);

 private:
  // One step of DisplayName.
  void Shrink(uint32_t maxLength);

  qvString text_;
};

class qvMsFileIdImpl : public qvFileIdImpl {
 public:
  using qvFileIdImpl::qvFileIdImpl;
  using qvFileIdImpl::operator=;
  using qvFileIdImpl::IsReadOnly;

  qvFileIdImpl* Clone() const override { return new qvMsFileIdImpl(*this); }
  // The name as this system spells it: the Linux path port::MapPath makes of the qualified
  // text (separators '/', a drive letter under the install root).
  qvString UserName() const override;
  void Enumerate(const qvString& pattern, qvStorage<qvFileId>& found) const override;
  int Exists() const override;
  int IsStructured() const override;
  int FileType() const override;
  void IsReadOnly(int on) override;
  int IsReadOnly() const override;
  void Delete(int force) override;
  void Rename(const qvFileIdImpl& to, int replace) override;
  void Copy(const qvFileIdImpl& to, int replace) override;
  void MakeDir() override;
  void RemoveDir(int force) override;
  void TempName(const qvString* extension) override;
  int IsLink() const override;
  int CreateExclusive() const override;
  qvString GetFullPathName(const qvString& text) const override;
};

class qvFileId {
 public:
  qvFileId();
  explicit qvFileId(const qvString& text);
  qvFileId(const char16_t* text) : qvFileId(qvString(text)) {}  // NOLINT: names convert
  qvFileId(const qvFileId& o);
  ~qvFileId();
  qvFileId& operator=(const qvFileId& o);
  qvFileId& operator=(const qvString& text);

  void FileName(const qvString& s) { if (impl_) impl_->FileName(s); }
  qvString FileName() const { return impl_ ? impl_->FileName() : qvString(u""); }
  void FileExt(const qvString& s) { if (impl_) impl_->FileExt(s); }
  qvString FileExt() const { return impl_ ? impl_->FileExt() : qvString(u""); }
  void Extension(const qvString& s) { if (impl_) impl_->Extension(s); }
  qvString Extension() const { return impl_ ? impl_->Extension() : qvString(u""); }
  void DefaultExt(const qvString& s) { if (impl_) impl_->DefaultExt(s); }
  void Path(const qvString& s) { if (impl_) impl_->Path(s); }
  qvString Path() const { return impl_ ? impl_->Path() : qvString(u""); }
  void LocPath(const qvString& s) { if (impl_) impl_->LocPath(s); }
  qvString LocPath() const { return impl_ ? impl_->LocPath() : qvString(u""); }
  void RawLocation(const qvString& s) { if (impl_) impl_->RawLocation(s); }
  qvString RawLocation() const { return impl_ ? impl_->RawLocation() : qvString(u""); }
  void Location(const qvString& s) { if (impl_) impl_->Location(s); }
  qvString Location() const { return impl_ ? impl_->Location() : qvString(u""); }
  void Server(const qvString& s) { if (impl_) impl_->Server(s); }
  qvString Server() const { return impl_ ? impl_->Server() : qvString(u""); }
  void AddPath(const qvString& s) { if (impl_) impl_->AddPath(s); }
  void RemovePath() { if (impl_) impl_->RemovePath(); }
  void Explode(qvString* location, qvString* path, qvString* name, qvString* extension, qvString* server) const {
    if (impl_) impl_->Explode(location, path, name, extension, server);
  }
  void Implode(const qvString& rawLocation, const qvString& path, const qvString& name, const qvString& extension,
               const qvString& server) {
    if (impl_) impl_->Implode(rawLocation, path, name, extension, server);
  }
  void Implode(const qvString& location, const qvString& path, const qvString& name, const qvString& extension) {
    if (impl_) impl_->Implode(location, path, name, extension);
  }
  void AbsoluteName() { if (impl_) impl_->AbsoluteName(); }

  int IsEmpty() const { return impl_ ? impl_->IsEmpty() : 1; }
  int Relative() const { return impl_ ? impl_->Relative() : 1; }
  int IsLocalFile() const { return impl_ ? impl_->IsLocalFile() : 1; }
  qvString DisplayName(uint32_t maxLength) const { return impl_ ? impl_->DisplayName(maxLength) : qvString(u""); }
  qvString UserName() const { return impl_ ? impl_->UserName() : qvString(); }
  operator qvString() const { return impl_ ? qvString(*impl_) : qvString(u""); }

  int Exists() const { return impl_ ? impl_->Exists() : 1; }
  int IsStructured() const { return impl_ ? impl_->IsStructured() : 1; }
  int FileType() const { return impl_ ? impl_->FileType() : 0; }
  int IsReadOnly() const { return impl_ ? impl_->IsReadOnly() : 1; }
  void IsReadOnly(int on) { if (impl_) impl_->IsReadOnly(on); }
  void Delete(int force) { if (impl_) impl_->Delete(force); }
  // Delete, with any failure dropped.
  void SafeDelete(int force);
  void MakeDir() { if (impl_) impl_->MakeDir(); }
  void TempName(const qvString* extension) { if (impl_) impl_->TempName(extension); }
  void Rename(const qvFileId& to, int replace) { if (impl_ && to.impl_) impl_->Rename(*to.impl_, replace); }
  void Copy(const qvFileId& to, int replace) { if (impl_ && to.impl_) impl_->Copy(*to.impl_, replace); }

  // The files of this directory (or matching this id's name) whose names match pattern
  // ('*' and '?', case ignored), each named fully.
  void Enumerate(const qvString& pattern, qvStorage<qvFileId>& found) const;
  void RemoveDir(int recursive, int force);
  // Names and creates the first free file "<HHMMSS from the clock><00 to 99>" in directory.
  void TimeBasedName(const qvString& directory, const qvString* extension);

  bool operator==(const qvFileId& o) const;
  bool operator!=(const qvFileId& o) const { return !(*this == o); }
  qvFileId& operator+=(const qvFileId& base);
  qvFileId& operator-=(const qvFileId& base);
  qvFileId operator+(const qvFileId& base) const { return qvFileId(*this) += base; }
  qvFileId operator-(const qvFileId& base) const { return qvFileId(*this) -= base; }

  // One record: version 1, then the implementation's record. Without an implementation
  // both raise 16747.
  void Serialize(qvStreamFile* f, unsigned long flags) const;
  void Deserialize(qvStreamFile* f);

  qvFileIdImpl* Impl() const { return impl_; }

 private:
  qvFileIdImpl* impl_ = nullptr;
};
