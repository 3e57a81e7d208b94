// MAPI folders over the root, a message store or a MAPI folder: opening, the display
// name, named properties, subject filters, listing all at once or in batches, sub-folders.
#include <algorithm>
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/mapi/mapi_env.h"
#include "lib/email/plugins/mapi/mapi_ids.h"
#include "lib/email/plugins/mapi/mapi_named.h"
#include "lib/email/plugins/mapi/mapi_text.h"

namespace {

// Wraps a message store or folder as a list of documents and sub-folders; a root wraps nothing and
// lists the session's stores. The constructor opens the MAPI objects, and later calls go through
// two of them: prop_ for properties, folder_ for contents. Property reads share one cached block
// that setters mark stale. A listing opens table_, reads rows into documents found through the
// environment, and closes the table at the end or on failure. The constant below caps how many
// rows one query asks for.
constexpr mapi::ULONG kMaxBatch = 100;

}  // namespace

// Copies the entry id, so the caller's buffer may go once this returns. The parent pointer is kept
// without a reference of its own, so the parent must stay alive as long as this folder may use it.
qvEmMapiFolder::qvEmMapiFolder(qvEmMapiEnv& env, int kind, mapi::ULONG entryIdSize, const void* entryId,
                               mapi::IMAPIFolder* parent, unsigned long retrieveCount)
    : env_(&env), kind_(kind), parent_(parent), retrieveCount_(retrieveCount) {
  if (entryIdSize && entryId) {
    MapiCheck(mapi::MAPIAllocateBuffer(entryIdSize, &entryId_));
    std::memcpy(entryId_, entryId, entryIdSize);
    entryIdSize_ = entryIdSize;
  }
  try {
    // A constructor that throws gets no destructor call, so whatever Open had already obtained is
    // released here before the exception goes on.
    Open();
  } catch (...) {
    if (folder_) folder_->Release();
    if (store_) store_->Release();
    mapi::MAPIFreeBuffer(entryId_);
    throw;
  }
}

qvEmMapiFolder::~qvEmMapiFolder() {
  mapi::MAPIFreeBuffer(cache_);
  if (table_) table_->Release();
  if (folder_) folder_->Release();
  if (store_) store_->Release();
  mapi::MAPIFreeBuffer(entryId_);
  delete filters_;
  mapi::MAPIFreeBuffer(restriction_);
}

void qvEmMapiFolder::Open() {
  mapi::ULONG type = 0;
  if (kind_ == kStore) {
    mapi::HRESULT hr = env_->Session()->OpenMsgStore(0, entryIdSize_, entryId_, nullptr, mapi::MDB_WRITE, &store_);
    // A store that refuses write access is tried once more read-only; other failures go straight
    // to the check.
    if (hr == mapi::MAPI_E_NO_ACCESS) hr = env_->Session()->OpenMsgStore(0, entryIdSize_, entryId_, nullptr, 0, &store_);
    MapiCheck(hr);
    const mapi::ULONG tag[] = {mapi::PR_IPM_SUBTREE_ENTRYID};
    const mapi::SPropTagArray tags{1, tag};
    mapi::ULONG count = 0;
    qvMapiBuffer values;
    MapiCheck(store_->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
    // A store is not itself a folder: its visible folders hang under the subtree whose entry id is
    // read here, and that subtree becomes folder_.
    const mapi::SPropValue* subtree = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_IPM_SUBTREE_ENTRYID);
    if (!subtree) MapiCheck(mapi::MAPI_E_UNEXPECTED_TYPE);
    qvMapiHolder<mapi::IUnknown> entry;
    MapiCheck(store_->OpenEntry(subtree->Value.bin.cb, subtree->Value.bin.lpb, nullptr, mapi::MAPI_BEST_ACCESS, &type,
                                entry.Out()));
    folder_ = dynamic_cast<mapi::IMAPIFolder*>(entry.Get());
    if (type != mapi::MAPI_FOLDER || !folder_) MapiCheck(mapi::MAPI_E_UNEXPECTED_TYPE);
    entry.Release();
    // For a store the properties come from the store object while listings use the subtree folder,
    // so the display name is the store's and not the subtree's.
    prop_ = store_;
  } else if (kind_ == kFolder) {
    qvMapiHolder<mapi::IUnknown> entry;
    // A sub-folder is opened through the folder it was listed from; one without a parent is opened
    // through the environment's store.
    if (parent_)
      MapiCheck(parent_->OpenEntry(entryIdSize_, entryId_, nullptr, mapi::MAPI_BEST_ACCESS, &type, entry.Out()));
    else
      MapiCheck(env_->Store()->OpenEntry(entryIdSize_, entryId_, nullptr, mapi::MAPI_BEST_ACCESS, &type, entry.Out()));
    folder_ = dynamic_cast<mapi::IMAPIFolder*>(entry.Get());
    if (!folder_) MapiCheck(mapi::MAPI_E_UNEXPECTED_TYPE);
    // The holder gives up its reference without dropping it; folder_ now owns it and the
    // destructor releases it.
    entry.Release();
    prop_ = folder_;
  }
}

