// The MAPI transport's mail model: the environment (logon to a profile, the default store,
// the address book, folders by code, name translation, the message and folder caches that
// keep one model object per MAPI object), folders over the root, stores and MAPI folders,
// messages over MAPI messages or in-memory property objects, and the address, address
// list, attachment and custom property classes.
//
// Every MAPI result below 0 goes through MapiCheck, which raises the message of the
// failure table (26784 for a result without a row).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/email/qvem52.h"
#include "port/mapi/mapi.h"

namespace mapi = port::mapi;

class qvEmMapiDoc;
class qvEmMapiFolder;
class qvEmMapiAddrList;

// Raises for a negative result; answers the result otherwise.
mapi::HRESULT MapiCheck(mapi::HRESULT hr);

// Releases an interface on every way out of a scope.
template <class I>
class qvMapiHolder {
 public:
  qvMapiHolder() = default;
  explicit qvMapiHolder(I* p) : p_(p) {}
  ~qvMapiHolder() { Reset(); }
  qvMapiHolder(const qvMapiHolder&) = delete;
  qvMapiHolder& operator=(const qvMapiHolder&) = delete;
  I** Out() {
    Reset();
    return &p_;
  }
  I* operator->() const { return p_; }
  I* Get() const { return p_; }
  I* Release() {
    I* p = p_;
    p_ = nullptr;
    return p;
  }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  I* p_ = nullptr;
};

// A MAPI buffer, row set or address list freed on every way out.
class qvMapiBuffer {
 public:
  qvMapiBuffer() = default;
  explicit qvMapiBuffer(void* p) : p_(p) {}
  ~qvMapiBuffer() { mapi::MAPIFreeBuffer(p_); }
  qvMapiBuffer(const qvMapiBuffer&) = delete;
  qvMapiBuffer& operator=(const qvMapiBuffer&) = delete;
  template <class T>
  T** Out() {
    mapi::MAPIFreeBuffer(p_);
    p_ = nullptr;
    return reinterpret_cast<T**>(&p_);
  }
  template <class T>
  T* As() const {
    return static_cast<T*>(p_);
  }
  void* Release() {
    void* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  void* p_ = nullptr;
};

class qvMapiRows {
 public:
  ~qvMapiRows() { mapi::FreeProws(rows_); }
  mapi::SRowSet** Out() {
    mapi::FreeProws(rows_);
    rows_ = nullptr;
    return &rows_;
  }
  mapi::SRowSet* operator->() const { return rows_; }
  mapi::SRowSet* Get() const { return rows_; }

 private:
  mapi::SRowSet* rows_ = nullptr;
};

// The value with tag among count values, or null.
const mapi::SPropValue* qvMapiFind(const mapi::SPropValue* values, mapi::ULONG count, mapi::ULONG tag);

// The message options, by position: 0 importance (0 high, 1 normal, 2 low), 1 read
// receipt, 2 delivery report, 3 keep a copy.
struct qvEmMapiMsgProp {
  long importance = 0;
  int receipt = 0;
  int delivery = 0;
  int keepCopy = 0;
};

class qvEmMapiEnv : public qvEmEnv {
 public:
  explicit qvEmMapiEnv(qvPrefHandler* handler);
  ~qvEmMapiEnv() override;

  int AllowReadFlagUpdate() override { return 1; }
  int Logon(const qvString* profile, const qvString* password) override;
  int LogonDefault() override;
  void Logoff() override;
  int IsLoggedOn() const override { return loggedIn_; }
  qvString UserName() const override;
  int AllowLogout() const override;
  void Initialize() override;
  void UnInitialize() override;
  int TranslateName(qvString& name, NameType from, NameType to) const override;
  int HasFXSupport() const override { return 1; }
  int HasPostSupport() const override { return 1; }
  int HasUniqueProperties() override { return 1; }
  qvString Name() const override { return name_; }
  void FreeBuffer(void* p) const override { mapi::MAPIFreeBuffer(p); }
  qvEmFolder* Folder(qvEmFolderCode code) override;
  qvEmDoc* NewDoc(qvEmMessageWrap* wrap) override;
  qvEmDoc* NewDoc() override;
  qvEmAddr* NewAddr() override;
  qvEmAddrList* NewAddrList() override;
  qvEmAttach* NewAttach() override;
  qvEmAttachList* NewAttachList() override;
  int Send(qvEmDoc* doc) override;
  int Post(const qvEmDoc* doc, qvEmFolder* folder) override;
  int UniqueProperties() override;
  qvEmDoc* COMEmCreateDoc(void* args) override;
  qvEmAddr* COMEmCreateAddr(void* args) override;
  qvEmAddrList* COMEmCreateAddrList(void* args) override;
  qvEmAttach* COMEmCreateAttach(void* args) override;
  // Returns 0: this transport has no dialog of its own for the options.
  virtual int EditMsgOptions(qvEmMapiMsgProp* options, int defaults);

