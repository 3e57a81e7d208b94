// MAPI recipients and recipient lists (resolved through the address book), attachments of
// received messages, and custom properties with the form configuration they come from.
#include <cstring>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/email/plugins/mapi/mapi_env.h"
#include "lib/email/plugins/mapi/mapi_ids.h"
#include "lib/email/plugins/mapi/mapi_text.h"
#include "lib/platform/ini_store.h"
#include "lib/platform/stream_file.h"
#include "port/registry.h"

namespace {

// A configuration file of exactly 1,048,576 bytes is still read. One byte more makes
// CustomProperties return 0 instead of parsing a cut-off file.
constexpr std::size_t kMaxConfigBytes = 1u << 20;
// Once the result holds this many properties, qvMapiFormConfig skips the remaining entries without
// an error.
constexpr std::size_t kMaxCustomProps = 4096;

// Codes other than the three recipient kinds raise kMapiNoProperty, so callers convert the code
// before they touch any state that an exception would leave half changed.
mapi::ULONG TypeOfCode(qvEmPropCode code) {
  if (code == qvEmTo) return mapi::MAPI_TO;
  if (code == qvEmCc) return mapi::MAPI_CC;
  if (code == qvEmBcc) return mapi::MAPI_BCC;
  QvExThrow(kMapiNoProperty);
}

// The result points into the row and dies with it. A missing property and a property with a null
// string both give null.
const char* StringIn(const mapi::ADRENTRY& row, mapi::ULONG tag) {
  const mapi::SPropValue* v = qvMapiFind(row.rgPropVals, row.cValues, tag);
  return v && v->Value.lpszA ? v->Value.lpszA : nullptr;
}

// A new address list with a copy of each row.
mapi::ADRLIST* NewList(const std::vector<const mapi::ADRENTRY*>& rows) {
  // One buffer holds the list header and, right behind it, the entry array, with room for one
  // entry even when rows is empty. The property array of each entry is an allocation of its own,
  // which lets Resolve free and replace one entry without rebuilding the list.
  void* buffer = nullptr;
  MapiCheck(mapi::MAPIAllocateBuffer(
      static_cast<mapi::ULONG>(sizeof(mapi::ADRLIST) + sizeof(mapi::ADRENTRY) * (rows.empty() ? 1 : rows.size())), &buffer));
  auto* list = static_cast<mapi::ADRLIST*>(buffer);
  list->aEntries = reinterpret_cast<mapi::ADRENTRY*>(static_cast<char*>(buffer) + sizeof(mapi::ADRLIST));
  // The count grows only after a row has been copied, so it covers finished entries at every
  // moment. If the third copy fails, it stands at 2 and FreePadrlist sees just the two rows that
  // own memory.
  list->cEntries = 0;
  for (const mapi::ADRENTRY* row : rows) {
    mapi::ADRENTRY& e = list->aEntries[list->cEntries];
    e = mapi::ADRENTRY{};
    void* copy = nullptr;
    const mapi::HRESULT hr = mapi::ScDupPropset(static_cast<int>(row->cValues), row->rgPropVals, &copy);
    if (hr != mapi::S_OK) {
      mapi::FreePadrlist(list);
      MapiCheck(hr);
    }
    e.rgPropVals = static_cast<mapi::SPropValue*>(copy);
    e.cValues = row->cValues;
    ++list->cEntries;
  }
  return list;
}

// Frees the working list of qvEmMapiAddr::Resolve on each of its return paths and when an
// exception passes through.
struct qvAdrList {
  mapi::ADRLIST* list = nullptr;
  ~qvAdrList() { mapi::FreePadrlist(list); }
};

}  // namespace

// ---- addresses ------------------------------------------------------------------------

qvEmMapiAddr::qvEmMapiAddr(qvEmMapiEnv& env) : qvEmAddr(env), env_(&env) {}

// The copy duplicates the property row, because each address frees its own row in the destructor.
// Sharing the pointer would free it twice.
qvEmMapiAddr::qvEmMapiAddr(const qvEmMapiAddr& o) : qvEmAddr(o), env_(o.env_) { TakeRow(o.row_.cValues, o.row_.rgPropVals); }

qvEmMapiAddr::~qvEmMapiAddr() { mapi::MAPIFreeBuffer(row_.rgPropVals); }