// Finds a tag in a block holding the object's properties, fetched when stale. The pointer returned
// points into that block, so it is good only until the next reload.
const mapi::SPropValue* qvEmMapiFolder::Cached(mapi::ULONG tag) const {
  if (!prop_) return nullptr;
  if (stale_) {
    mapi::MAPIFreeBuffer(cache_);
    // Cleared before the fetch: if GetProps fails, the destructor finds no freed pointer, and
    // stale_ is still set so the next call tries again.
    cache_ = nullptr;
    cacheCount_ = 0;
    MapiCheck(prop_->GetProps(nullptr, 0, &cacheCount_, &cache_));
    stale_ = 0;
  }
  return qvMapiFind(cache_, cacheCount_, tag);
}

int qvEmMapiFolder::GetProperty(qvEmPropCode code, qvString& value) const {
  if (code != qvEmSubject) return 0;
  const mapi::SPropValue* name = Cached(mapi::PR_DISPLAY_NAME);
  if (!name) return 0;
  value = qvMapiText(name->Value.lpszA);
  return 1;
}

int qvEmMapiFolder::SetProperty(qvEmPropCode code, const qvString& value) {
  if (code != qvEmSubject || !prop_) return 0;
  const std::string text = qvMapiBytes(value);
  mapi::SPropValue v;
  v.ulPropTag = mapi::PR_DISPLAY_NAME;
  v.Value.lpszA = const_cast<char*>(text.c_str());
  MapiCheck(prop_->SetProps(1, &v, nullptr));
  // Makes the next read fetch the new name instead of answering from the cached block.
  stale_ = 1;
  return 1;
}

int qvEmMapiFolder::PropertyExists(const qvString& name, unsigned occurrence) const {
  if (!prop_) return 0;
  const mapi::SPropValue* v = Cached(qvMapiNamedTag(prop_, name, mapi::PT_MV_STRING8));
  // Occurrences count from 0: a property with two values has occurrences 0 and 1, and 2 does not
  // exist.
  return v && v->Value.MVszA.cValues > occurrence;
}

int qvEmMapiFolder::GetProperty(const qvString& name, int& value, unsigned occurrence) const {
  if (!prop_) return 0;
  return qvMapiMultiNumber(Cached(qvMapiNamedTag(prop_, name, mapi::PT_MV_I2)), occurrence, value);
}

int qvEmMapiFolder::GetProperty(const qvString& name, long& value, unsigned occurrence) const {
  if (!prop_) return 0;
  return qvMapiMultiNumber(Cached(qvMapiNamedTag(prop_, name, mapi::PT_MV_LONG)), occurrence, value);
}

int qvEmMapiFolder::GetProperty(const qvString& name, qvString& value, unsigned occurrence) const {
  if (!prop_) return 0;
  return qvMapiMultiString(Cached(qvMapiNamedTag(prop_, name, mapi::PT_MV_STRING8)), occurrence, value);
}

