// Stores of the mail model: reference-counted objects with typed properties (folders and
// messages), the custom property, and the wrappers that carry a transport's own message.
//
// A folder's listing, as every transport implements it:
//   RetrieveCount(n)   optional batch size (none: everything at once)
//   ListDocs(docs)     empties docs; not logged on: 0, nothing; no batch size: every
//                      message; with one: nothing yet
//   ListMoreDocs(docs) adds the next batch of at most n not yet returned; non-zero while
//                      more may follow, 0 at the end
//   CloseListMoreDocs  ends the listing; the next ListDocs starts afresh
// Each listed message carries one counted reference for the caller (RemoveRef when done);
// a folder makes one object per mail message while that object exists.
#pragma once

#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvdate.h"
#include "lib/core/qvobj.h"
#include "lib/email/em_address.h"
#include "lib/email/em_attach.h"

class qvEmCustomProp {
 public:
  enum EnumType : int { kUntyped = 0 };
  explicit qvEmCustomProp(const qvString& name) : name_(name) {}
  qvEmCustomProp(const qvEmCustomProp&) = default;
  qvEmCustomProp& operator=(const qvEmCustomProp&) = default;
  ~qvEmCustomProp() = default;
  qvString Name() const { return name_; }
  long Occurrence() const { return occurrence_; }
  void Occurrence(long n) { occurrence_ = static_cast<int32_t>(n); }
  virtual EnumType Type() const { return kUntyped; }

 private:
  qvString name_;
  int32_t occurrence_ = -1;
};

// Not deleted through this base (it has no virtual destructor, as the model declares).
class qvEmStore {
 public:
  qvEmStore() = default;
  qvEmStore(const qvEmStore&) = default;
  qvEmStore& operator=(const qvEmStore&) = default;

  virtual int PropertyExists(const qvString& name, unsigned occurrence) const = 0;
  virtual int GetProperty(const qvEmCustomProp& prop, qvString& value) const;
  virtual int GetProperty(qvEmPropCode code, int& value) const = 0;
  virtual int GetProperty(const qvString& name, int& value) const;
  virtual int GetProperty(const qvString& name, int& value, unsigned occurrence) const = 0;
  virtual int GetProperty(qvEmPropCode code, long& value) const = 0;
  virtual int GetProperty(const qvString& name, long& value) const;
  virtual int GetProperty(const qvString& name, long& value, unsigned occurrence) const = 0;
  virtual int GetProperty(qvEmPropCode code, qvString& value) const = 0;
  virtual int GetProperty(const qvString& name, qvString& value) const;
  virtual int GetProperty(const qvString& name, qvString& value, unsigned occurrence) const = 0;
  virtual int GetProperty(qvEmPropCode code, qvDate& value) const;
  virtual int SetProperty(const qvEmCustomProp& prop, const qvString& value);
  virtual int SetProperty(qvEmPropCode code, int value) = 0;
  virtual int SetProperty(const qvString& name, int value);
  virtual int SetProperty(const qvString& name, int value, unsigned occurrence) = 0;
  virtual int SetProperty(qvEmPropCode code, long value) = 0;
  virtual int SetProperty(const qvString& name, long value);
  virtual int SetProperty(const qvString& name, long value, unsigned occurrence) = 0;
  virtual int SetProperty(qvEmPropCode code, const qvString& value) = 0;
  virtual int SetProperty(const qvString& name, const qvString& value);
  virtual int SetProperty(const qvString& name, const qvString& value, unsigned occurrence) = 0;
  virtual int SetProperty(qvEmPropCode code, const qvDate& value);
  virtual int DeleteProperty(qvEmPropCode code) = 0;
  virtual int DeleteProperty(const qvString& name) = 0;
  // The subject (property 0), empty when there is none.
  virtual operator qvString() const;
  virtual void IncrementRef() { ++refs_; }
  // Never below 0; transports' messages delete themselves at 0.
  virtual void RemoveRef() {
    if (refs_) --refs_;
  }