// Replaces the row with a deep copy of the given values. The copy is made before the old row is
// freed, so a failed copy leaves the address as it was, and values may even point into the present
// row. A count of 0 clears the row.
void qvEmMapiAddr::TakeRow(mapi::ULONG count, const mapi::SPropValue* values) {
  void* copy = nullptr;
  if (count) MapiCheck(mapi::ScDupPropset(static_cast<int>(count), values, &copy));
  mapi::MAPIFreeBuffer(row_.rgPropVals);
  row_.rgPropVals = static_cast<mapi::SPropValue*>(copy);
  row_.cValues = count;
}

// Setting a name replaces the whole row, so an entry id or e-mail address found by an earlier
// Resolve is gone and the address counts as unresolved again. MAPI_TO is only a starting value:
// qvEmMapiAddrList::MapiList overwrites it with the type of the list. TakeRow copies the string
// before text goes out of scope.
void qvEmMapiAddr::Name(const qvString& name) {
  const std::string text = qvMapiBytes(name);
  mapi::SPropValue v[2];
  v[0].ulPropTag = mapi::PR_DISPLAY_NAME;
  v[0].Value.lpszA = const_cast<char*>(text.c_str());
  v[1].ulPropTag = mapi::PR_RECIPIENT_TYPE;
  v[1].Value.l = mapi::MAPI_TO;
  TakeRow(2, v);
}

qvString qvEmMapiAddr::Name() const { return qvMapiText(StringIn(row_, mapi::PR_DISPLAY_NAME)); }

// A row made by setting the name carries no PR_EMAIL_ADDRESS. The property can only come with a
// full row, such as one taken over by Resolve or Rebuild.
qvString qvEmMapiAddr::Email() const { return qvMapiText(StringIn(row_, mapi::PR_EMAIL_ADDRESS)); }

// Settles an ambiguous name without a dialog. The containers of the address book's search path are
// tried in order, and the first entry whose display name equals name byte for byte becomes the
// row. A container that cannot be opened, listed or filtered is passed over, so one bad container
// does not end the search.
int qvEmMapiAddr::ResolveExact(const char* name, mapi::ULONG type) {
  mapi::IAddrBook* book = env_->AddrBook();
  qvMapiRows path;
  if (book->GetSearchPath(0, path.Out()) != mapi::S_OK) return 0;
  for (mapi::ULONG c = 0; c < path->cRows; ++c) {
    const mapi::SPropValue* id = qvMapiFind(path->aRow[c].lpProps, path->aRow[c].cValues, mapi::PR_ENTRYID);
    if (!id) continue;
    qvMapiHolder<mapi::IUnknown> entry;
    mapi::ULONG objType = 0;
    if (book->OpenEntry(id->Value.bin.cb, id->Value.bin.lpb, nullptr, 0, &objType, entry.Out()) != mapi::S_OK) continue;
    // The cast yields a borrowed pointer. The reference is held by entry, which must stay in scope
    // while container is used.
    auto* container = dynamic_cast<mapi::IMAPIContainer*>(entry.Get());
    if (!container) continue;
    qvMapiHolder<mapi::IMAPITable> table;
    if (container->GetContentsTable(0, table.Out()) != mapi::S_OK) continue;
    mapi::SPropValue want;
    want.ulPropTag = mapi::PR_DISPLAY_NAME;
    want.Value.lpszA = const_cast<char*>(name);
    mapi::SRestriction r;
    // The prefix restriction only narrows the table; the strcmp below decides. For "Ann" the
    // filter lets "Ann Lee" through as well, and the comparison drops it.
    r.rt = mapi::RES_CONTENT;
    r.res.resContent = {mapi::FL_PREFIX, mapi::PR_DISPLAY_NAME, &want};
    if (table->Restrict(&r, 0) != mapi::S_OK) continue;
    for (;;) {
      qvMapiRows rows;
      // Each query takes one row and moves the table's cursor on, so the loop ends at the first
      // empty answer or error and the search goes to the next container.
      if (table->QueryRows(1, 0, rows.Out()) != mapi::S_OK || rows->cRows == 0) break;
      const mapi::SRow& row = rows->aRow[0];
      const mapi::SPropValue* shown = qvMapiFind(row.lpProps, row.cValues, mapi::PR_DISPLAY_NAME);
      if (!shown || !shown->Value.lpszA || std::strcmp(shown->Value.lpszA, name) != 0) continue;
      // The new row is the recipient type followed by the entry's own properties. These are
      // shallow copies whose strings still belong to rows, so TakeRow has to duplicate them before
      // rows goes out of scope.
      std::vector<mapi::SPropValue> values;
      mapi::SPropValue t;
      t.ulPropTag = mapi::PR_RECIPIENT_TYPE;
      t.Value.l = static_cast<int32_t>(type);
      values.push_back(t);
      for (mapi::ULONG i = 0; i < row.cValues; ++i) values.push_back(row.lpProps[i]);
      TakeRow(static_cast<mapi::ULONG>(values.size()), values.data());
      return 1;
    }
  }
  return 0;
}

