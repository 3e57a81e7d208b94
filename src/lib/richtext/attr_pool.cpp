/*
 * Stores attributes in a table whose index is each attribute's id, and searches it from the front
 * for values and for pointers. AddAttr hands back an existing equal entry or appends a copy bound
 * to source_, and Append sets the id and the link back to the pool. Taking an entry out renumbers
 * those behind it, so an id held outside can go stale after a removal. Emptying the pool relies on
 * each attribute's destructor removing its own entry.
 */
#include "lib/richtext/attr_pool.h"

#include "lib/platform/stream_file.h"

qvTextAttrPool::qvTextAttrPool() { table_.SetGrowBy(4); }
qvTextAttrPool::qvTextAttrPool(qvGfxAttrPool* pool) : source_(pool) { table_.SetGrowBy(4); }
qvTextAttrPool::qvTextAttrPool(qvGfxFontMapper* mapper) : source_(mapper) { table_.SetGrowBy(4); }
qvTextAttrPool::qvTextAttrPool(const qvRegObj&) { qvObj::Register(this); }

qvTextAttrPool::qvTextAttrPool(const qvTextAttrPool& o) : qvArchObj(o), source_(o.source_) {
  table_.SetGrowBy(4);
  Copy(o);
}

qvTextAttrPool& qvTextAttrPool::operator=(const qvTextAttrPool& o) {
  // Copy empties this pool first, so assigning a pool to itself would destroy the very entries to
  // be copied.
  if (this != &o) Copy(o);
  return *this;
}

qvTextAttrPool::~qvTextAttrPool() { CleanupAttrs(); }

int qvTextAttrPool::IndexOf(const qvTextAttr* attr) const {
  for (uint32_t i = 0; i < table_.Count(); ++i)
    if (table_[i] == attr) return static_cast<int>(i);
  return -1;
}

void qvTextAttrPool::Append(qvTextAttr* attr) {
  // Set before the append, while the count is still the index that attr is about to get.
  attr->Id(table_.Count());
  table_.Append(attr);
  attr->TextAttrPool(this);
}

const qvTextAttr* qvTextAttrPool::AddAttr(const qvTextAttr& attr) {
  if (attr.IsInTextAttrPool() && attr.GfxSource().TextAttrPool() == this) {
    attr.AddRef();
    return &attr;
  }
  for (uint32_t i = 0; i < table_.Count(); ++i) {
    if (*table_[i] == attr) {
      table_[i]->AddRef();
      return table_[i];
    }
  }
  auto* copy = new qvTextAttr(attr, source_);
  Append(copy);
  return copy;
}

const qvTextAttr* qvTextAttrPool::AddRef(unsigned id) {
  if (id >= table_.Count()) return nullptr;
  table_[id]->AddRef();
  return table_[id];
}

unsigned qvTextAttrPool::AddPointer(const qvTextAttr* attr) {
  const int at = IndexOf(attr);
  if (at < 0) return 0;
  attr->AddRef();
  return static_cast<unsigned>(at);
}

void qvTextAttrPool::RemoveRef(unsigned id) {
  if (id < table_.Count()) table_[id]->RemoveRef();
}

void qvTextAttrPool::RemovePtr(const qvTextAttr* attr) {
  if (IndexOf(attr) >= 0) attr->RemoveRef();
}

void qvTextAttrPool::RemoveCompletely(const qvTextAttr* attr) {
  const int at = IndexOf(attr);
  if (at < 0) return;
  table_.RemoveAt(static_cast<uint32_t>(at));
  // With four entries, removing id 1 turns ids 2 and 3 into 1 and 2.
  for (uint32_t i = static_cast<uint32_t>(at); i < table_.Count(); ++i) table_[i]->Id(i);
}

void qvTextAttrPool::CleanupAttrs() {
  while (table_.Count() != 0) {
    qvTextAttr* first = table_[0];
    delete first;  // its destructor takes it out of the table
  }
}

void qvTextAttrPool::Copy(const qvTextAttrPool& o) {
  CleanupAttrs();
  for (uint32_t i = 0; i < o.table_.Count(); ++i) AddAttr(*o.table_[i]);
}

void qvTextAttrPool::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  f->WriteNum(static_cast<uint32_t>(table_.Count()));
  for (uint32_t i = 0; i < table_.Count(); ++i) table_[i]->Serialize(f, 0);
  f->EndSerialize();
}

void qvTextAttrPool::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  uint32_t count = 0;
  f->ReadNum(&count);
  for (uint32_t i = 0; i < count; ++i) {
    auto attr = std::make_unique<qvTextAttr>();
    attr->GfxSource(source_);
    attr->Deserialize(f);  // a count beyond the record ends at the data's end (16651)
    // Appended without AddAttr's search, because merging two equal entries would shift the ids of
    // those after them.
    Append(attr.release());
  }
  f->EndDeserialize();
}