  uint32_t RefCount() const { return refs_; }
  int IsDeleted() const { return deleted_; }
  // Removes the object in the mail system once; a second call raises 23753.
  void Delete();
  int operator==(const qvEmStore&) const { return 0; }
  int operator!=(const qvEmStore& o) const { return !(*this == o); }

 protected:
  ~qvEmStore() = default;
  virtual void DoDelete();

 private:
  uint32_t refs_ = 0;
  int deleted_ = 0;
};

class qvEmFolder : public qvEmStore {
 public:
  qvEmFolder() = default;
  virtual ~qvEmFolder() = default;
  virtual void AddFilter(qvString&) {}
  virtual void ResetFilters() {}
  virtual int FiltersEnabled() { return 0; }
  virtual void RetrieveCount(unsigned) {}
  virtual int ListDocs(qvPtrCollection<qvEmDoc*>& docs) = 0;
  virtual int ListMoreDocs(qvPtrCollection<qvEmDoc*>&) const { return 0; }
  virtual void CloseListMoreDocs() const {}
  virtual void ListFolders(qvPtrCollection<qvEmFolder*>& folders) = 0;
};

enum qvEmDocType : int { qvEmDocPlain = 1 };

class qvEmMessageWrap : public qvObj {
 public:
  qvEmMessageWrap() = default;
  qvEmMessageWrap(const qvEmMessageWrap&) = default;
  qvEmMessageWrap& operator=(const qvEmMessageWrap&) = default;
  ~qvEmMessageWrap() override = default;
};

class qvEmMapiMessageWrap : public qvEmMessageWrap {
 public:
  static constexpr uint16_t kTypeId = 0x5C01;
  qvEmMapiMessageWrap() = default;
  qvEmMapiMessageWrap(const qvEmMapiMessageWrap&) = default;
  qvEmMapiMessageWrap& operator=(const qvEmMapiMessageWrap&) = default;
  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return kTypeId; }
  void* Message() const { return message_; }
  void Message(void* m) { message_ = m; }
  void* MessageSite() const { return site_; }
  void MessageSite(void* s) { site_ = s; }
  int NewMessage() const { return newMessage_; }
  void NewMessage(int on) { newMessage_ = on; }

 private:
  void* message_ = nullptr;
  void* site_ = nullptr;
  int newMessage_ = 0;
};

class qvEmDoc : public qvEmStore, public qvComEmObject {
 public:
  // The attachment list comes from the environment's NewAttachList().
  explicit qvEmDoc(qvEmEnv& env);
  qvEmDoc(const qvEmDoc&) = delete;
  qvEmDoc& operator=(const qvEmDoc&) = delete;
  ~qvEmDoc() override;

  // The list for 3 (To), 4 (Cc) or 5 (Bcc), owned by the message.
  virtual qvEmAddrList& Recipients(qvEmPropCode field) = 0;
  virtual qvEmAttachList& Attachments() { return *attachs_; }
  virtual int EditOptions() = 0;
  virtual void SetDocInfo(qvEmMessageWrap*) {}
  virtual void GetDocInfo(qvEmMessageWrap*) {}
  virtual void Type(qvEmDocType) {}
  virtual qvEmDocType Type() const { return qvEmDocPlain; }
  virtual void ReadFlag(int read) = 0;
  virtual int ReadFlag() const = 0;
  virtual void Copy(const qvEmDoc* other) = 0;
  virtual int CustomProperties(qvLookupMap<qvString, qvEmCustomProp*>*) const { return 0; }

  int operator==(const qvEmDoc& o) const { return *attachs_ == *o.attachs_ && qvEmStore::operator==(o); }
  int operator!=(const qvEmDoc& o) const { return !(*this == o); }

 protected:
  qvEmEnv* Env() const { return env_; }
  qvEmAttachList* AttachList() const { return attachs_; }

 private:
  qvEmEnv* env_;
  qvEmAttachList* attachs_;
};