int qvEmMapiFolder::SetProperty(const qvString& name, int value, unsigned occurrence) {
  if (!prop_) return 0;
  // Set before the lookup so that Cached fetches again and the array being extended is the one the
  // object holds now.
  stale_ = 1;
  return qvMapiSetMultiNumber(prop_, Cached(qvMapiNamedTag(prop_, name, mapi::PT_MV_I2)),
                              qvMapiNamedTag(prop_, name, mapi::PT_MV_I2), value ? 1 : 0, occurrence, &stale_);
}

int qvEmMapiFolder::SetProperty(const qvString& name, long value, unsigned occurrence) {
  if (!prop_) return 0;
  const mapi::ULONG tag = qvMapiNamedTag(prop_, name, mapi::PT_MV_LONG);
  // The old array still lies in the cache. The setter copies its elements before it writes, and
  // marks the cache stale through the pointer passed last.
  return qvMapiSetMultiNumber(prop_, Cached(tag), tag, value, occurrence, &stale_);
}

int qvEmMapiFolder::SetProperty(const qvString& name, const qvString& value, unsigned occurrence) {
  if (!prop_) return 0;
  const mapi::ULONG tag = qvMapiNamedTag(prop_, name, mapi::PT_MV_STRING8);
  return qvMapiSetMultiString(prop_, Cached(tag), tag, value, occurrence, &stale_);
}

int qvEmMapiFolder::DeleteProperty(const qvString& name) {
  if (!prop_) return 0;
  const mapi::ULONG tag[] = {qvMapiNamedTag(prop_, name, mapi::PT_UNSPECIFIED)};
  const mapi::SPropTagArray tags{1, tag};
  stale_ = 1;
  return prop_->DeleteProps(&tags, nullptr);
}

void qvEmMapiFolder::RemoveRef() {
  // A call at zero does nothing, so an extra release does not hand the folder back to the
  // environment a second time.
  if (RefCount() == 0) return;
  qvEmStore::RemoveRef();
  if (RefCount() == 0) env_->ReleaseFolder(this);
}

void qvEmMapiFolder::DoDelete() {
  // A folder without a parent, such as a store or the root, cannot be deleted this way and is left
  // as it is.
  if (!parent_) return;
  // The two flags take sub-folders and messages along; without them MAPI refuses to delete a
  // folder that still has contents.
  MapiCheck(parent_->DeleteFolder(entryIdSize_, entryId_, 0, nullptr, mapi::DEL_FOLDERS | mapi::DEL_MESSAGES));
}

// Stores a trimmed, lower-case copy and leaves the caller's text alone. Because the stored form is
// uniform, "Invoice" and "INVOICE " both become "invoice" and the second is ignored.
void qvEmMapiFolder::AddFilter(qvString& text) {
  qvString copy = text;
  copy.TrimStart();
  copy.Trim();
  std::string lower = qvMapiBytes(copy);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (filters_ && std::find(filters_->begin(), filters_->end(), lower) != filters_->end()) return;
  if (!filters_) filters_ = new std::vector<std::string>;
  restrictionStale_ = 1;
  filters_->push_back(lower);
}

void qvEmMapiFolder::ResetFilters() {
  mapi::MAPIFreeBuffer(restriction_);
  restriction_ = nullptr;
  delete filters_;
  filters_ = nullptr;
  filtersEnabled_ = 0;
  // With no filters left, the stale mark makes the next ApplyFilters lift the restriction from the
  // table.
  restrictionStale_ = 1;
}

void qvEmMapiFolder::OpenTable() const {
  if (table_ || !folder_) return;
  // The holder releases the table if SetColumns fails; table_ is set only once the table is ready,
  // so a half-prepared one is never found open.
  qvMapiHolder<mapi::IMAPITable> table;
  MapiCheck(folder_->GetContentsTable(0, table.Out()));
  const mapi::ULONG column[] = {mapi::PR_ENTRYID};
  const mapi::SPropTagArray columns{1, column};
  MapiCheck(table->SetColumns(&columns, 0));
  table_ = table.Release();
}