  mapi::IMAPISession* Session() const { return session_; }
  mapi::IMsgStore* Store() const { return store_; }
  mapi::IAddrBook* AddrBook() const { return addrBook_; }
  const qvEmMapiMsgProp& DefaultOptions() const { return options_; }
  // The message for an entry id (looked up by CompareEntryIDs), made when new; null when
  // a logon on demand fails. One counted reference for the caller.
  qvEmMapiDoc* LookupDoc(mapi::ULONG size, const void* entryId, mapi::IMAPIFolder* folder, mapi::IMessage* message);
  qvEmMapiFolder* LookupFolder(int kind, mapi::ULONG size, const void* entryId, mapi::IMAPIFolder* parent);
  // Remove the cache entry of an object whose count reached 0 (and destroy it).
  void ReleaseDoc(qvEmMapiDoc* doc);
  void ReleaseFolder(qvEmMapiFolder* folder);
  // Logs on when not logged on; raises 26785 when that fails.
  void LogonOnDemand();

 private:
  void OpenDefaultStore();
  void CloseSession();
  int TranslateToAddress(qvString& name) const;
  int TranslateToDisplay(qvString& name) const;

  qvPrefHandler* handler_;
  mapi::IMAPISession* session_ = nullptr;
  mapi::IMsgStore* store_ = nullptr;
  mapi::IAddrBook* addrBook_ = nullptr;
  int loggedIn_ = 0;
  qvEmMapiFolder* root_ = nullptr;
  qvEmMapiFolder* inbox_ = nullptr;
  qvEmMapiFolder* outbox_ = nullptr;
  qvString name_;
  qvEmMapiMsgProp options_;
};

// The class the library makes: OLE set up for the thread around the environment's life.
class qvEmBatchMapiEnv : public qvEmMapiEnv {
 public:
  explicit qvEmBatchMapiEnv(qvPrefHandler* handler);
  ~qvEmBatchMapiEnv() override;
};

class qvEmMapiFolder : public qvEmFolder {
 public:
  enum Kind : int { kRoot = 0, kStore = 1, kFolder = 2 };
  qvEmMapiFolder(qvEmMapiEnv& env, int kind, mapi::ULONG entryIdSize, const void* entryId, mapi::IMAPIFolder* parent,
                 unsigned long retrieveCount);
  ~qvEmMapiFolder() override;

  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString& name, unsigned occurrence) const override;
  int GetProperty(qvEmPropCode, int&) const override { return 0; }
  int GetProperty(const qvString& name, int& value, unsigned occurrence) const override;
  int GetProperty(qvEmPropCode, long&) const override { return 0; }
  int GetProperty(const qvString& name, long& value, unsigned occurrence) const override;
  int GetProperty(qvEmPropCode code, qvString& value) const override;
  int GetProperty(const qvString& name, qvString& value, unsigned occurrence) const override;
  int SetProperty(qvEmPropCode, int) override { return 0; }
  int SetProperty(const qvString& name, int value, unsigned occurrence) override;
  int SetProperty(qvEmPropCode, long) override { return 0; }
  int SetProperty(const qvString& name, long value, unsigned occurrence) override;
  int SetProperty(qvEmPropCode code, const qvString& value) override;
  int SetProperty(const qvString& name, const qvString& value, unsigned occurrence) override;
  int DeleteProperty(qvEmPropCode) override { return 0; }
  int DeleteProperty(const qvString& name) override;
  void RemoveRef() override;

  void AddFilter(qvString& text) override;
  void ResetFilters() override;
  int FiltersEnabled() override { return filtersEnabled_; }
  void RetrieveCount(unsigned n) override { retrieveCount_ = n; }
  int ListDocs(qvPtrCollection<qvEmDoc*>& docs) override;
  int ListMoreDocs(qvPtrCollection<qvEmDoc*>& docs) const override;
  void CloseListMoreDocs() const override;
  void ListFolders(qvPtrCollection<qvEmFolder*>& folders) override;

  mapi::ULONG EntryIdSize() const { return entryIdSize_; }
  const void* EntryId() const { return entryId_; }
  mapi::IMAPIFolder* MapiFolder() const { return folder_; }
  mapi::IMAPIProp* PropObject() const { return prop_; }

 protected:
  void DoDelete() override;

 private:
  void Open();
  void OpenTable() const;
  void ApplyFilters() const;
  int ReadRows(qvPtrCollection<qvEmDoc*>& docs) const;
  const mapi::SPropValue* Cached(mapi::ULONG tag) const;

