// MAPI start and logon over the registry's profiles, the session, the address book with
// its containers, the form manager, in-memory property objects and the test hooks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "port/mapi/mapi_objects.h"
#include "port/mapi/mapi_store_objects.h"
#include "port/registry.h"

namespace port::mapi {

namespace {

// Builds MAPI on top of the port's own mail store. MAPILogonEx finds a profile in the registry,
// checks its password and makes a Session, whose Profile (a shared store and a mailbox name) is
// passed on to the message store, address book and form manager opened from it. Entry ids begin
// with a letter and a colon, and that letter decides which object an id opens. One process-wide
// Hooks record holds the armed test failure, the initialise count and the last logon.
// MAPIInitialize must succeed before MAPILogonEx can, and CreateIProp takes its store from the
// last successful logon.
constexpr char kProfiles[] = "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";
// A zero byte sits among these sixteen, so they are passed on with an explicit length; read as a C
// string they would be cut short.
constexpr uint8_t kProviderId[16] = {0xDC, 0xA7, 0x40, 0xC8, 0xC0, 0x42, 0x10, 0x1A,
                                     0xB4, 0xB9, 0x08, 0x00, 0x2B, 0x2F, 0xE1, 0x82};

struct Hooks {
  std::mutex lock;
  // The method whose next call is to fail; empty means that no failure is armed.
  std::string method;
  HRESULT result = S_OK;
  // Successful MAPIInitialize calls less the MAPIUninitialize calls that undid them; it does not
  // drop below zero.
  int initialized = 0;
  ULONG lastFlags = 0;
  char lastProfile[261] = {};  // fixed: a name kept here holds no heap block
  Profile lastLogon;  // the store that in-memory property objects take named ids from
};

// In static storage and never destroyed (see vim.cpp): when MAPI is uninitialised for the
// last time it holds no heap block.
Hooks& Global() {
  alignas(Hooks) static unsigned char storage[sizeof(Hooks)];
  // Initialising a function-local static runs the placement new once, even when several threads
  // make the first call together.
  static Hooks* hooks = new (storage) Hooks;
  return *hooks;
}



// The whole tag must match, its type bits included, and lpszA is read unchecked, so tag has to
// name an 8-bit string property. The result points into the entry's own values and dies when
// ReplaceEntry frees them.
const char* StringValue(const ADRENTRY& e, ULONG tag) {
  for (ULONG i = 0; i < e.cValues; ++i)
    if (e.rgPropVals[i].ulPropTag == tag) return e.rgPropVals[i].Value.lpszA;
  return nullptr;
}

bool HasValue(const ADRENTRY& e, ULONG tag) {
  for (ULONG i = 0; i < e.cValues; ++i)
    if (e.rgPropVals[i].ulPropTag == tag) return true;
  return false;
}

// The "A:" prefix is what AddrBook later recognises: an entry id of "X7" goes out as "A:X7" and is
// looked up again as kind 'A' with the rest "X7". An entry without proxies gets no proxy property
// at all, rather than an empty one.
std::vector<ms::Property> EntryRow(const ms::AddressEntry& a) {
  std::vector<ms::Property> row = {BinProp(PR_ENTRYID, "A:" + a.entryId), TextProp(PR_DISPLAY_NAME, a.displayName),
                                   TextProp(PR_EMAIL_ADDRESS, a.address), TextProp(PR_ADDRTYPE, "SMTP")};
  if (!a.proxies.empty()) row.push_back({PR_EMS_AB_PROXY_ADDRESSES, a.proxies});
  return row;
}

// Replaces an address entry's values by those of row (keeping its recipient type) and more.
HRESULT ReplaceEntry(ADRENTRY& e, const std::vector<ms::Property>& row) {
  std::vector<ms::Property> props;
  // The recipient type travels as decimal text, so a value of 2 becomes "2" until ValuesFor turns
  // it back into a number. An entry that has none does not gain one from row, because the next
  // loop drops that tag.
  for (ULONG i = 0; i < e.cValues; ++i)
    if (e.rgPropVals[i].ulPropTag == PR_RECIPIENT_TYPE)
      props.push_back({PR_RECIPIENT_TYPE, {std::to_string(e.rgPropVals[i].Value.l)}});
  for (const auto& p : row)
    if (p.tag != PR_RECIPIENT_TYPE) props.push_back(p);
  ULONG count = 0;
  SPropValue* values = nullptr;
  // The new values are built before the old ones are freed, so a failure here leaves the entry as
  // it was. The old array must have come from the MAPI allocator, since MAPIFreeBuffer releases
  // it.
  if (HRESULT hr = ValuesFor(props, nullptr, &count, &values, true); hr < 0) return hr;
  MAPIFreeBuffer(e.rgPropVals);
  e.rgPropVals = values;
  e.cValues = count;
  return S_OK;
}

class MailUser : public PropObject<IMAPIProp> {
 public:
  MailUser(Profile profile, const ms::AddressEntry& a) : PropObject<IMAPIProp>(std::move(profile)) {
    file_.props = EntryRow(a);
  }
};

// Plays two parts, told apart by root_. The root lists one child container and no contents; the
// Global Address List has the entries as contents and no children. The entries are the copy handed
// over at construction, so later changes in the store do not show here.
class ABContainer : public PropObject<IABContainer> {
 public:
  ABContainer(Profile profile, bool root, std::vector<ms::AddressEntry> entries)
      : PropObject<IABContainer>(std::move(profile)), root_(root), entries_(std::move(entries)) {
    file_.props = {BinProp(PR_ENTRYID, root_ ? "A:" : "G:"),
                   TextProp(PR_DISPLAY_NAME, root_ ? "Address Book" : "Global Address List")};
  }
  HRESULT GetContentsTable(ULONG, IMAPITable** table) override {
    if (HRESULT hr = Hooked("IABContainer::GetContentsTable"); hr != S_OK) return hr;
    std::vector<std::vector<ms::Property>> rows;
    if (!root_)
      for (const auto& a : entries_) rows.push_back(EntryRow(a));
    *table = new Table(std::move(rows));
    return S_OK;
  }
  HRESULT GetHierarchyTable(ULONG, IMAPITable** table) override {
    if (HRESULT hr = Hooked("IABContainer::GetHierarchyTable"); hr != S_OK) return hr;
    std::vector<std::vector<ms::Property>> rows;
    if (root_)
      rows.push_back({BinProp(PR_ENTRYID, "G:"),
                      BinProp(PR_AB_PROVIDER_ID, std::string_view(reinterpret_cast<const char*>(kProviderId), 16)),
                      {PR_EMS_AB_CONTAINERID, {"0"}}, TextProp(PR_DISPLAY_NAME, "Global Address List")});
    *table = new Table(std::move(rows));
    return S_OK;
  }
  // Resolves exact SMTP addresses only, not display names. The flag array runs parallel to the
  // list, so their counts must agree. Names that fail to resolve are reported through their flags
  // while the call still returns S_OK.
  HRESULT ResolveNames(const SPropTagArray*, ULONG, ADRLIST* list, FlagList* flags) override {
    if (HRESULT hr = Hooked("IABContainer::ResolveNames"); hr != S_OK) return hr;
    if (!list || !flags || flags->cFlags != list->cEntries) return MAPI_E_INVALID_PARAMETER;
    for (ULONG i = 0; i < list->cEntries; ++i) {
      if (flags->ulFlag[i] == MAPI_RESOLVED) continue;
      const char* name = StringValue(list->aEntries[i], PR_DISPLAY_NAME);
      if (!name || LowerAscii(std::string(name).substr(0, 5)) != "smtp:") {
        flags->ulFlag[i] = MAPI_UNRESOLVED;
        continue;
      }
      const std::string address = LowerAscii(std::string(name + 5));
      const ms::AddressEntry* found = nullptr;
      int matches = 0;
      for (const auto& a : entries_) {
        bool hit = LowerAscii(a.address) == address;
        for (const auto& p : a.proxies) hit = hit || LowerAscii(p) == "smtp:" + address;
        // An entry counts once even when both its address and a proxy match, so a single person
        // does not look ambiguous. found keeps the last hit and is used only when there was
        // exactly one.
        if (hit) found = &a, ++matches;
      }
      flags->ulFlag[i] = matches == 1 ? MAPI_RESOLVED : matches > 1 ? MAPI_AMBIGUOUS : MAPI_UNRESOLVED;
      if (matches == 1)
        if (HRESULT hr = ReplaceEntry(list->aEntries[i], EntryRow(*found)); hr != S_OK) return hr;
    }
    return S_OK;
  }