// Builds the restriction from the filters when they have changed, then puts it on the open table.
// Needs OpenTable first, since table_ is used without a check.
void qvEmMapiFolder::ApplyFilters() const {
  if (restrictionStale_ && filters_ && !filters_->empty()) {
    mapi::MAPIFreeBuffer(restriction_);
    restriction_ = nullptr;
    const std::size_t n = filters_->size();
    void* buffer = nullptr;
    // One node for a single text, else an OR node over n content nodes.
    const std::size_t nodes = n > 1 ? n + 1 : 1;
    // Two filters need three nodes: the OR at index 0 and its children at 1 and 2. A single filter
    // uses one node, and children then points at that node itself.
    if (mapi::MAPIAllocateBuffer(static_cast<mapi::ULONG>(sizeof(mapi::SRestriction) * nodes), &buffer) != mapi::S_OK) {
      // Running out of memory drops the filters instead of failing the listing.
      const_cast<qvEmMapiFolder*>(this)->ResetFilters();
      return;
    }
    auto* all = static_cast<mapi::SRestriction*>(buffer);
    mapi::SRestriction* children = n > 1 ? all + 1 : all;
    if (n > 1) {
      all->rt = mapi::RES_OR;
      all->res.resAnd = {static_cast<mapi::ULONG>(n), children};
    }
    for (std::size_t i = 0; i < n; ++i) {
      void* value = nullptr;
      void* text = nullptr;
      // Memory from MAPIAllocateMore belongs to the first buffer, so freeing that one buffer later
      // frees the values and texts too.
      if (mapi::MAPIAllocateMore(sizeof(mapi::SPropValue), buffer, &value) != mapi::S_OK ||
          mapi::MAPIAllocateMore(static_cast<mapi::ULONG>((*filters_)[i].size() + 1), buffer, &text) != mapi::S_OK) {
        mapi::MAPIFreeBuffer(buffer);
        const_cast<qvEmMapiFolder*>(this)->ResetFilters();
        return;
      }
      std::memcpy(text, (*filters_)[i].c_str(), (*filters_)[i].size() + 1);
      auto* v = static_cast<mapi::SPropValue*>(value);
      v->ulPropTag = mapi::PR_SUBJECT;
      v->Value.lpszA = static_cast<char*>(text);
      children[i].rt = mapi::RES_CONTENT;
      // Matches subjects that begin with the text, whatever their case: "order" finds "Order 3"
      // and also "orders 4".
      children[i].res.resContent = {mapi::FL_PREFIX | mapi::FL_IGNORECASE, mapi::PR_SUBJECT, v};
    }
    restriction_ = all;
    restrictionStale_ = 0;
  }
  // The built restriction is kept and applied on each call, because a newly opened table starts
  // without one.
  if (restriction_) {
    filtersEnabled_ = table_->Restrict(restriction_, mapi::TBL_BATCH) == mapi::S_OK;
  } else if (restrictionStale_) {
    table_->Restrict(nullptr, mapi::TBL_BATCH);
    restrictionStale_ = 0;
  }
}

// Appends documents until the table ends or, in batch mode, until the batch is reached. The result
// tells whether the last query brought rows, not whether documents were added: 25 messages in tens
// give 10, 10 and then 5 with result 0.
int qvEmMapiFolder::ReadRows(qvPtrCollection<qvEmDoc*>& docs) const {
  const bool all = retrieveCount_ == 0xFFFFFFFFul;
  const mapi::ULONG batch = all || retrieveCount_ > kMaxBatch ? kMaxBatch : static_cast<mapi::ULONG>(retrieveCount_);
  mapi::ULONG read = 0;
  int brought = 0;
  while (all || read < batch) {
    qvMapiRows rows;
    mapi::HRESULT hr = table_->QueryRows(static_cast<int32_t>(batch), 0, rows.Out());
    // A busy table is still working on an earlier request; wait without a time limit and ask
    // again. Any other failure leaves the loop and is raised below.
    while (hr == mapi::MAPI_E_BUSY) {
      table_->WaitForCompletion(0, 0xFFFFFFFFu, nullptr);
      hr = table_->QueryRows(static_cast<int32_t>(batch), 0, rows.Out());
    }
    MapiCheck(hr);
    brought = rows->cRows > 0;
    if (!brought) break;
    for (mapi::ULONG i = 0; i < rows->cRows; ++i) {
      const mapi::SPropValue* id = qvMapiFind(rows->aRow[i].lpProps, rows->aRow[i].cValues, mapi::PR_ENTRYID);
      // A row without an entry id cannot be looked up, so it adds no document, though it still
      // counts towards the batch.
      if (!id) continue;
      qvEmMapiDoc* doc = env_->LookupDoc(id->Value.bin.cb, id->Value.bin.lpb, folder_, nullptr);
      if (doc) docs.Append(doc);
    }
    read += rows->cRows;
  }
  return brought;
}