// Logs on if needed and lets the address book complete a copy of the row. The address itself
// changes only on success, so a return of 0 leaves the old row in place. The code argument is not
// used; the recipient type is the one already in the row.
int qvEmMapiAddr::Resolve(qvEmPropCode) {
  if (!env_->IsLoggedOn() && !env_->Logon(nullptr, nullptr)) return 0;
  qvAdrList list;
  std::vector<const mapi::ADRENTRY*> rows = {&row_};
  list.list = NewList(rows);
  mapi::HRESULT hr;
  if (env_->AllowInteractive()) {
    hr = env_->AddrBook()->ResolveName(0, mapi::MAPI_DIALOG, nullptr, list.list);
  } else {
    hr = env_->AddrBook()->ResolveName(0, 0, nullptr, list.list);
    // With no user to ask, an ambiguous name is retried as an exact match. "Ann" fits both "Ann"
    // and "Ann Lee" for ResolveName, but only the first for ResolveExact.
    if (hr == mapi::MAPI_E_AMBIGUOUS_RECIP) {
      const mapi::SPropValue* type = qvMapiFind(row_.rgPropVals, row_.cValues, mapi::PR_RECIPIENT_TYPE);
      const std::string name = qvMapiBytes(Name());
      if (!type || !StringIn(row_, mapi::PR_DISPLAY_NAME)) return 0;
      return ResolveExact(name.c_str(), static_cast<mapi::ULONG>(type->Value.l));
    }
  }
  if (hr != mapi::S_OK) return 0;
  TakeRow(list.list->aEntries[0].cValues, list.list->aEntries[0].rgPropVals);
  return 1;
}

// Compares e-mail addresses when both sides have one and display names otherwise. "Bob" and "Bob
// Smith" are equal once both resolve to the same address, but differ while either has none. The
// comparison may fill in the row of either operand, hence the const_cast, and it can bring up the
// resolve dialog in an interactive session. It does not log on by itself.
int qvEmMapiAddr::operator==(const qvEmAddr& other) const {
  auto* o = dynamic_cast<const qvEmMapiAddr*>(&other);
  if (!o) return qvEmAddr::operator==(other);
  qvString mine = Email(), theirs = o->Email();
  if (mine.IsEmpty() && env_->IsLoggedOn()) {
    const_cast<qvEmMapiAddr*>(this)->Resolve(qvEmTo);
    mine = Email();
  }
  if (theirs.IsEmpty() && o->env_->IsLoggedOn()) {
    const_cast<qvEmMapiAddr*>(o)->Resolve(qvEmTo);
    theirs = o->Email();
  }
  if (!mine.IsEmpty() && !theirs.IsEmpty()) return mine == theirs;
  return Name() == o->Name();
}

// ---- address lists --------------------------------------------------------------------

qvEmMapiAddrList::qvEmMapiAddrList(qvEmMapiEnv& env, mapi::IMessage* message, qvEmPropCode code)
    : qvEmAddrList(env), env_(&env) {
  if (message) ReadRecipients(message, code);
}

qvEmMapiAddrList::~qvEmMapiAddrList() { mapi::FreePadrlist(list_); }

// The untyped argument must point to a qvEmMapiAddrListArgs, since the cast cannot check it. A
// null argument or a null message reads nothing.
void qvEmMapiAddrList::COMEmInitialize(void* args) {
  auto* a = static_cast<qvEmMapiAddrListArgs*>(args);
  if (a && a->message) ReadRecipients(a->message, a->code);
}