 protected:
  const char* Kind() const override { return "IABContainer"; }

 private:
  bool root_;
  std::vector<ms::AddressEntry> entries_;
};

class AddrBook : public PropObject<IAddrBook> {
 public:
  explicit AddrBook(Profile profile) : PropObject<IAddrBook>(std::move(profile)) {}
  HRESULT OpenEntry(ULONG size, const void* entryId, const IID*, ULONG, ULONG* type, IUnknown** out) override {
    if (HRESULT hr = Hooked("IAddrBook::OpenEntry"); hr != S_OK) return hr;
    if (!out) return MAPI_E_INVALID_PARAMETER;
    // Read from the store on each call; an empty optional means that the read failed, which
    // differs from a book with no entries.
    auto entries = Entries();
    if (!entries) return StoreFailure(*profile_.store);
    // No id at all means the root container, as does the bare id "A:" further down.
    if (size == 0 || !entryId) {
      *out = new ABContainer(profile_, true, std::move(*entries));
      if (type) *type = MAPI_ABCONT;
      return S_OK;
    }
    auto e = ParseEntryId(size, entryId);
    if (!e) return MAPI_E_UNKNOWN_ENTRYID;
    if (e->kind == 'G' || (e->kind == 'A' && e->mailbox.empty())) {
      *out = new ABContainer(profile_, e->kind == 'A', std::move(*entries));
      if (type) *type = MAPI_ABCONT;
      return S_OK;
    }
    if (e->kind != 'A') return MAPI_E_UNKNOWN_ENTRYID;
    for (const auto& a : *entries)
      if (a.entryId == e->mailbox) {
        *out = new MailUser(profile_, a);
        if (type) *type = MAPI_MAILUSER;
        return S_OK;
      }
    return MAPI_E_NOT_FOUND;
  }
  // Works through the whole list even after a name fails, so later names still get resolved; the
  // return value then reports the last failure. With MAPI_DIALOG the first such name ends the
  // call, and entries replaced before it stay replaced.
  HRESULT ResolveName(uintptr_t, ULONG flags, const char*, ADRLIST* list) override {
    if (HRESULT hr = Hooked("IAddrBook::ResolveName"); hr != S_OK) return hr;
    if (!list) return MAPI_E_INVALID_PARAMETER;
    auto entries = Entries();
    if (!entries) return StoreFailure(*profile_.store);
    HRESULT result = S_OK;
    for (ULONG i = 0; i < list->cEntries; ++i) {
      ADRENTRY& e = list->aEntries[i];
      // An entry that already has an id counts as resolved and is left alone, so the same list can
      // be passed in again.
      if (HasValue(e, PR_ENTRYID)) continue;
      const char* name = StringValue(e, PR_DISPLAY_NAME);
      if (!name) return MAPI_E_INVALID_PARAMETER;
      const std::string want = LowerAscii(name);
      std::vector<const ms::AddressEntry*> hits;
      // A name matches as a prefix of the display name, or as the whole address, ignoring ASCII
      // case. "ann" hits both "Ann Lee" and "Anna Ray", which makes two hits and so an ambiguous
      // name.
      for (const auto& a : *entries)
        if (LowerAscii(a.displayName).compare(0, want.size(), want) == 0 || LowerAscii(a.address) == want) hits.push_back(&a);
      if (hits.size() == 1) {
        if (HRESULT hr = ReplaceEntry(e, EntryRow(*hits[0])); hr != S_OK) return hr;
      } else if (hits.empty() && std::strchr(name, '@')) {
        // An internet address outside the book: a one-off entry.
        if (HRESULT hr = ReplaceEntry(e, EntryRow({"O" + std::string(name), name, name, {}})); hr != S_OK) return hr;
      } else {
        // No dialog exists: the user asked to choose cancels.
        if (flags & MAPI_DIALOG) return MAPI_E_USER_CANCEL;
        result = hits.empty() ? MAPI_E_NOT_FOUND : MAPI_E_AMBIGUOUS_RECIP;
      }
    }
    return result;
  }
  // Looks each recipient up again by its id and cuts its values down to the id, the requested
  // columns that the address row has, and the recipient type kept by ReplaceEntry. It stops at the
  // first bad recipient, with those before it already rewritten.
  HRESULT PrepareRecips(ULONG, const SPropTagArray* columns, ADRLIST* list) override {
    if (HRESULT hr = Hooked("IAddrBook::PrepareRecips"); hr != S_OK) return hr;
    if (!list || !columns) return MAPI_E_INVALID_PARAMETER;
    auto entries = Entries();
    if (!entries) return StoreFailure(*profile_.store);
    for (ULONG i = 0; i < list->cEntries; ++i) {
      ADRENTRY& e = list->aEntries[i];
      const SPropValue* id = nullptr;
      for (ULONG v = 0; v < e.cValues; ++v)
        if (e.rgPropVals[v].ulPropTag == PR_ENTRYID) id = &e.rgPropVals[v];
      if (!id) return MAPI_E_INVALID_PARAMETER;
      auto parsed = ParseEntryId(id->Value.bin.cb, id->Value.bin.lpb);
      if (!parsed || parsed->kind != 'A') return MAPI_E_UNKNOWN_ENTRYID;
      const ms::AddressEntry* found = nullptr;
      for (const auto& a : *entries)
        if (a.entryId == parsed->mailbox) found = &a;
      if (!found) return MAPI_E_NOT_FOUND;
      const auto row = EntryRow(*found);
      // The id is put first whether or not columns asks for it, and the loop below skips it so
      // that it does not appear twice.
      std::vector<ms::Property> chosen = {{PR_ENTRYID, {ms::HexBytes("A:" + found->entryId)}}};
      for (ULONG c = 0; c < columns->cValues; ++c)
        if (const ms::Property* p = FindProp(row, columns->aulPropTag[c]); p && p->tag != PR_ENTRYID) chosen.push_back(*p);
      if (HRESULT hr = ReplaceEntry(e, chosen); hr != S_OK) return hr;
    }
    return S_OK;
  }
  HRESULT GetSearchPath(ULONG, SRowSet** path) override {
    if (HRESULT hr = Hooked("IAddrBook::GetSearchPath"); hr != S_OK) return hr;
    Table table({{BinProp(PR_ENTRYID, "G:"), TextProp(PR_DISPLAY_NAME, "Global Address List")}});
    const HRESULT hr = table.QueryRows(1, 0, path);
    return hr;
  }
  HRESULT Address(uintptr_t*, ADRPARM*, ADRLIST**) override {
    if (HRESULT hr = Hooked("IAddrBook::Address"); hr != S_OK) return hr;
    return MAPI_E_USER_CANCEL;
  }

