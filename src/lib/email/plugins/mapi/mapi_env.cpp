// The MAPI environment: logon to a profile and what it opens, log-off, folders by code, the
// object caches, name translation, the factories and the failure table.
#include "lib/email/plugins/mapi/mapi_env.h"

#include <cstring>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/email/plugins/mapi/mapi_ids.h"
#include "lib/email/plugins/mapi/mapi_text.h"
#include "port/registry.h"

namespace {

// Pairs a MAPI failure code with the number of its message; 0x8004010F, for example, gives 26779.
// The row of zeros ends the table, and the loop in MapiCheck depends on it.
constexpr qvEmErrItem kMapiErrors[] = {
    {0x80004002, 26777}, {0x80004005, 26774}, {0x80040103, 26770}, {0x8004010A, 26781}, {0x8004010F, 26779},
    {0x80040111, 26783}, {0x8004011A, 26771}, {0x8004011D, 26769}, {0x80040201, 26782}, {0x80040302, 26772},
    {0x80040304, 26773}, {0x80040607, 26780}, {0x80070005, 26778}, {0x8007000E, 26775}, {0x80070057, 26776},
    {0, 0}};

constexpr char kOptionsKey[] = "Software\\Microsoft\\Exchange\\Client\\Options";
constexpr char kProfiles9x[] = "Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";
constexpr char kProfilesNt[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
constexpr uint8_t kGalProvider[16] = {0xDC, 0xA7, 0x40, 0xC8, 0xC0, 0x42, 0x10, 0x1A,
                                      0xB4, 0xB9, 0x08, 0x00, 0x2B, 0x2F, 0xE1, 0x82};
// Upper limit, in bytes, for a translated name or address; a longer result counts as not found.
constexpr std::size_t kMaxTranslated = 1023;

// GetVersion on this platform: an NT platform (high bit clear), version 6.
constexpr uint32_t kVersion = 6;

// The entry owns the copy of the entry ID but not the object. For a document without an entry ID
// the size is 0 and the pointer null.
struct qvCacheEntry {
  mapi::ULONG size;
  void* entryId;
  void* object;
};
// Both caches are shared by all environments in the process. They exist from a successful logon
// until log-off, so code that can run outside that time has to test for null.
std::vector<qvCacheEntry>* docCache = nullptr;
std::vector<qvCacheEntry>* folderCache = nullptr;

// Frees the copied entry IDs and the vector but leaves the cached objects alone; those go by their
// reference counts. The pointer is reset through the reference, so a second call does nothing.
void FreeCache(std::vector<qvCacheEntry>*& cache) {
  if (!cache) return;
  for (auto& e : *cache) mapi::MAPIFreeBuffer(e.entryId);
  delete cache;
  cache = nullptr;
}

void* CopyBytes(mapi::ULONG size, const void* bytes) {
  void* copy = nullptr;
  MapiCheck(mapi::MAPIAllocateBuffer(size, &copy));
  std::memcpy(copy, bytes, size);
  return copy;
}

// A one-entry address list of the given values.
mapi::ADRLIST* OneEntryList(std::vector<mapi::SPropValue> values) {
  // Holds the block until the end, so that it is freed if copying the values fails.
  qvMapiBuffer list;
  MapiCheck(mapi::MAPIAllocateBuffer(sizeof(mapi::ADRLIST) + sizeof(mapi::ADRENTRY), reinterpret_cast<void**>(list.Out<mapi::ADRLIST>())));
  auto* l = list.As<mapi::ADRLIST>();
  // One allocation carries the list and its single entry; the entry starts right behind the list
  // header.
  l->aEntries = reinterpret_cast<mapi::ADRENTRY*>(reinterpret_cast<char*>(l) + sizeof(mapi::ADRLIST));
  l->cEntries = 1;
  l->aEntries[0] = mapi::ADRENTRY{};
  void* copy = nullptr;
  // The values need an allocation of their own, because the address book may replace them while
  // resolving and FreePadrlist frees them separately from the list. It also means the caller's
  // strings need to live only until this copy is made.
  MapiCheck(mapi::ScDupPropset(static_cast<int>(values.size()), values.data(), &copy));
  l->aEntries[0].rgPropVals = static_cast<mapi::SPropValue*>(copy);
  l->aEntries[0].cValues = static_cast<mapi::ULONG>(values.size());
  return static_cast<mapi::ADRLIST*>(list.Release());
}

// Frees the list together with its property values on every way out, including the early returns
// in the translation methods.
struct qvAdrListHolder {
  mapi::ADRLIST* list = nullptr;
  ~qvAdrListHolder() { mapi::FreePadrlist(list); }
};

// Borrows the text without copying it; the copy is made in OneEntryList.
mapi::SPropValue StringValue(mapi::ULONG tag, const char* text) {
  mapi::SPropValue v;
  v.ulPropTag = tag;
  v.Value.lpszA = const_cast<char*>(text);
  return v;
}

mapi::SPropValue LongValue(mapi::ULONG tag, int32_t n) {
  mapi::SPropValue v;
  v.ulPropTag = tag;
  v.Value.l = n;
  return v;
}

}  // namespace

// Every MAPI result passes through here. Zero and positive values, which are success and warnings,
// come back to the caller; negative ones throw, with the message from the table if the code is
// listed and otherwise with a general one that shows the number. Some callers pass a fixed error
// code just to throw it.
mapi::HRESULT MapiCheck(mapi::HRESULT hr) {
  if (hr >= 0) return hr;
  const auto code = static_cast<uint32_t>(hr);
  for (const qvEmErrItem* row = kMapiErrors; row->code; ++row)
    if (row->code == code) QvEmThrow(code, kMapiErrors);
  QvExThrow(qvFormat(kMapiOtherFailure) << static_cast<unsigned long>(code));
}

// Compares the full tag including its type, and gives null for a null array as well as for a
// missing tag.
const mapi::SPropValue* qvMapiFind(const mapi::SPropValue* values, mapi::ULONG count, mapi::ULONG tag) {
  for (mapi::ULONG i = 0; values && i < count; ++i)
    if (values[i].ulPropTag == tag) return &values[i];
  return nullptr;
}

qvEmMapiEnv::qvEmMapiEnv(qvPrefHandler* handler) : handler_(handler), name_(u"Exchange") {
  if (!handler) return;
  // The last argument is the default for a missing preference: importance 1 is normal, and the
  // other three options are off.
  options_.importance = qvEmPrefNum(handler, kMapiSection, kMapiKeyImportance, 1);
  options_.receipt = qvEmPrefBool(handler, kMapiSection, kMapiKeyReceipt, 0);
  options_.delivery = qvEmPrefBool(handler, kMapiSection, kMapiKeyDelivery, 0);
  options_.keepCopy = qvEmPrefBool(handler, kMapiSection, kMapiKeyKeepCopy, 0);
}

qvEmMapiEnv::~qvEmMapiEnv() {
  // A destructor must not throw, so a failing log-off is swallowed. The caches are freed
  // afterwards, because closing the session still gives up the cached folders.
  try {
    CloseSession();
  } catch (...) {
  }
  FreeCache(docCache);
  FreeCache(folderCache);
}

qvEmBatchMapiEnv::qvEmBatchMapiEnv(qvPrefHandler* handler) : qvEmMapiEnv(handler) {
  // OLE needs no set-up on this platform (OleInitialize has nothing to do).
}

qvEmBatchMapiEnv::~qvEmBatchMapiEnv() = default;

// Without a user to talk to, MAPI is started with the flag for running as a service. Each
// successful call has to be matched by one UnInitialize, which the failure paths in Logon also see
// to.
void qvEmMapiEnv::Initialize() {
  mapi::MAPIINIT_0 init{mapi::MAPI_INIT_VERSION, mapi::MAPI_NT_SERVICE};
  MapiCheck(mapi::MAPIInitialize(AllowInteractive() ? nullptr : &init));
}

void qvEmMapiEnv::UnInitialize() { mapi::MAPIUninitialize(); }

// Returns 1 when a session is open, also if it was open before, and 0 when the user cancels or the
// logon times out. Any other failure is undone and thrown.
int qvEmMapiEnv::Logon(const qvString* profile, const qvString* password) {
  if (loggedIn_) return 1;
  Initialize();
  std::string profileName;
  mapi::ULONG flags = 0;
  if (profile) {
    profileName = qvMapiBytes(*profile);
  } else {
    flags = mapi::MAPI_EXPLICIT_PROFILE;
    const auto pick = port::RegistryGetText(port::RegistryRoot::kCurrentUser, kOptionsKey, "PickLogonProfile");
    // The default profile is looked up only if the setting exists and does not start with 1, the
    // value for letting the user pick. In the other cases the name stays empty.
    if (pick && !pick->empty() && (*pick)[0] != '1') {
      // With version 6 the high bit is clear, so nt is true and the NT key is used.
      const bool nt = (kVersion & 0x80000000u) == 0;
      const char* key = !nt && (kVersion & 0xFF) >= 4 ? kProfiles9x : kProfilesNt;
      auto name = port::RegistryGetText(port::RegistryRoot::kCurrentUser, key, "DefaultProfile");
      // A longer name is ignored, and the logon goes on as if no default were set.
      if (name && name->size() < 260) profileName = *name;
    }
  }
  const std::string secret = password ? qvMapiBytes(*password) : std::string();
  // Interactive logon adds to the flags chosen above, whereas the other branch replaces them and
  // so drops the explicit profile flag.
  if (AllowInteractive()) flags |= mapi::MAPI_LOGON_UI;
  else flags = mapi::MAPI_NO_MAIL | mapi::MAPI_EXTENDED | mapi::MAPI_NEW_SESSION;
  mapi::IMAPISession* session = nullptr;
  const mapi::HRESULT hr = mapi::MAPILogonEx(0, profileName.empty() ? nullptr : profileName.c_str(),
                                             password ? secret.c_str() : nullptr, flags, &session);
  if (hr == mapi::MAPI_E_USER_CANCEL || hr == mapi::MAPI_E_TIMEOUT) {
    UnInitialize();
    return 0;
  }
  // MapiCheck throws on the next line, so MAPI has to be shut down before it.
  if (hr < 0) UnInitialize();
  MapiCheck(hr);
  session_ = session;
  try {
    OpenDefaultStore();
    loggedIn_ = 1;
    FreeCache(docCache);
    FreeCache(folderCache);
    // The caches must exist before the first LookupFolder below, which searches and fills them.
    docCache = new std::vector<qvCacheEntry>;
    folderCache = new std::vector<qvCacheEntry>;
    // The root is made directly and never enters the folder cache, which is why AllowLogout
    // expects just two folders and CloseSession deletes this one itself.
    root_ = new qvEmMapiFolder(*this, qvEmMapiFolder::kRoot, 0, nullptr, nullptr, 0xFFFFFFFFul);
    root_->IncrementRef();
    mapi::ULONG size = 0;
    qvMapiBuffer inboxId;
    MapiCheck(store_->GetReceiveFolder(nullptr, 0, &size, inboxId.Out<void>(), nullptr));
    // The reference that comes with the folder belongs to the environment and is given back in
    // CloseSession. The same holds for the outbox.
    inbox_ = LookupFolder(qvEmMapiFolder::kFolder, size, inboxId.As<void>(), nullptr);
    const mapi::ULONG outboxTag[] = {mapi::PR_IPM_OUTBOX_ENTRYID};
    const mapi::SPropTagArray tags{1, outboxTag};
    mapi::ULONG count = 0;
    qvMapiBuffer values;
    MapiCheck(store_->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
    const mapi::SPropValue* outbox = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_IPM_OUTBOX_ENTRYID);
    if (!outbox) MapiCheck(mapi::MAPI_E_NOT_FOUND);
    outbox_ = LookupFolder(qvEmMapiFolder::kFolder, outbox->Value.bin.cb, outbox->Value.bin.lpb, nullptr);
    MapiCheck(session_->OpenAddressBook(0, nullptr, 0, &addrBook_));
  } catch (...) {
    // Everything opened so far is closed again. A second failure while closing is swallowed, so
    // that the caller sees the first one, which is rethrown at the end.
    loggedIn_ = 0;
    try {
      CloseSession();
    } catch (...) {
    }
    FreeCache(docCache);
    FreeCache(folderCache);
    UnInitialize();
    throw;
  }
  return 1;
}

int qvEmMapiEnv::LogonDefault() { return loggedIn_ ? 1 : Logon(nullptr, nullptr); }

// For callers that cannot go on without a session: a cancelled logon becomes an exception here
// instead of a 0.
void qvEmMapiEnv::LogonOnDemand() {
  if (!loggedIn_ && !Logon(nullptr, nullptr)) QvExThrow(kMapiLogonOnDemand);
}

// Walks through the stores of the profile and opens the one marked as default for writing. A
// marked row without an entry ID is passed over, and finding none throws.
void qvEmMapiEnv::OpenDefaultStore() {
  qvMapiHolder<mapi::IMAPITable> table;
  MapiCheck(session_->GetMsgStoresTable(0, table.Out()));
  const mapi::ULONG columns[] = {mapi::PR_DEFAULT_STORE, mapi::PR_ENTRYID};
  const mapi::SPropTagArray tags{2, columns};
  MapiCheck(table->SetColumns(&tags, 0));
  mapi::ULONG count = 0;
  MapiCheck(table->GetRowCount(0, &count));
  MapiCheck(table->SeekRow(mapi::BOOKMARK_BEGINNING, 0, nullptr));
  qvMapiRows rows;
  MapiCheck(table->QueryRows(static_cast<int32_t>(count), mapi::TBL_NOADVANCE, rows.Out()));
  for (mapi::ULONG i = 0; i < rows->cRows; ++i) {
    const mapi::SRow& row = rows->aRow[i];
    const mapi::SPropValue* isDefault = qvMapiFind(row.lpProps, row.cValues, mapi::PR_DEFAULT_STORE);
    const mapi::SPropValue* id = qvMapiFind(row.lpProps, row.cValues, mapi::PR_ENTRYID);
    if (isDefault && isDefault->Value.b && id) {
      MapiCheck(session_->OpenMsgStore(0, id->Value.bin.cb, id->Value.bin.lpb, nullptr, mapi::MDB_WRITE, &store_));
      return;
    }
  }
  QvExThrow(kMapiNoDefaultStore);
}

// Closes in the opposite direction to Logon: folders, then address book, store and session. The
// loggedIn_ flag, the caches and the shutdown of MAPI are left to the callers.
void qvEmMapiEnv::CloseSession() {
  delete root_;
  root_ = nullptr;
  if (inbox_) std::exchange(inbox_, nullptr)->RemoveRef();
  if (outbox_) std::exchange(outbox_, nullptr)->RemoveRef();
  if (addrBook_) std::exchange(addrBook_, nullptr)->Release();
  if (store_) {
    mapi::ULONG flags = mapi::LOGOFF_NO_WAIT;
    // The member is cleared before the call and the result checked only after the release, so a
    // failing log-off neither leaks the store nor leaves a pointer that a second call would
    // release again. The session below follows the same pattern.
    mapi::IMsgStore* store = std::exchange(store_, nullptr);
    const mapi::HRESULT hr = store->StoreLogoff(&flags);
    store->Release();
    MapiCheck(hr);
  }
  if (session_) {
    mapi::IMAPISession* session = std::exchange(session_, nullptr);
    const mapi::HRESULT hr = session->Logoff(0, 0, 0);
    session->Release();
    MapiCheck(hr);
  }
}

// Log-off is allowed only when nobody outside holds anything: no documents, and just the inbox and
// outbox, each with the environment's single reference. Someone still using the inbox raises its
// count to 2 and the answer is 0.
int qvEmMapiEnv::AllowLogout() const {
  if (!loggedIn_ || !folderCache || !docCache || folderCache->size() != 2 || !docCache->empty()) return 0;
  for (const auto& e : *folderCache)
    if (static_cast<qvEmMapiFolder*>(e.object)->RefCount() != 1) return 0;
  return 1;
}

void qvEmMapiEnv::Logoff() {
  // A refused log-off is silent; the session simply stays open.
  if (!AllowLogout()) return;
  CloseSession();
  loggedIn_ = 0;
  FreeCache(docCache);
  FreeCache(folderCache);
  UnInitialize();
}

// Finds the name in two steps: the session gives the entry ID of its user, and the opened entry
// gives the display name. Logged off, or without that property, the result is empty.
qvString qvEmMapiEnv::UserName() const {
  if (!loggedIn_) return qvString(u"");
  mapi::ULONG size = 0;
  qvMapiBuffer id;
  MapiCheck(session_->QueryIdentity(&size, id.Out<void>()));
  qvMapiHolder<mapi::IUnknown> entry;
  mapi::ULONG type = 0;
  MapiCheck(session_->OpenEntry(size, id.As<void>(), nullptr, 0, &type, entry.Out()));
  auto* prop = dynamic_cast<mapi::IMAPIProp*>(entry.Get());
  if (!prop) MapiCheck(mapi::MAPI_E_UNEXPECTED_TYPE);
  const mapi::ULONG tag[] = {mapi::PR_DISPLAY_NAME};
  const mapi::SPropTagArray tags{1, tag};
  mapi::ULONG count = 0;
  qvMapiBuffer values;
  MapiCheck(prop->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
  const mapi::SPropValue* name = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_DISPLAY_NAME);
  return name ? qvMapiText(name->Value.lpszA) : qvString(u"");
}

// Only display name to address and back are supported. On a result of 0 the name is unchanged.
int qvEmMapiEnv::TranslateName(qvString& name, NameType from, NameType to) const {
  if (!loggedIn_) return 0;
  if (from == kNameDisplay && to == kNameAddress) return TranslateToAddress(name);
  if (from == kNameAddress && to == kNameDisplay) return TranslateToDisplay(name);
  return 0;
}

// Resolves the name to an entry ID, asks the address book for the proxy addresses of that entry,
// and takes the first that matches.
int qvEmMapiEnv::TranslateToAddress(qvString& name) const {
  const std::string text = qvMapiBytes(name);
  qvAdrListHolder list;
  list.list = OneEntryList({StringValue(mapi::PR_DISPLAY_NAME, text.c_str()), LongValue(mapi::PR_RECIPIENT_TYPE, mapi::MAPI_TO)});
  // Anything short of full success, including an ambiguous name, counts as not found. No flag for
  // a dialog is passed, so the user is not asked.
  if (addrBook_->ResolveName(0, 0, nullptr, list.list) != mapi::S_OK) return 0;
  const mapi::ADRENTRY& e = list.list->aEntries[0];
  const mapi::SPropValue* id = qvMapiFind(e.rgPropVals, e.cValues, mapi::PR_ENTRYID);
  if (!id) return 0;
  mapi::SPropValue idValue = *id;
  qvAdrListHolder prepared;
  // A second list with just the entry ID is built because PrepareRecips looks entries up by that
  // ID and adds the requested column.
  prepared.list = OneEntryList({idValue, LongValue(mapi::PR_RECIPIENT_TYPE, mapi::MAPI_TO)});
  const mapi::ULONG column[] = {mapi::PR_EMS_AB_PROXY_ADDRESSES};
  const mapi::SPropTagArray columns{1, column};
  MapiCheck(addrBook_->PrepareRecips(0, &columns, prepared.list));
  const mapi::ADRENTRY& p = prepared.list->aEntries[0];
  const mapi::SPropValue* proxies = qvMapiFind(p.rgPropVals, p.cValues, mapi::PR_EMS_AB_PROXY_ADDRESSES);
  if (!proxies) return 0;
  static const char kSmtp[] = "SMTP";
  for (mapi::ULONG i = 0; i < proxies->Value.MVszA.cValues; ++i) {
    const char* proxy = proxies->Value.MVszA.lppszA[i];
    const char* colon = std::strchr(proxy, ':');
    // Skips proxies with no colon, with nothing before it or with nothing behind it.
    if (!colon || colon == proxy || colon[1] == 0) continue;
    const std::size_t n = static_cast<std::size_t>(colon - proxy);
    if (n > 4 || std::strncmp(proxy, kSmtp, n) != 0) continue;
    const std::string result(colon + 1);
    if (result.empty() || result.size() > kMaxTranslated) return 0;
    name = qvMapiText(result.c_str());
    return 1;
  }
  return 0;
}

// Works in three stages: find one particular container below the root of the address book, resolve
// the address in it, then fetch the display name for the entry found.
int qvEmMapiEnv::TranslateToDisplay(qvString& name) const {
  qvMapiHolder<mapi::IUnknown> rootEntry;
  mapi::ULONG type = 0;
  // An empty entry ID opens the root of the address book.
  MapiCheck(addrBook_->OpenEntry(0, nullptr, nullptr, mapi::MAPI_DEFERRED_ERRORS, &type, rootEntry.Out()));
  auto* root = dynamic_cast<mapi::IABContainer*>(rootEntry.Get());
  if (type != mapi::MAPI_ABCONT || !root) return 0;
  qvMapiHolder<mapi::IMAPITable> hierarchy;
  MapiCheck(root->GetHierarchyTable(mapi::CONVENIENT_DEPTH | mapi::MAPI_DEFERRED_ERRORS, hierarchy.Out()));
  mapi::SPropValue provider;
  provider.ulPropTag = mapi::PR_AB_PROVIDER_ID;
  provider.Value.bin = {16, const_cast<uint8_t*>(kGalProvider)};
  mapi::SPropValue container = LongValue(mapi::PR_EMS_AB_CONTAINERID, 0);
  mapi::SRestriction both[2];
  both[0].rt = mapi::RES_PROPERTY;
  both[0].res.resProperty = {mapi::RELOP_EQ, mapi::PR_AB_PROVIDER_ID, &provider};
  both[1].rt = mapi::RES_PROPERTY;
  both[1].res.resProperty = {mapi::RELOP_EQ, mapi::PR_EMS_AB_CONTAINERID, &container};
  mapi::SRestriction all;
  all.rt = mapi::RES_AND;
  // Both conditions must hold, the provider and container number 0. The restrictions point at
  // local variables, which therefore have to stay in scope until the query has run.
  all.res.resAnd = {2, both};
  const mapi::ULONG column[] = {mapi::PR_ENTRYID};
  const mapi::SPropTagArray columns{1, column};
  qvMapiRows rows;
  MapiCheck(mapi::HrQueryAllRows(hierarchy.Get(), &columns, &all, nullptr, 0, rows.Out()));
  // No match or several matches leave the container undetermined, so the translation gives up.
  if (rows->cRows != 1) return 0;
  const mapi::SPropValue* galId = qvMapiFind(rows->aRow[0].lpProps, rows->aRow[0].cValues, mapi::PR_ENTRYID);
  if (!galId) return 0;
  qvMapiHolder<mapi::IUnknown> galEntry;
  MapiCheck(addrBook_->OpenEntry(galId->Value.bin.cb, galId->Value.bin.lpb, nullptr, mapi::MAPI_DEFERRED_ERRORS,
                                 &type, galEntry.Out()));
  auto* gal = dynamic_cast<mapi::IABContainer*>(galEntry.Get());
  if (!gal) return 0;
  // The prefix tells the lookup which kind of address follows.
  const std::string smtp = "SMTP:" + qvMapiBytes(name);
  qvAdrListHolder list;
  list.list = OneEntryList({StringValue(mapi::PR_DISPLAY_NAME, smtp.c_str()), LongValue(mapi::PR_RECIPIENT_TYPE, mapi::MAPI_TO)});
  // ResolveNames reports one flag per list entry, and this list has one. It starts out as 0 so
  // that only an actual MAPI_RESOLVED passes the test below; ambiguous and unknown addresses
  // return 0.
  mapi::ULONG flag = 0;
  mapi::FlagList flags{1, &flag};
  const mapi::ULONG wanted[] = {mapi::PR_ENTRYID, mapi::PR_SEND_RICH_INFO};
  const mapi::SPropTagArray wantedTags{2, wanted};
  MapiCheck(gal->ResolveNames(&wantedTags, mapi::EMS_AB_ADDRESS_LOOKUP, list.list, &flags));
  if (flag != mapi::MAPI_RESOLVED) return 0;
  const mapi::ADRENTRY& e = list.list->aEntries[0];
  const mapi::SPropValue* id = qvMapiFind(e.rgPropVals, e.cValues, mapi::PR_ENTRYID);
  if (!id) return 0;
  qvAdrListHolder prepared;
  // The lookup above asked only for the entry ID and the rich text setting, so the display name
  // needs this further request.
  prepared.list = OneEntryList({*id, LongValue(mapi::PR_RECIPIENT_TYPE, mapi::MAPI_TO)});
  const mapi::ULONG displayColumn[] = {mapi::PR_DISPLAY_NAME};
  const mapi::SPropTagArray display{1, displayColumn};
  MapiCheck(addrBook_->PrepareRecips(0, &display, prepared.list));
  const mapi::ADRENTRY& p = prepared.list->aEntries[0];
  const mapi::SPropValue* shown = qvMapiFind(p.rgPropVals, p.cValues, mapi::PR_DISPLAY_NAME);
  if (!shown || !shown->Value.lpszA || !*shown->Value.lpszA || std::strlen(shown->Value.lpszA) > kMaxTranslated)
    return 0;
  name = qvMapiText(shown->Value.lpszA);
  return 1;
}

// Inbox and outbox come with a reference that the caller has to drop through RemoveRef; the root
// comes without one. A cancelled logon or another code gives null.
qvEmFolder* qvEmMapiEnv::Folder(qvEmFolderCode code) {
  if (!loggedIn_ && !Logon(nullptr, nullptr)) return nullptr;
  switch (code) {
    case qvEmInbox: inbox_->IncrementRef(); return inbox_;
    case qvEmOutbox: outbox_->IncrementRef(); return outbox_;
    case qvEmRoot: return root_;
    default: return nullptr;
  }
}

// Makes sure that one message is represented by one document object. On a hit the folder and
// message arguments are not used, and in both cases the caller receives a reference.
qvEmMapiDoc* qvEmMapiEnv::LookupDoc(mapi::ULONG size, const void* entryId, mapi::IMAPIFolder* folder,
                                    mapi::IMessage* message) {
  if (!loggedIn_ && !Logon(nullptr, nullptr)) return nullptr;
  if (size && entryId) {
    for (auto& e : *docCache) {
      auto* doc = static_cast<qvEmMapiDoc*>(e.object);
      // Documents without an entry ID, such as new ones, cannot be compared.
      if (!doc->EntryIdSize()) continue;
      mapi::ULONG equal = 0;
      // The session does the comparing because two entry IDs with different bytes can still name
      // the same object.
      MapiCheck(session_->CompareEntryIDs(e.size, e.entryId, size, entryId, 0, &equal));
      if (equal) {
        doc->IncrementRef();
        return doc;
      }
    }
  }
  qvEmMapiDocArgs args{message, folder, size, entryId};
  std::unique_ptr<qvEmMapiDoc> doc(static_cast<qvEmMapiDoc*>(COMEmCreateDoc(&args)));
  void* copy = size && entryId ? CopyBytes(size, entryId) : nullptr;
  // Documents without an entry ID are entered as well, since AllowLogout relies on the cache to
  // know that one is still open.
  docCache->push_back({size, copy, doc.get()});
  doc->IncrementRef();
  return doc.release();
}

// Works like LookupDoc, except that an entry ID is required. The kind and parent matter only when
// the folder is not cached yet. The session and the cache must already exist, since nothing here
// logs on.
qvEmMapiFolder* qvEmMapiEnv::LookupFolder(int kind, mapi::ULONG size, const void* entryId, mapi::IMAPIFolder* parent) {
  if (!size || !entryId) QvExThrow(kMapiNoEntryId);
  for (auto& e : *folderCache) {
    mapi::ULONG equal = 0;
    MapiCheck(session_->CompareEntryIDs(e.size, e.entryId, size, entryId, 0, &equal));
    if (equal) {
      auto* folder = static_cast<qvEmMapiFolder*>(e.object);
      folder->IncrementRef();
      return folder;
    }
  }
  auto folder = std::make_unique<qvEmMapiFolder>(*this, kind, size, entryId, parent, 0xFFFFFFFFul);
  folderCache->push_back({size, CopyBytes(size, entryId), folder.get()});
  folder->IncrementRef();
  return folder.release();
}

// Called when the last reference is gone. After log-off the cache no longer exists, but the
// document still has to be deleted, so only the search depends on it.
void qvEmMapiEnv::ReleaseDoc(qvEmMapiDoc* doc) {
  if (docCache)
    for (auto i = docCache->begin(); i != docCache->end(); ++i)
      if (i->object == doc) {
        mapi::MAPIFreeBuffer(i->entryId);
        // Erasing makes the iterator invalid, so the loop has to end right here.
        docCache->erase(i);
        break;
      }
  doc->COMEmDelete();
}

void qvEmMapiEnv::ReleaseFolder(qvEmMapiFolder* folder) {
  if (folderCache)
    for (auto i = folderCache->begin(); i != folderCache->end(); ++i)
      if (i->object == folder) {
        mapi::MAPIFreeBuffer(i->entryId);
        folderCache->erase(i);
        break;
      }
  delete folder;
}

// Gives the document for a message handed in from outside. An existing message is looked up by its
// entry ID, so one that is already open comes back as the same object; a new one always gets a new
// document.
qvEmDoc* qvEmMapiEnv::NewDoc(qvEmMessageWrap* wrap) {
  auto* w = dynamic_cast<qvEmMapiMessageWrap*>(wrap);
  if (!w || w->Type() != qvEmMapiMessageWrap::kTypeId) QvExThrow(kEmNotSupported);
  auto* message = static_cast<mapi::IMessage*>(w->Message());
  qvEmMapiDoc* doc = nullptr;
  if (!w->NewMessage() && message) {
    const mapi::ULONG tag[] = {mapi::PR_ENTRYID};
    const mapi::SPropTagArray tags{1, tag};
    mapi::ULONG count = 0;
    qvMapiBuffer values;
    MapiCheck(message->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
    const mapi::SPropValue* id = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_ENTRYID);
    // A message without an entry ID yet is treated like a new one.
    doc = LookupDoc(id ? id->Value.bin.cb : 0, id ? id->Value.bin.lpb : nullptr, nullptr, message);
  } else {
    doc = LookupDoc(0, nullptr, nullptr, message);
  }
  if (!doc) return nullptr;
  // Needed even for a document from the cache, which may still refer to another message object and
  // another site.
  doc->SetDocInfo(wrap);
  return doc;
}

qvEmDoc* qvEmMapiEnv::NewDoc() {
  LogonOnDemand();
  return LookupDoc(0, nullptr, nullptr, nullptr);
}

qvEmAddr* qvEmMapiEnv::NewAddr() { return new qvEmMapiAddr(*this); }
qvEmAddrList* qvEmMapiEnv::NewAddrList() { return new qvEmMapiAddrList(*this); }
qvEmAttach* qvEmMapiEnv::NewAttach() { return new qvEmMapiAttach(nullptr, 0); }
qvEmAttachList* qvEmMapiEnv::NewAttachList() { return new qvEmAttachList(*this); }

// The untyped argument has to point to a qvEmMapiDocArgs, as LookupDoc passes it. The two
// factories below that read their argument expect the structures filled in by the document's
// constructor and by its Attachments.
qvEmDoc* qvEmMapiEnv::COMEmCreateDoc(void* args) {
  auto* a = static_cast<qvEmMapiDocArgs*>(args);
  return new qvEmMapiDoc(*this, a->folder, a->size, a->entryId, a->message);
}
qvEmAddr* qvEmMapiEnv::COMEmCreateAddr(void*) { return new qvEmMapiAddr(*this); }
qvEmAddrList* qvEmMapiEnv::COMEmCreateAddrList(void* args) {
  auto* a = static_cast<qvEmMapiAddrListArgs*>(args);
  return new qvEmMapiAddrList(*this, a->message, a->code);
}
qvEmAttach* qvEmMapiEnv::COMEmCreateAttach(void* args) {
  auto* a = static_cast<qvEmMapiAttachArgs*>(args);
  return new qvEmMapiAttach(a->message, a->number);
}

int qvEmMapiEnv::Send(qvEmDoc* doc) {
  if (!doc) return 0;
  if (!loggedIn_) {
    if (!Logon(nullptr, nullptr)) QvExThrow(kMapiLogonOnDemand);
    return 0;
  }
  auto* m = dynamic_cast<qvEmMapiDoc*>(doc);
  if (!m) QvExThrow(kEmNotSupported);
  return m->SendNow();
}

int qvEmMapiEnv::Post(const qvEmDoc* doc, qvEmFolder* folder) {
  if (!doc) return 0;
  LogonOnDemand();
  auto* m = dynamic_cast<qvEmMapiDoc*>(const_cast<qvEmDoc*>(doc));
  if (!m) QvExThrow(kEmNotSupported);
  // A folder that is null or of another kind arrives as null, which EnsureMessage accepts only if
  // the document already has a message.
  m->PostNow(dynamic_cast<qvEmMapiFolder*>(folder));
  return 1;
}

// Works on the environment's own options, which each new document copies as its defaults.
int qvEmMapiEnv::UniqueProperties() { return EditMsgOptions(&options_, 1) ? 1 : 0; }

// There is no dialog here: the options stay as they are, and 0 tells the caller that nothing was
// changed.
int qvEmMapiEnv::EditMsgOptions(qvEmMapiMsgProp*, int) { return 0; }