// Takes over the message's recipients of one kind by display name alone, so the addresses still
// need Resolve before they have an e-mail address. An unsuitable code raises before the message is
// touched. The closing MapiList call is made for its effect on list_, not for its result.
void qvEmMapiAddrList::ReadRecipients(mapi::IMessage* message, qvEmPropCode code) {
  const mapi::ULONG type = TypeOfCode(code);
  qvMapiHolder<mapi::IMAPITable> table;
  MapiCheck(message->GetRecipientTable(0, table.Out()));
  const mapi::ULONG column[] = {mapi::PR_RECIPIENT_TYPE, mapi::PR_DISPLAY_NAME};
  const mapi::SPropTagArray columns{2, column};
  MapiCheck(table->SetColumns(&columns, 0));
  MapiCheck(table->SeekRow(mapi::BOOKMARK_BEGINNING, -1, nullptr));
  mapi::ULONG count = 0;
  MapiCheck(table->GetRowCount(0, &count));
  if (count) {
    qvMapiRows rows;
    MapiCheck(table->QueryRows(static_cast<int32_t>(count), 0, rows.Out()));
    for (mapi::ULONG i = 0; i < rows->cRows; ++i) {
      const mapi::SRow& row = rows->aRow[i];
      const mapi::SPropValue* t = qvMapiFind(row.lpProps, row.cValues, mapi::PR_RECIPIENT_TYPE);
      const mapi::SPropValue* n = qvMapiFind(row.lpProps, row.cValues, mapi::PR_DISPLAY_NAME);
      if (t && n && static_cast<mapi::ULONG>(t->Value.l) == type) qvEmAddrList::Add(qvMapiText(n->Value.lpszA), nullptr);
    }
  }
  MapiList(code);
}

// Replaces the present addresses with one per token of text. A null separator means the one from
// the resources. The names are not looked up here; that is left to Resolve.
void qvEmMapiAddrList::Names(const qvString& text, const qvString* separator) {
  RemoveAll();
  qvString defaultSeparator;
  if (!separator) {
    defaultSeparator.LoadResource(kMapiSeparator);
    separator = &defaultSeparator;
  }
  qvString token;
  uint32_t pos = 0;
  while (text.GetToken(*separator, token, pos)) {
    std::unique_ptr<qvEmAddr> addr(env_->NewAddr());
    addr->Name(token);
    Add(addr.get());
  }
  // The MAPI list still describes the former addresses, so the next MapiList call has to build it
  // anew.
  stale_ = 1;
}

// Gives the addresses in the form the address book calls take. The result stays owned by this
// object and is valid until the next rebuild or the destructor. The code has an effect only when
// the list is rebuilt; an up-to-date list is returned as it is.
mapi::ADRLIST* qvEmMapiAddrList::MapiList(qvEmPropCode code) {
  if (!stale_) return list_;
  const mapi::ULONG type = TypeOfCode(code);
  mapi::FreePadrlist(list_);
  // NewList can raise, and without the reset the destructor would free the old list a second time.
  list_ = nullptr;
  // Addresses that are not this transport's get a row of their name.
  std::vector<std::unique_ptr<qvEmMapiAddr>> temporary;
  // These pointers lead into the rows of the addresses and of temporary, so both must stay alive
  // until NewList has copied them.
  std::vector<const mapi::ADRENTRY*> rows;
  for (unsigned i = 0; i < Size(); ++i) {
    auto* a = dynamic_cast<const qvEmMapiAddr*>((*this)[i]);
    if (!a) {
      temporary.push_back(std::make_unique<qvEmMapiAddr>(*env_));
      temporary.back()->Name((*this)[i]->Name());
      a = temporary.back().get();
    }
    rows.push_back(&a->Row());
  }
  list_ = NewList(rows);
  // The copied rows carry the type they had before, such as the MAPI_TO that a plain name starts
  // with. In a list built for qvEmCc every such value becomes MAPI_CC. A row without the property
  // does not gain one.
  for (mapi::ULONG i = 0; i < list_->cEntries; ++i)
    for (mapi::ULONG v = 0; v < list_->aEntries[i].cValues; ++v)
      if (list_->aEntries[i].rgPropVals[v].ulPropTag == mapi::PR_RECIPIENT_TYPE)
        list_->aEntries[i].rgPropVals[v].Value.l = static_cast<int32_t>(type);
  // Cleared last, so that after an exception the next call tries the rebuild again.
  stale_ = 0;
  return list_;
}