 protected:
  const char* Kind() const override { return "IAddrBook"; }

 private:
  std::optional<std::vector<ms::AddressEntry>> Entries() const { return profile_.store->AddressBook(); }
};

class FormInfo : public PropObject<IMAPIFormInfo> {
 public:
  FormInfo(Profile profile, const std::string& messageClass, const std::string& clsid)
      : PropObject<IMAPIFormInfo>(std::move(profile)) {
    file_.props = {TextProp(PR_MESSAGE_CLASS, messageClass), {PR_FORM_CLSID, {clsid}}};
  }
};

class FormMgr : public Counted<IMAPIFormMgr> {
 public:
  explicit FormMgr(Profile profile) : profile_(std::move(profile)) {}
  HRESULT ResolveMessageClass(const char* messageClass, ULONG, IMAPIFolder*, IMAPIFormInfo** info) override {
    if (HRESULT hr = Hooked("IMAPIFormMgr::ResolveMessageClass"); hr != S_OK) return hr;
    if (!messageClass || !info) return MAPI_E_INVALID_PARAMETER;
    auto clsid = profile_.store->FormFor(messageClass);
    if (!clsid) return StoreFailure(*profile_.store);
    // Filled only to prove that the store's text parses as a class id; FormInfo keeps the text
    // itself.
    CLSID check;
    if (!CLSIDFromText(clsid->c_str(), &check)) return MAPI_E_CALL_FAILED;
    *info = new FormInfo(profile_, messageClass, *clsid);
    return S_OK;
  }
  HRESULT PrepareForm(uintptr_t, ULONG, IMAPIFormInfo* info) override {
    if (HRESULT hr = Hooked("IMAPIFormMgr::PrepareForm"); hr != S_OK) return hr;
    return info ? S_OK : MAPI_E_INVALID_PARAMETER;
  }

