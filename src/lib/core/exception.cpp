/*
 * Carries error numbers and their texts from the place of a failure to whoever reports it. An item
 * may start with only a resource id and gets its text when Resolve runs, so throwing need not load
 * it. A qvExFull holds a list of such items, which Insert can extend from another exception. The
 * QvExThrow functions build one and throw it.
 */
#include <cstdlib>
#include <new>

#include "lib/core/collection.h"
#include "lib/core/qvexception.h"

void qvExErrItem::Resolve() {
  // The flag takes the result of LoadResource, so a load that returns 0 is tried again on the next
  // call.
  if (!resolved_) resolved_ = text_.LoadResource(id_);
}

bool qvExErrItem::operator==(const qvExErrItem& o) const {
  // The resolved state counts too: two items with the same id differ while only one has been
  // resolved.
  return id_ == o.id_ && resolved_ == o.resolved_ && text_ == o.text_;
}

qvExFull::qvExFull(uint16_t id, int reported) : qvException(reported) { items_.Append(qvExErrItem(id)); }

qvExFull::qvExFull(uint16_t id, const qvString& text, int reported) : qvException(reported) {
  items_.Append(qvExErrItem(id, text));
}

qvExFull::qvExFull(const qvFormat& f, int reported) : qvException(reported) {
  items_.Append(qvExErrItem(f.ResId(), f.GetString()));
}

// The caller's format is not consumed: a copy resolves.
qvExFull::qvExFull(const qvFormatPos& f, int reported) : qvException(reported) {
  qvFormatPos copy(f);
  items_.Append(qvExErrItem(copy.ResId(), copy.GetString()));
}

void qvExFull::Resolve() {
  for (uint32_t i = 0; i < items_.Count(); ++i) items_[i].Resolve();
}

int qvExFull::HasResId(uint16_t id) const {
  for (uint32_t i = 0; i < items_.Count(); ++i)
    if (items_[i].ResId() == id) return 1;
  return 0;
}

// Returns a new string that the caller must delete, or null when there are no items. Each text,
// the last included, is followed by a line feed.
qvString* qvExFull::String() {
  if (items_.Count() == 0) return nullptr;
  Resolve();
  auto* s = new qvString();
  for (uint32_t i = 0; i < items_.Count(); ++i) {
    *s += items_[i].Text();
    *s += u'\n';
  }
  return s;
}

void qvExFull::Insert(const qvExFull& other, int atEnd) {
  // Inserting into itself would make the list grow as fast as the loop walks it, so a copy serves
  // as the source.
  if (&other == this) {
    qvExFull copy(other);
    Insert(copy, atEnd);
    return;
  }
  for (uint32_t i = 0; i < other.items_.Count(); ++i) {
    // Each item goes to the very front in turn, so A and B inserted before C give B, A, C.
    if (atEnd) items_.Append(other.items_[i]);
    else items_.InsertAt(0, other.items_[i]);
  }
}

// The index is ignored: one static item, made on the first call, answers for every position.
const qvExErrItem& qvExMemory::operator[](uint32_t) const {
  static qvExErrItem item(16583);
  item.Resolve();
  return item;
}

void QvExThrow(uint16_t id, int reported) { throw qvExFull(id, reported); }

void QvExThrow(const qvFormat& f, int reported) { throw qvExFull(f, reported); }

void QvIteratorUndefinedException() { throw qvExFull(16814, 0); }

void QvIteratorUnattachedException() { throw qvExFull(16815, 0); }

qvExDeleterFunctionHolder& qvExDeleterFunctionHolder::operator=(const qvExDeleterFunctionHolder& o) {
  if (this != &o) {
    Clear();
    if (o.held_) o.held_->CopyInto(*this);
  }
  return *this;
}

void qvExDeleterFunctionHolder::Delete() const {
  if (!held_) return;
  // Whatever the held function throws ends here, so Delete can run during cleanup.
  try {
    held_->Run();
  } catch (...) {
  }
}

void qvExDeleterFunctionHolder::Clear() {
  if (held_) {
    // Only the destructor is run and no memory is freed, so the storage can take the next object.
    held_->~qvExDeleterFunctionBase();
    held_ = nullptr;
  }
}

namespace {

// Every failed allocation in a process that has this library loaded ends in qvExMemory.
[[noreturn]] void ThrowMemory() { throw qvExMemory(); }

qvNewHandler g_newHandler(&ThrowMemory);

}  // namespace