// The reverse of MapiList: the address objects are made again from the entries that the address
// book completed or the user edited. An entry without values stands for no recipient and is
// skipped. list_ must not be null here.
void qvEmMapiAddrList::Rebuild() {
  RemoveAll();
  for (mapi::ULONG i = 0; i < list_->cEntries; ++i) {
    const mapi::ADRENTRY& e = list_->aEntries[i];
    if (!e.cValues) continue;
    qvEmMapiAddr addr(*env_);
    addr.TakeRow(e.cValues, e.rgPropVals);
    Add(&addr);
  }
}

// Resolves the whole list or reports 0. The address objects are rebuilt only when every entry was
// settled, and an empty list counts as resolved.
int qvEmMapiAddrList::Resolve(qvEmPropCode code) {
  if (!env_->IsLoggedOn() && !env_->Logon(nullptr, nullptr)) return 0;
  MapiList(code);
  if (!list_ || list_->cEntries == 0) return 1;
  mapi::HRESULT hr;
  if (env_->AllowInteractive()) {
    hr = env_->AddrBook()->ResolveName(0, mapi::MAPI_DIALOG, nullptr, list_);
  } else {
    hr = env_->AddrBook()->ResolveName(0, 0, nullptr, list_);
    if (hr == mapi::MAPI_E_AMBIGUOUS_RECIP) {
      qvMapiRows path;
      // Only the status matters here: without a search path no exact match is possible.
      // ResolveExact fetches the path again for its own walk.
      if (env_->AddrBook()->GetSearchPath(0, path.Out()) != mapi::S_OK) return 0;
      for (mapi::ULONG i = 0; i < list_->cEntries; ++i) {
        mapi::ADRENTRY& e = list_->aEntries[i];
        // ResolveName has already completed the entries that have an entry id. If one of three
        // names was ambiguous, only that one is looked up again.
        if (qvMapiFind(e.rgPropVals, e.cValues, mapi::PR_ENTRYID)) continue;
        qvEmMapiAddr one(*env_);
        one.TakeRow(e.cValues, e.rgPropVals);
        if (!one.Resolve(code)) return 0;
        void* copy = nullptr;
        // The address called one frees its row at the end of this pass, so the entry needs a copy
        // of its own. Copying before freeing keeps the entry whole if the copy fails.
        MapiCheck(mapi::ScDupPropset(static_cast<int>(one.Row().cValues), one.Row().rgPropVals, &copy));
        mapi::MAPIFreeBuffer(e.rgPropVals);
        e.rgPropVals = static_cast<mapi::SPropValue*>(copy);
        e.cValues = one.Row().cValues;
      }
      hr = mapi::S_OK;
    }
  }
  if (hr != mapi::S_OK) return 0;
  Rebuild();
  return 1;
}

// Shows the address book dialog with a single well for the given kind of recipient. Cancelling
// returns 0 and leaves the address objects alone; other failures raise.
int qvEmMapiAddrList::UserEdit(qvEmPropCode code) {
  if (!env_->IsLoggedOn() && !env_->Logon(nullptr, nullptr)) return 0;
  qvString caption, newEntry, wells, well;
  caption.LoadResource(kMapiDialogCaption);
  newEntry.LoadResource(kMapiNewEntryTitle);
  wells.LoadResource(kMapiWellsTitle);
  well.LoadResource(code == qvEmTo ? kMapiWellTo : code == qvEmCc ? kMapiWellCc : kMapiWellBcc);
  // ADRPARM stores bare pointers to these texts, so the strings must live until Address returns.
  const std::string captionText = qvMapiBytes(caption), newText = qvMapiBytes(newEntry), wellsText = qvMapiBytes(wells),
                    wellText = qvMapiBytes(well);
  const char* titles[] = {wellText.c_str()};
  const mapi::ULONG comps[] = {TypeOfCode(code)};
  mapi::ADRPARM parameters;
  parameters.ulFlags = mapi::DIALOG_MODAL;
  parameters.lpszCaption = captionText.c_str();
  parameters.lpszNewEntryTitle = newText.c_str();
  parameters.lpszDestWellsTitle = wellsText.c_str();
  parameters.cDestFields = 1;
  parameters.lppszDestTitles = titles;
  parameters.lpulDestComps = comps;
  // The dialog starts from the current recipients. Address gets the address of list_ because it
  // may put a different list there, which this object then owns.
  MapiList(code);
  uintptr_t window = 0;
  const mapi::HRESULT hr = env_->AddrBook()->Address(&window, &parameters, &list_);
  if (hr == mapi::MAPI_E_USER_CANCEL) return 0;
  MapiCheck(hr);
  Rebuild();
  return 1;
}