 private:
  Profile profile_;
};

class Session : public Counted<IMAPISession> {
 public:
  explicit Session(Profile profile) : profile_(std::move(profile)) {}
  const Profile& Owner() const { return profile_; }
  HRESULT GetMsgStoresTable(ULONG, IMAPITable** table) override {
    if (HRESULT hr = Hooked("IMAPISession::GetMsgStoresTable"); hr != S_OK) return hr;
    if (!table) return MAPI_E_INVALID_PARAMETER;
    *table = new Table({{BinProp(PR_ENTRYID, "S:" + profile_.mailbox), {PR_DEFAULT_STORE, {"1"}},
                         TextProp(PR_DISPLAY_NAME, profile_.mailbox)}});
    return S_OK;
  }
  HRESULT OpenMsgStore(uintptr_t, ULONG size, const void* entryId, const IID*, ULONG, IMsgStore** store) override {
    if (HRESULT hr = Hooked("IMAPISession::OpenMsgStore"); hr != S_OK) return hr;
    if (!store) return MAPI_E_INVALID_PARAMETER;
    auto e = ParseEntryId(size, entryId);
    // Only the store of the mailbox that logged on can be opened, using the id that
    // GetMsgStoresTable lists.
    if (!e || e->kind != 'S' || e->mailbox != profile_.mailbox) return MAPI_E_UNKNOWN_ENTRYID;
    // The standard folders are made before the store object, so a caller that receives a store can
    // count on them, and a failure hands out no store.
    for (const char* folder : {"inbox", "outbox", "sent items"})
      if (!profile_.store->MakeFolder(profile_.mailbox, folder)) return StoreFailure(*profile_.store);
    *store = new MsgStore(profile_);
    return S_OK;
  }
  HRESULT OpenAddressBook(uintptr_t, const IID*, ULONG, IAddrBook** book) override {
    if (HRESULT hr = Hooked("IMAPISession::OpenAddressBook"); hr != S_OK) return hr;
    if (!book) return MAPI_E_INVALID_PARAMETER;
    *book = new AddrBook(profile_);
    return S_OK;
  }
  HRESULT QueryIdentity(ULONG* size, void** entryId) override {
    if (HRESULT hr = Hooked("IMAPISession::QueryIdentity"); hr != S_OK) return hr;
    if (!size || !entryId) return MAPI_E_INVALID_PARAMETER;
    // Has the form of an address book id: mailbox "ann" gives "A:Lann", which OpenEntry passes to
    // the address book.
    return CopyEntryId("A:L" + profile_.mailbox, size, entryId);
  }
  HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                    IUnknown** out) override {
    if (HRESULT hr = Hooked("IMAPISession::OpenEntry"); hr != S_OK) return hr;
    auto e = ParseEntryId(size, entryId);
    if (e && (e->kind == 'A' || e->kind == 'G')) {
      // A temporary book on the stack is enough, because the objects it opens take their own copy
      // of the profile. The call also passes the "IAddrBook::OpenEntry" hook, so a failure armed
      // for either name takes effect here.
      AddrBook book(profile_);
      return book.OpenEntry(size, entryId, iid, flags, type, out);
    }
    // Ids of other kinds, and those that do not parse, are left for the store code to judge.
    return OpenStoreEntry(profile_, size, entryId, type, out);
  }
  HRESULT CompareEntryIDs(ULONG size1, const void* id1, ULONG size2, const void* id2, ULONG,
                          ULONG* equal) override {
    if (HRESULT hr = Hooked("IMAPISession::CompareEntryIDs"); hr != S_OK) return hr;
    // A null id is accepted when its size is zero. Both ids are normalised before the comparison,
    // and a mismatch is reported through equal, not as an error.
    if (!equal || (size1 && !id1) || (size2 && !id2)) return MAPI_E_INVALID_PARAMETER;
    *equal = NormalEntryId(size1, id1) == NormalEntryId(size2, id2) ? 1 : 0;
    return S_OK;
  }
  HRESULT Logoff(uintptr_t, ULONG, ULONG) override { return Hooked("IMAPISession::Logoff"); }