// With the count at 0xFFFFFFFF everything is listed now; otherwise this just opens the table, docs
// stays empty and ListMoreDocs brings the rows.
int qvEmMapiFolder::ListDocs(qvPtrCollection<qvEmDoc*>& docs) {
  docs.SetCount(0);
  if (retrieveCount_ == 0xFFFFFFFFul) {
    // The root has no folder_, so OpenTable would leave table_ null and the reading below would
    // use it.
    if (kind_ == kRoot) return 0;
    OpenTable();
    ApplyFilters();
    try {
      ReadRows(docs);
    } catch (...) {
      // Closing here means that the next listing opens a new table instead of going on from where
      // this one failed.
      CloseListMoreDocs();
      throw;
    }
    CloseListMoreDocs();
    return 0;
  }
  OpenTable();
  return 0;
}

int qvEmMapiFolder::ListMoreDocs(qvPtrCollection<qvEmDoc*>& docs) const {
  if (retrieveCount_ == 0xFFFFFFFFul || !table_) return 0;
  if (ReadRows(docs)) return 1;
  // The table closes as soon as a batch reports the end, even if that batch brought documents;
  // further calls then return 0 at the check above.
  CloseListMoreDocs();
  return 0;
}

void qvEmMapiFolder::CloseListMoreDocs() const {
  // The member is nulled as the reference is given up, so closing twice or destroying the folder
  // afterwards releases nothing again.
  if (table_) std::exchange(table_, nullptr)->Release();
}

void qvEmMapiFolder::ListFolders(qvPtrCollection<qvEmFolder*>& folders) {
  folders.SetCount(0);
  qvMapiHolder<mapi::IMAPITable> table;
  const mapi::ULONG column[] = {mapi::PR_ENTRYID};
  const mapi::SPropTagArray columns{1, column};
  mapi::ULONG count = 0;
  qvMapiRows rows;
  if (kind_ == kRoot) {
    MapiCheck(env_->Session()->GetMsgStoresTable(0, table.Out()));
    MapiCheck(table->SetColumns(&columns, 0));
    MapiCheck(table->GetRowCount(0, &count));
    MapiCheck(table->SeekRow(mapi::BOOKMARK_BEGINNING, 0, nullptr));
    MapiCheck(table->QueryRows(static_cast<int32_t>(count), mapi::TBL_NOADVANCE, rows.Out()));
  } else {
    MapiCheck(folder_->GetHierarchyTable(0, table.Out()));
    MapiCheck(table->SetColumns(&columns, 0));
    MapiCheck(table->GetRowCount(0, &count));
    if (count == 0) return;
    MapiCheck(table->SeekRow(mapi::BOOKMARK_BEGINNING, 0, nullptr));
    MapiCheck(table->QueryRows(static_cast<int32_t>(count), 0, rows.Out()));
  }
  for (mapi::ULONG i = 0; i < rows->cRows; ++i) {
    const mapi::SPropValue* id = qvMapiFind(rows->aRow[i].lpProps, rows->aRow[i].cValues, mapi::PR_ENTRYID);
    if (!id) continue;
    // Sub-folders get this folder as parent, which is what later lets them be deleted; stores get
    // none.
    folders.Append(kind_ == kRoot ? env_->LookupFolder(kStore, id->Value.bin.cb, id->Value.bin.lpb, nullptr)
                                  : env_->LookupFolder(kFolder, id->Value.bin.cb, id->Value.bin.lpb, folder_));
  }
}