// ---- attachments ----------------------------------------------------------------------

qvEmMapiAttach::qvEmMapiAttach(mapi::IMessage* message, mapi::ULONG number) : message_(message), number_(number) {
  // Without a message there is nothing to open, and SaveFromDoc later answers with
  // kEmNotSupported.
  if (!message_) return;
  MapiCheck(message_->OpenAttach(number_, nullptr, 0, &attach_));
  const mapi::ULONG tag[] = {mapi::PR_ATTACH_FILENAME, mapi::PR_ATTACH_METHOD};
  const mapi::SPropTagArray tags{2, tag};
  mapi::ULONG count = 0;
  qvMapiBuffer values;
  // If a constructor raises, the destructor does not run, so the opened attachment has to be
  // released by hand.
  try {
    MapiCheck(attach_->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
    const mapi::SPropValue* method = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_ATTACH_METHOD);
    // Only an attachment stored by value has its bytes in PR_ATTACH_DATA_BIN, which SaveFromDoc
    // reads. Links and embedded messages are refused here already.
    if (!method || method->Value.l != static_cast<int32_t>(mapi::ATTACH_BY_VALUE)) QvExThrow(kMapiNotByValue);
    const mapi::SPropValue* name = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_ATTACH_FILENAME);
    OriginalFileOnly(qvFileId(name ? qvMapiText(name->Value.lpszA) : qvString(u"attachment")));
  } catch (...) {
    std::exchange(attach_, nullptr)->Release();
    throw;
  }
}

// Opens the attachment again by its number, so that each copy has its own reference to release.
qvEmMapiAttach::qvEmMapiAttach(const qvEmMapiAttach& o) : qvEmAttach(o), message_(o.message_), number_(o.number_) {
  if (message_) MapiCheck(message_->OpenAttach(number_, nullptr, 0, &attach_));
}

qvEmMapiAttach::~qvEmMapiAttach() {
  if (attach_) attach_->Release();
}

// Copies the attachment's bytes to file. All checks and the opening of the stream come before the
// file is opened for writing, so an unsuitable attachment does not touch the target.
void qvEmMapiAttach::SaveFromDoc(const qvFileId& file) const {
  if (!attach_) QvExThrow(kEmNotSupported);
  const mapi::ULONG tag[] = {mapi::PR_ATTACH_METHOD};
  const mapi::SPropTagArray tags{1, tag};
  mapi::ULONG count = 0;
  qvMapiBuffer values;
  MapiCheck(attach_->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
  const mapi::SPropValue* method = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_ATTACH_METHOD);
  if (!method || method->Value.l != static_cast<int32_t>(mapi::ATTACH_BY_VALUE)) QvExThrow(kMapiNotByValue);
  qvMapiHolder<mapi::IUnknown> opened;
  MapiCheck(attach_->OpenProperty(mapi::PR_ATTACH_DATA_BIN, &mapi::IID_IStream, 0, 0, opened.Out()));
  auto* stream = dynamic_cast<mapi::IStream*>(opened.Get());
  if (!stream) MapiCheck(mapi::MAPI_E_INTERFACE_NOT_SUPPORTED);
  mapi::STATSTG stat;
  MapiCheck(stream->Stat(&stat, 0));
  qvStreamFile out;
  out.Open(file, qvFileMode::WriteBinary());
  // The size from Stat limits the copy: 2500 bytes go in pieces of 1024, 1024 and 452. The minimum
  // is taken in 64 bits before the cast, so a very large size is not cut to a wrong small one.
  uint64_t left = stat.cbSize;
  while (left > 0) {
    char buffer[1024];
    mapi::ULONG read = 0;
    MapiCheck(stream->Read(buffer, static_cast<mapi::ULONG>(std::min<uint64_t>(left, sizeof buffer)), &read));
    // A stream that ends before its stated size would otherwise loop forever. The file then keeps
    // what was read, and no error is raised.
    if (read == 0) break;
    out.Write(buffer, read);
    left -= read;
  }
  out.Close();
}

// ---- custom properties ----------------------------------------------------------------