  qvEmMapiEnv* env_;
  int kind_;
  mapi::IMAPIFolder* parent_;
  mapi::IMsgStore* store_ = nullptr;
  mapi::IMAPIFolder* folder_ = nullptr;
  mapi::IMAPIProp* prop_ = nullptr;
  mapi::ULONG entryIdSize_ = 0;
  void* entryId_ = nullptr;
  mutable mapi::SPropValue* cache_ = nullptr;
  mutable mapi::ULONG cacheCount_ = 0;
  mutable int stale_ = 1;
  mutable mapi::SRestriction* restriction_ = nullptr;
  std::vector<std::string>* filters_ = nullptr;
  mutable int filtersEnabled_ = 0;
  mutable int restrictionStale_ = 1;
  unsigned long retrieveCount_;
  mutable mapi::IMAPITable* table_ = nullptr;
};

class qvEmMapiAddr : public qvEmAddr {
 public:
  explicit qvEmMapiAddr(qvEmMapiEnv& env);
  qvEmMapiAddr(const qvEmMapiAddr& o);
  qvEmMapiAddr& operator=(const qvEmMapiAddr&) = delete;
  ~qvEmMapiAddr() override;
  void Name(const qvString& name) override;
  qvString Name() const override;
  int Resolve(qvEmPropCode field) override;
  qvEmAddr* Clone() const override { return new qvEmMapiAddr(*this); }
  int operator==(const qvEmAddr& o) const override;

  const mapi::ADRENTRY& Row() const { return row_; }
  // The row becomes a copy of count values.
  void TakeRow(mapi::ULONG count, const mapi::SPropValue* values);

 private:
  int ResolveExact(const char* name, mapi::ULONG type);
  qvString Email() const;

  qvEmMapiEnv* env_;
  mapi::ADRENTRY row_{};
};

class qvEmMapiAddrList : public qvEmAddrList {
 public:
  explicit qvEmMapiAddrList(qvEmMapiEnv& env) : qvEmAddrList(env), env_(&env) {}
  qvEmMapiAddrList(qvEmMapiEnv& env, mapi::IMessage* message, qvEmPropCode code);
  qvEmMapiAddrList(const qvEmMapiAddrList& o) : qvEmAddrList(o), env_(o.env_) {}
  ~qvEmMapiAddrList() override;
  void COMEmInitialize(void* args) override;
  void Names(const qvString& text, const qvString* separator) override;
  using qvEmAddrList::Names;
  int UserEdit(qvEmPropCode code) override;
  int Resolve(qvEmPropCode code) override;
  qvEmAddrList* Clone() const override { return new qvEmMapiAddrList(*this); }
  mapi::ADRLIST* MapiList(qvEmPropCode code);

 private:
  void ReadRecipients(mapi::IMessage* message, qvEmPropCode code);
  void Rebuild();

  qvEmMapiEnv* env_;
  mapi::ADRLIST* list_ = nullptr;
  int stale_ = 1;
};

class qvEmMapiAttach : public qvEmAttach {
 public:
  qvEmMapiAttach(mapi::IMessage* message, mapi::ULONG number);
  qvEmMapiAttach(const qvEmMapiAttach& o);
  qvEmMapiAttach& operator=(const qvEmMapiAttach&) = delete;
  ~qvEmMapiAttach() override;
  void SaveFromDoc(const qvFileId& file) const override;
  qvEmAttach* Clone() const override { return new qvEmMapiAttach(*this); }

 private:
  mapi::IMessage* message_;
  mapi::ULONG number_;
  mapi::IAttach* attach_ = nullptr;
};

class qvEmMapiCustomProp final : public qvEmCustomProp {
 public:
  qvEmMapiCustomProp(const qvString& name, unsigned long mapiType) : qvEmCustomProp(name), type_(mapiType) {}
  EnumType Type() const override;
  void Bind(qvEmMapiDoc* doc) { doc_ = doc; }
  int ReadText(qvString& value) const;
  int WriteText(const qvString& value) const;
  unsigned long MapiType() const { return type_; }

 private:
  qvEmMapiDoc* doc_ = nullptr;
  unsigned long type_;
};

// A form configuration file: the names of section "Properties" (its values, in file order)
// with the integer "Type" of each one's section "Property.<name>" (0 when missing).
std::vector<std::pair<qvString, unsigned long>> qvMapiFormConfig(std::string_view bytes);

// The 1/10000 units of a currency text ("12.5" 125000; the fraction cut to 4 digits).
int64_t qvEmMapiCurrency(const qvString& text);

