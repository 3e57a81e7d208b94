// Attachments and their lists. An attachment names its original file (what the user
// attached, or the name it arrived under) and may hold a current file with its contents:
//
//   state 0  no current file (CurrentFile() makes one with SaveFromDoc and owns it)
//   state 1  the current file belongs to the attachment: deleted when it is cleared,
//            reassigned or destroyed
//   state 2  the current file belongs to somebody else and is left alone
#pragma once

#include "lib/core/dependency.h"
#include "lib/core/ptr_array.h"
#include "lib/email/em_address.h"
#include "lib/platform/fileid.h"

class qvEmAttach : public qvDependencySubject, public qvComEmObject {
 public:
  qvEmAttach() = default;
  qvEmAttach(const qvEmAttach& o);
  qvEmAttach& operator=(const qvEmAttach& o);
  ~qvEmAttach() override;

  // The original file; the current file is *current when given, else file itself; the
  // attachment owns the current file when deleteWhenDone is non-zero.
  virtual void OriginalFile(const qvFileId& file, int deleteWhenDone, const qvFileId* current);
  virtual const qvFileId& OriginalFile() const { return original_; }
  virtual const qvFileId& CurrentFile() const;
  // Writes the contents as the message holds them to target.
  virtual void SaveFromDoc(const qvFileId& target) const = 0;
  virtual qvEmAttach* Clone() const = 0;
  // The character set the message names for a text attachment ("windows-1252"); empty
  // when it names none.
  virtual qvString Charset() const { return qvString(); }

  void OriginalFileOnly(const qvFileId& file);
  void Save(const qvFileId& target) const;
  int State() const { return state_; }
  bool operator==(const qvEmAttach& o) const { return original_ == o.original_; }
  bool operator!=(const qvEmAttach& o) const { return !(*this == o); }

 protected:
  // The original file's extension: that of temporary copies.
  virtual qvString Key() const { return original_.Extension(); }

 private:
  void ClearCurrentFile() noexcept;
  void Copy(const qvEmAttach& o);

  qvFileId original_;
  mutable qvFileId current_;
  mutable int state_ = 0;
};

class qvEmAttachList : public qvDependencySubject, public qvComEmObject {
 public:
  explicit qvEmAttachList(qvEmEnv& env) : env_(&env) {}
  qvEmAttachList(const qvEmAttachList& o);
  qvEmAttachList& operator=(const qvEmAttachList& o);
  ~qvEmAttachList() override;

  virtual unsigned Size() const { return attachs_.Count(); }
  // Takes ownership of the attachment.
  virtual void Add(qvEmAttach* attach);
  virtual void Add(const qvFileId& file, int deleteWhenDone, const qvFileId* current);
  virtual void Remove(unsigned index);
  virtual void Remove(const qvEmAttach* attach);
  virtual void Remove(const qvFileId& file);
  virtual void RemoveAll();
  // An index past the end gives an attachment without files.
  virtual const qvEmAttach& operator[](unsigned i) const;
  virtual qvEmAttachList* Clone() const;

  qvString Names(const qvString* separator) const;
  void Names(const qvString& text, const qvString* separator);
  void Detach(qvEmAttach* attach);
  int operator==(const qvEmAttachList& o) const;
  int operator!=(const qvEmAttachList& o) const { return !(*this == o); }

 private:
  qvEmEnv* env_;
  qvPtrArray<qvEmAttach*> attachs_;
};