std::vector<std::pair<qvString, unsigned long>> qvMapiFormConfig(std::string_view bytes) {
  std::vector<std::pair<qvString, unsigned long>> out;
  const qvIniStore ini = qvIniStore::Parse(bytes);
  const qvIniStore::Section* properties = ini.FindSection(qvString(u"Properties"));
  if (!properties) return out;
  for (const auto& entry : properties->values) {
    const qvString& name = entry.text;
    if (name.IsEmpty() || out.size() >= kMaxCustomProps) continue;
    // A missing or non-numeric Type stays 0, which qvEmMapiCustomProp::Type reports as kUntyped.
    // Only decimal digits are understood, so "0x1E" also reads as 0.
    long type = 0;
    if (const qvIniStore::Value* t = ini.Find(qvString(u"Property.") + name, qvString(u"Type"))) {
      const std::string number = qvMapiBytes(t->text);
      type = std::strtol(number.c_str(), nullptr, 10);
    }
    out.emplace_back(name, static_cast<unsigned long>(type));
  }
  return out;
}

// Turns decimal text into MAPI's currency integer, which counts ten-thousandths. "12.5" becomes
// "12" and "5000", joined to 125000. Digits past the fourth are cut, not rounded: "1.23456" gives
// 12345. Text that is not a number gives 0.
int64_t qvEmMapiCurrency(const qvString& text) {
  const qvString dot(u".");
  qvString whole, fraction;
  uint32_t pos = 0;
  text.GetToken(dot, whole, pos);
  text.GetToken(dot, fraction, pos);
  if (fraction.Length() > 4) fraction = fraction.Substring(0, 4);
  while (fraction.Length() < 4) fraction += u'0';
  // The joined digits pass through a double, which is exact up to 2 to the 53rd, or about 900
  // billion whole units.
  double value = 0;
  qvString joined = whole + fraction;
  if (!joined.Number(&value)) return 0;
  return static_cast<int64_t>(value);
}

// Currency types come out as kUntyped here, although WriteText can store them.
qvEmCustomProp::EnumType qvEmMapiCustomProp::Type() const {
  switch (type_) {
    case mapi::PT_LONG:
    case mapi::PT_DOUBLE: return static_cast<EnumType>(3);
    case mapi::PT_STRING8: return static_cast<EnumType>(1);
    case mapi::PT_MV_LONG:
    case mapi::PT_MV_DOUBLE: return static_cast<EnumType>(7);
    case mapi::PT_MV_STRING8: return static_cast<EnumType>(5);
    default: return kUntyped;
  }
}

// Reads the property from its document as text, and returns 0 without a document or a value. Types
// with no case of their own, PT_DOUBLE among them, raise kEmNotSupported even though Type knows
// them.
int qvEmMapiCustomProp::ReadText(qvString& value) const {
  if (!doc_) return 0;
  // A negative occurrence selects the first value. Cast to unsigned unchanged, -1 would become a
  // huge index.
  const long occurrence = Occurrence() < 0 ? 0 : Occurrence();
  switch (type_) {
    case mapi::PT_LONG: {
      long n = 0;
      if (!doc_->GetProperty(Name(), n)) return 0;
      value = qvString(std::to_string(n).c_str());
      return 1;
    }
    case mapi::PT_MV_LONG: {
      long n = 0;
      if (!doc_->GetProperty(Name(), n, static_cast<unsigned>(occurrence))) return 0;
      value = qvString(std::to_string(n).c_str());
      return 1;
    }
    case mapi::PT_STRING8: return doc_->GetProperty(Name(), value);
    case mapi::PT_MV_STRING8: return doc_->GetProperty(Name(), value, static_cast<unsigned>(occurrence));
    case mapi::PT_CURRENCY:
    case mapi::PT_MV_CURRENCY: return 0;  // a currency value reads as none
    default: QvExThrow(kEmNotSupported);
  }
}