class qvEmMapiDoc : public qvEmDoc {
 public:
  qvEmMapiDoc(qvEmMapiEnv& env, mapi::IMAPIFolder* folder, mapi::ULONG entryIdSize, const void* entryId,
              mapi::IMessage* message);
  ~qvEmMapiDoc() override;

  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString& name, unsigned occurrence) const override;
  int GetProperty(const qvEmCustomProp& prop, qvString& value) const override;
  int GetProperty(qvEmPropCode code, int& value) const override;
  int GetProperty(const qvString& name, int& value) const override;
  int GetProperty(const qvString& name, int& value, unsigned occurrence) const override;
  int GetProperty(qvEmPropCode code, long& value) const override;
  int GetProperty(const qvString& name, long& value) const override;
  int GetProperty(const qvString& name, long& value, unsigned occurrence) const override;
  int GetProperty(qvEmPropCode code, qvString& value) const override;
  int GetProperty(const qvString& name, qvString& value) const override;
  int GetProperty(const qvString& name, qvString& value, unsigned occurrence) const override;
  int SetProperty(const qvEmCustomProp& prop, const qvString& value) override;
  int SetProperty(qvEmPropCode code, int value) override;
  int SetProperty(const qvString& name, int value) override;
  int SetProperty(const qvString& name, int value, unsigned occurrence) override;
  int SetProperty(qvEmPropCode code, long value) override;
  int SetProperty(const qvString& name, long value) override;
  int SetProperty(const qvString& name, long value, unsigned occurrence) override;
  int SetProperty(qvEmPropCode code, const qvString& value) override;
  int SetProperty(const qvString& name, const qvString& value) override;
  int SetProperty(const qvString& name, const qvString& value, unsigned occurrence) override;
  int DeleteProperty(qvEmPropCode code) override;
  int DeleteProperty(const qvString& name) override;
  void RemoveRef() override;

  qvEmAddrList& Recipients(qvEmPropCode field) override;
  qvEmAttachList& Attachments() override;
  int EditOptions() override;
  void SetDocInfo(qvEmMessageWrap* wrap) override;
  void GetDocInfo(qvEmMessageWrap* wrap) override;
  void ReadFlag(int read) override;
  int ReadFlag() const override;
  void Copy(const qvEmDoc*) override {}
  int CustomProperties(qvLookupMap<qvString, qvEmCustomProp*>* map) const override;

  // Currency values of named properties (custom properties only).
  int SetCurrency(const qvString& name, int64_t value, long occurrence);

  mapi::ULONG EntryIdSize() const { return entryIdSize_; }
  const void* EntryId() const { return entryId_; }
  mapi::IMessage* Message() const { return message_; }
  mapi::IMAPIProp* PropObject() const { return prop_; }
  qvEmMapiMsgProp& Options() { return options_; }
  // Sending and posting (the environment's Send and Post).
  int SendNow();
  void PostNow(qvEmMapiFolder* folder);

 protected:
  void DoDelete() override;

 private:
  void Open();
  void Refresh() const;
  const mapi::SPropValue* Cached(mapi::ULONG tag) const;
  mapi::ULONG NamedTag(const qvString& name, mapi::ULONG type) const;
  int SetNamedSingle(const qvString& name, mapi::ULONG type, const mapi::SPropValue& value);
  int SetNamedNumber(const qvString& name, mapi::ULONG type, int64_t value, unsigned occurrence);
  void WriteOptions();
  void EnsureMessage(qvEmMapiFolder* folder);
  void DeleteAttachments();
  void WriteAttachments();
  void SetSubmitTime();
  void Save();

  qvEmMapiEnv* env_;
  qvEmMapiMsgProp options_;
  qvEmMapiAddrList* to_ = nullptr;
  qvEmMapiAddrList* cc_ = nullptr;
  qvEmMapiAddrList* bcc_ = nullptr;
  mapi::IMAPIFolder* parent_ = nullptr;
  mapi::ULONG entryIdSize_ = 0;
  void* entryId_ = nullptr;
  mapi::IMAPIProp* prop_ = nullptr;
  mapi::IMessage* message_ = nullptr;
  mapi::IMAPIMessageSite* site_ = nullptr;
  mapi::IMAPITable* attachTable_ = nullptr;
  int attachmentsLoaded_ = 0;
  mutable mapi::SPropValue* cache_ = nullptr;
  mutable mapi::ULONG cacheCount_ = 0;
  mutable int stale_ = 1;
  int ownsProp_ = 0;
  int wrapFlag_ = 1;
  // The custom properties CustomProperties made: the caller's map points at them, the
  // message deletes them (the model's property has no virtual destructor to delete by).
  mutable std::vector<std::unique_ptr<qvEmMapiCustomProp>> customProps_;
};

// The argument records of the environment's factories.
struct qvEmMapiDocArgs {
  mapi::IMessage* message;
  mapi::IMAPIFolder* folder;
  mapi::ULONG size;
  const void* entryId;
};
struct qvEmMapiAddrListArgs {
  mapi::IMessage* message;
  qvEmPropCode code;
};
struct qvEmMapiAttachArgs {
  mapi::IMessage* message;
  mapi::ULONG number;
};