 private:
  Profile profile_;
};

class PropData : public PropObject<IMAPIProp> {
 public:
  using PropObject<IMAPIProp>::PropObject;
};

}  // namespace

// There is a single slot, so arming a second method replaces the first.
void FailNext(std::string_view method, HRESULT result) {
  std::lock_guard<std::mutex> hold(Global().lock);
  std::string(method).swap(Global().method);
  Global().result = result;
}

// Fires once: the matching call disarms the hook and gets its result, while calls under other
// names leave it armed. It takes the global lock, which is not recursive, so callers must not hold
// that lock.
HRESULT Hooked(std::string_view method) {
  std::lock_guard<std::mutex> hold(Global().lock);
  if (Global().method.empty() || Global().method != method) return S_OK;
  // Swapping with a temporary gives up the string's buffer, where clear() could keep it allocated.
  std::string().swap(Global().method);
  return Global().result;
}

int InitializeCount() { return Global().initialized; }
ULONG LastLogonFlags() { return Global().lastFlags; }
std::string LastLogonProfile() { return std::string(Global().lastProfile); }

HRESULT MAPIInitialize(const MAPIINIT_0* init) {
  if (HRESULT hr = Hooked("MAPIInitialize"); hr != S_OK) return hr;
  if (init && init->ulVersion != MAPI_INIT_VERSION) return MAPI_E_INVALID_PARAMETER;
  ++Global().initialized;
  return S_OK;
}