int qvEmMapiCustomProp::WriteText(const qvString& value) const {
  if (!doc_) return 0;
  const long occurrence = Occurrence() < 0 ? 0 : Occurrence();
  // Takes the number at the start of the text: "12 pages" stores 12, and text without leading
  // digits stores 0.
  auto leadingNumber = [&]() {
    const std::string bytes = qvMapiBytes(value);
    return std::strtol(bytes.c_str(), nullptr, 10);
  };
  switch (type_) {
    case mapi::PT_LONG: return doc_->SetProperty(Name(), leadingNumber());
    case mapi::PT_MV_LONG: return doc_->SetProperty(Name(), leadingNumber(), static_cast<unsigned>(occurrence));
    case mapi::PT_STRING8: return doc_->SetProperty(Name(), value);
    case mapi::PT_MV_STRING8: return doc_->SetProperty(Name(), value, static_cast<unsigned>(occurrence));
    // The single-valued form passes -1 as its occurrence, while the multi-valued one below passes
    // the index.
    case mapi::PT_CURRENCY: return doc_->SetCurrency(Name(), qvEmMapiCurrency(value), -1);
    case mapi::PT_MV_CURRENCY: return doc_->SetCurrency(Name(), qvEmMapiCurrency(value), occurrence);
    default: QvExThrow(kEmNotSupported);
  }
}

// Finds the custom properties by way of the message class, its registered form, the form's class
// id and the configuration file that the registry names for that id. A gap in this chain returns
// 0, while a failing MAPI call in the later steps raises.
int qvEmMapiDoc::CustomProperties(qvLookupMap<qvString, qvEmCustomProp*>* map) const {
  const mapi::SPropValue* cls = Cached(mapi::PR_MESSAGE_CLASS);
  if (!cls || !cls->Value.lpszA) return 0;
  const std::string messageClass = cls->Value.lpszA;
  qvMapiHolder<mapi::IMAPIFormMgr> manager;
  if (mapi::MAPIOpenFormMgr(env_->Session(), manager.Out()) != mapi::S_OK || !manager.Get()) return 0;
  qvMapiHolder<mapi::IMAPIFormInfo> info;
  const mapi::HRESULT hr =
      manager->ResolveMessageClass(messageClass.c_str(), mapi::MAPIFORM_EXACTMATCH, parent_, info.Out());
  // No form is registered for this class, so the message itself is given the general document
  // class and saved, which changes the stored message although the method is const. Setting stale_
  // marks the cached properties as outdated. This call still returns 0.
  if (hr == mapi::MAPI_E_NOT_FOUND) {
    mapi::SPropValue v;
    v.ulPropTag = mapi::PR_MESSAGE_CLASS;
    v.Value.lpszA = const_cast<char*>("IPM.Document.*.qvm");
    MapiCheck(prop_->SetProps(1, &v, nullptr));
    // Keeping the message open for reading and writing lets the document go on using prop_ after
    // the save.
    MapiCheck(prop_->SaveChanges(mapi::KEEP_OPEN_READWRITE));
    stale_ = 1;
    return 0;
  }
  MapiCheck(hr);
  MapiCheck(manager->PrepareForm(0, 0, info.Get()));
  const mapi::ULONG tag[] = {mapi::PR_FORM_CLSID};
  const mapi::SPropTagArray tags{1, tag};
  mapi::ULONG count = 0;
  qvMapiBuffer values;
  MapiCheck(info->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
  const mapi::SPropValue* clsid = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_FORM_CLSID);
  if (!clsid || !clsid->Value.lpguid) return 0;
  char* text = nullptr;
  MapiCheck(mapi::StringFromCLSID(*clsid->Value.lpguid, &text));
  const std::string key = std::string("CLSID\\") + text + "\\CFGFile";
  mapi::CoTaskMemFree(text);
  const auto path = port::RegistryGetText(port::RegistryRoot::kClassesRoot, key, "");
  if (!path || path->empty() || path->size() >= 260) return 0;
  // The configuration file is outside input: a bounded read, sections and keys as INI.
  std::string bytes;
  // A file that cannot be opened or read means no custom properties, not an error for the caller.
  try {
    qvStreamFile in;
    in.Open(qvFileId(qvMapiText(path->c_str())), qvFileMode::ReadBinary());
    char buffer[4096];
    for (uint32_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) {
      // Checked before appending, so bytes never grows past the limit.
      if (bytes.size() + n > kMaxConfigBytes) return 0;
      bytes.append(buffer, n);
    }
    in.Close();
  } catch (const qvExFull&) {
    return 0;
  }
  for (const auto& [name, type] : qvMapiFormConfig(bytes)) {
    // The document owns the property objects, and the map receives plain pointers that must not
    // outlive them. Growth of the vector does not move the objects, so pointers handed out earlier
    // stay valid. A null map still creates the properties.
    customProps_.push_back(std::make_unique<qvEmMapiCustomProp>(name, type));
    if (map) map->Insert(name, customProps_.back().get());
  }
  return 1;
}
