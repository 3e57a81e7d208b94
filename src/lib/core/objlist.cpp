/*
 * Implements a shared list of object handles and the counted iterators that walk it. Calls on a
 * list handle go to the one implementation object behind it. Adding, setting and sizing calls
 * create that object for a null handle, while lookups and removals raise an error or treat the
 * list as empty. Iterators work directly on the list's storage and move its change count on, so a
 * removal through them counts like one through the list.
 */
#include "lib/core/objlist.h"

#include "lib/core/qvexception.h"

qvObjIter::qvObjIter(qvAbstractObjIter* it) : it_(it) {
  try {
    count_ = new int(1);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the iterator taken over must
    // be deleted here.
    delete it;
    throw;
  }
}

qvObjIter::qvObjIter(const qvObjIter& o) : it_(o.it_), count_(o.count_) { ++*count_; }

qvObjIter::~qvObjIter() {
  if (--*count_ == 0) {
    delete count_;
    delete it_;
  }
}

int qvArrayObjIter::hasNext() {
  // Before a start, index_ is itself the next element; afterwards it is the one last returned,
  // hence the + 1.
  return started_ ? index_ + 1 < storage_->Count() : storage_->Count() > 0 && index_ < storage_->Count();
}

qvObjWrap qvArrayObjIter::next() {
  if (started_) ++index_;
  else started_ = 1;
  if (index_ >= storage_->Count()) return qvObjWrap();
  return (*storage_)[index_];
}

void qvArrayObjIter::remove() {
  storage_->RemoveAt(index_);
  ++*generation_;
  // With three elements, removing the first leaves index_ at 0 and two elements; clearing started_
  // makes next() return index 0 again instead of skipping to 1.
  started_ = 0;
}

int qvObjArrayListImpl::add(const qvObjWrap& w) {
  list_.Append(w);
  ++generation_;
  return 1;
}

void qvObjArrayListImpl::add(uint32_t index, const qvObjWrap& w) {
  list_.InsertAt(index, w);
  ++generation_;
}

qvObjWrap qvObjArrayListImpl::get(uint32_t index) {
  if (index >= list_.Count()) QvExThrow(16984);
  return list_[index];
}

// The iterator keeps bare pointers to list_ and generation_, not a handle, so the list must
// outlive it.
qvObjIter qvObjArrayListImpl::iterator() { return qvObjIter(new qvArrayObjIter(list_, &generation_)); }

uint32_t qvObjArrayListImpl::remove(uint32_t index) {
  list_.RemoveAt(index);
  ++generation_;
  return list_.Count();
}

qvObjArrayList::qvObjArrayList(uint32_t capacity) : qvObjWrap(new qvObjArrayListImpl(capacity)) {}

qvObjArrayList::qvObjArrayList(const qvObjWrap& w) {
  if (w.isNull()) return;
  // impl() casts without checking, so a handle on another type must be turned away here.
  if (!w.IsDerivedFrom(qvObjArrayListImpl::kTypeId)) QvExThrow(16985);
  qvObjWrap::operator=(w);
}

void qvObjArrayList::MakeImpl() { qvObjWrap::operator=(new qvObjArrayListImpl()); }

void qvObjArrayList::ThrowOutOfRange() { QvExThrow(16984); }

qvObjArrayListImpl& qvObjArrayList::existing() const {
  if (!impl()) QvExThrow(16986);
  return *impl();
}

void qvObjArrayList::add(uint32_t index, const qvObjWrap& w) { implicitConstructImpl().add(index, w); }

qvObjWrap qvObjArrayList::set(uint32_t index, const qvObjWrap& w) {
  qvObjArrayListImpl& list = implicitConstructImpl();
  if (index >= list.Storage().Count()) QvExThrow(16984);
  qvObjWrap old = list.Storage()[index];
  list.Storage()[index] = w;
  return old;
}

void qvObjArrayList::clear() { implicitConstructImpl().Storage().Free(); }

void qvObjArrayList::ensureCapacity(uint32_t n) { implicitConstructImpl().Storage().Reserve(n); }

void qvObjArrayList::extendSize(uint32_t n) { implicitConstructImpl().Storage().SetGrowBy(n); }

qvObjWrap qvObjArrayList::get(uint32_t index) const {
  if (!impl()) QvExThrow(16984);
  return impl()->get(index);
}

// The const cast picks the const Storage(), so that asking does not move the change count.
int qvObjArrayList::isEmpty() const { return static_cast<const qvObjArrayListImpl&>(existing()).Storage().Count() == 0; }

qvObjIter qvObjArrayList::iterator() const { return existing().iterator(); }

int32_t qvObjArrayList::indexOf(const qvObjWrap& w) const {
  const qvStorage<qvObjWrap>& s = static_cast<const qvObjArrayListImpl&>(existing()).Storage();
  for (uint32_t i = 0; i < s.Count(); ++i)
    if (s[i] == w) return static_cast<int32_t>(i);
  return -1;
}

qvObjWrap qvObjArrayList::remove(uint32_t index) {
  if (index >= size()) return qvObjWrap();
  qvObjWrap old = impl()->Storage()[index];
  impl()->remove(index);
  return old;
}

int qvObjArrayList::remove(const qvObjWrap& w) {
  qvStorage<qvObjWrap>& s = existing().Storage();
  int removed = 0;
  // Runs from the back, so a removal shifts only elements already compared; every equal element
  // goes, not just the first.
  for (uint32_t i = s.Count(); i-- > 0;) {
    if (s[i] == w) {
      s.RemoveAt(i);
      removed = 1;
    }
  }
  return removed;
}

int qvObjArrayList::removeAll(const qvObjArrayList& other) {
  existing();
  if (other.getObjPtr() == getObjPtr()) {
    // Removing from the list being read would shift its indexes, so a copy supplies the values;
    // its different object ends the recursion after one step.
    qvObjArrayList copy = other.clone();
    return removeAll(copy);
  }
  int removed = 0;
  for (uint32_t i = 0; i < other.size(); ++i) removed |= remove(other.get(i));
  return removed;
}

qvObjArrayList qvObjArrayList::clone() const {
  if (!impl()) return qvObjArrayList();
  const qvStorage<qvObjWrap>& from = constImpl()->Storage();
  qvObjArrayList copy(from.Count());
  for (uint32_t i = 0; i < from.Count(); ++i) copy.add(from[i]);
  return copy;
}