void MAPIUninitialize() {
  std::lock_guard<std::mutex> hold(Global().lock);
  if (Global().initialized > 0) --Global().initialized;
  // Drops the reference to the last logon's store once nobody has MAPI initialised; sessions still
  // open keep their own.
  if (Global().initialized == 0) Global().lastLogon = Profile{};
}

HRESULT MAPILogonEx(uintptr_t, const char* profile, const char* password, ULONG flags, IMAPISession** session) {
  {
    // Recorded ahead of every check, so that tests can see the arguments of a logon that fails.
    // The block ends before Hooked, which takes the same lock and would otherwise deadlock.
    // Profile names longer than 260 characters are cut to fit.
    std::lock_guard<std::mutex> hold(Global().lock);
    Global().lastFlags = flags;
    std::snprintf(Global().lastProfile, sizeof Global().lastProfile, "%s", profile ? profile : "");
  }
  if (HRESULT hr = Hooked("MAPILogonEx"); hr != S_OK) return hr;
  if (!session) return MAPI_E_INVALID_PARAMETER;
  *session = nullptr;
  if (Global().initialized <= 0) return MAPI_E_CALL_FAILED;
  // No dialog exists: a logon that may show one is a user who cancels.
  if (flags & MAPI_LOGON_UI) return MAPI_E_USER_CANCEL;
  std::string name = profile ? profile : "";
  if (name.empty()) name = RegistryGetText(RegistryRoot::kCurrentUser, kProfiles, "DefaultProfile").value_or("");
  // The name becomes the last part of a registry key, so a separator in it would reach a different
  // key: "a\b" would open b beneath a. A default name read from the registry gets the same test.
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) return MAPI_E_LOGON_FAILED;
  const std::string key = std::string(kProfiles) + "\\" + name;
  const auto root = RegistryGetText(RegistryRoot::kCurrentUser, key, "StoreRoot");
  const auto mailbox = RegistryGetText(RegistryRoot::kCurrentUser, key, "Mailbox");
  if (!root || root->empty() || !mailbox || mailbox->empty()) return MAPI_E_LOGON_FAILED;
  auto store = std::make_shared<ms::MailStore>(*root);
  // A null password fails outright and is not treated as an empty one.
  if (!password || !store->CheckPassword(*mailbox, password)) return MAPI_E_LOGON_FAILED;
  Profile p{std::move(store), *mailbox};
  {
    std::lock_guard<std::mutex> hold(Global().lock);
    // Only a logon that passed every check gets this far, so a failed one leaves the previous
    // profile in place. The copy shares the store with the new session.
    Global().lastLogon = p;
  }
  *session = new Session(std::move(p));
  return S_OK;
}

HRESULT MAPIOpenFormMgr(IMAPISession* session, IMAPIFormMgr** manager) {
  if (HRESULT hr = Hooked("MAPIOpenFormMgr"); hr != S_OK) return hr;
  // The cast yields null both for a null session and for an IMAPISession of some other class,
  // whose profile could not be reached.
  auto* s = dynamic_cast<Session*>(session);
  if (!s || !manager) return MAPI_E_INVALID_PARAMETER;
  *manager = new FormMgr(s->Owner());
  return S_OK;
}

HRESULT CreateIProp(const IID* iid, IMAPIProp** out) {
  if (HRESULT hr = Hooked("CreateIProp"); hr != S_OK) return hr;
  if (!iid || !(*iid == IID_IMAPIPropData) || !out) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  // Stays empty, without a store, when no logon has succeeded since MAPI was last fully
  // uninitialised. Otherwise the object holds its own copy, which a later logon does not change.
  Profile p;
  {
    std::lock_guard<std::mutex> hold(Global().lock);
    p = Global().lastLogon;
  }
  *out = new PropData(std::move(p));
  return S_OK;
}

// Makes a session straight from a profile, with no password check, hook or initialise count, and
// leaves the recorded last logon untouched.
HRESULT NewSession(Profile profile, IMAPISession** out) {
  *out = new Session(std::move(profile));
  return S_OK;
}

}  // namespace port::mapi
