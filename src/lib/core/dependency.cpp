/*
 * Keeps both ends of a link between a subject and its dependents in step. AttachDependent and
 * DetachDependent change the subject's list before they call the dependent, so a call back into
 * the subject already sees the new state. Lists are made on the first attachment, and a missing
 * list counts as empty. The destructors on either side undo the links, so no pointer to a
 * destroyed object stays behind in a linked partner.
 */
#include "lib/core/dependency.h"

#include <vector>

namespace {

// Writes at only when it finds the pointer, so callers must test the result before they use the
// index.
template <class P>
int IndexOf(const qvPtrArray<P>* list, const void* p, uint32_t& at) {
  if (!list) return 0;
  for (uint32_t i = 0; i < list->Count(); ++i) {
    if ((*list)[i] == p) {
      at = i;
      return 1;
    }
  }
  return 0;
}

}  // namespace

qvDependencySubject::~qvDependencySubject() { BreakDependencies(); }

int qvDependencySubject::Holds(const qvDependentBase* d) const {
  uint32_t at = 0;
  return IndexOf(dependents_, d, at);
}

void qvDependencySubject::AttachDependent(qvDependentBase* d) {
  // A null or an already attached dependent is ignored, so nobody is told twice of one change.
  if (!d || Holds(d)) return;
  if (!dependents_) dependents_ = new qvPtrArray<qvDependentBase*>();
  dependents_->Append(d);
  d->ConnectSubject(this);
}

void qvDependencySubject::DetachDependent(qvDependentBase* d) {
  uint32_t at = 0;
  if (!IndexOf(dependents_, d, at)) return;
  // Removal comes before the callback: a second detach made from within DisconnectSubject finds
  // nothing and returns.
  dependents_->RemoveAt(at);
  d->DisconnectSubject(this);
}

int qvDependencySubject::HasDependents() const { return dependents_ && dependents_->Count() != 0; }

void qvDependencySubject::NotifyDependents(int what, const qvChangeObj* change) {
  if (!dependents_) return;
  std::vector<qvDependentBase*> snapshot;
  for (uint32_t i = 0; i < dependents_->Count(); ++i) snapshot.push_back((*dependents_)[i]);
  // Holds compares addresses without touching the object, so a dependent destroyed by an earlier
  // callback is skipped once it has detached itself. One attached during the walk waits for the
  // next notification.
  for (qvDependentBase* d : snapshot)
    if (Holds(d)) d->OnSubjectChanged(this, what, change);
}

void qvDependencySubject::EnumDependents(qvPtrCollection<qvDependentBase*>& out) {
  out.SetCount(0);
  if (!dependents_) return;
  for (uint32_t i = 0; i < dependents_->Count(); ++i) out.Append((*dependents_)[i]);
}

void qvDependencySubject::BreakDependencies() {
  if (!dependents_) return;
  std::vector<qvDependentBase*> snapshot;
  for (uint32_t i = 0; i < dependents_->Count(); ++i) snapshot.push_back((*dependents_)[i]);
  for (qvDependentBase* d : snapshot)
    if (Holds(d)) d->DisconnectSubject(this);
  // The list is kept until all callbacks are done because Holds searches it before each one.
  delete dependents_;
  dependents_ = nullptr;
}

qvSinglyDependent::~qvSinglyDependent() {
  if (subject_) subject_->DetachDependent(this);
}

void qvSinglyDependent::ConnectSubject(qvDependencySubject* s) {
  if (subject_ && subject_ != s) {
    qvDependencySubject* old = subject_;
    old->DetachDependent(this);
    // The detach normally clears subject_ through DisconnectSubject; this line covers an old
    // subject that does not hold this dependent.
    subject_ = nullptr;
  }
  subject_ = s;
}

void qvSinglyDependent::DisconnectSubject(const qvDependencySubject* s) {
  if (subject_ == s) subject_ = nullptr;
}

qvMultiDependent::~qvMultiDependent() {
  // The loop moves on because DetachDependent calls DisconnectSubject, which shortens subjects_.
  while (subjects_ && subjects_->Count()) {
    const uint32_t before = subjects_->Count();
    qvDependencySubject* last = subjects_->Last();
    last->DetachDependent(this);
    // A subject that does not hold this dependent calls nothing back: forget it here, so
    // the loop always ends.
    if (subjects_->Count() == before && subjects_->Last() == last) subjects_->RemoveLast();
  }
  delete subjects_;
}

void qvMultiDependent::ConnectSubject(qvDependencySubject* s) {
  if (!subjects_) subjects_ = new qvPtrArray<qvDependencySubject*>();
  uint32_t at = 0;
  if (!IndexOf(subjects_, s, at)) subjects_->Append(s);
}

void qvMultiDependent::DisconnectSubject(const qvDependencySubject* s) {
  uint32_t at = 0;
  if (IndexOf(subjects_, s, at)) subjects_->RemoveAt(at);
}
