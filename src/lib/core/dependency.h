// Dependency notification: a qvDependencySubject keeps a list of dependents and tells them
// when it changes (NotifyDependents), when it goes (BreakDependencies, also run by its
// destructor) and when one of them is detached. A qvSinglyDependent follows one subject at
// a time, a qvMultiDependent any number. The link is held on both sides, so either side
// may go first. A subject and a dependent are linked only through AttachDependent; the
// dependent's ConnectSubject only records what it is told.
//
// Walks over the list (notify, break, enumerate) take a snapshot first: every dependent
// there at the start that is still attached when its turn comes is visited once, whatever
// the calls detach on the way.
#pragma once

#include "lib/core/ptr_array.h"

class qvDependencySubject;

// The base of change descriptions; a subject's class derives what it needs.
class qvChangeObj {
 public:
  virtual ~qvChangeObj() = default;
};

class qvDependentBase {
 public:
  qvDependentBase() = default;
  qvDependentBase(const qvDependentBase&) = default;
  qvDependentBase& operator=(const qvDependentBase&) = default;
  virtual ~qvDependentBase() = default;
  virtual void ConnectSubject(qvDependencySubject* s) = 0;
  virtual void DisconnectSubject(const qvDependencySubject* s) = 0;
  virtual void OnSubjectChanged(const qvDependencySubject* /*s*/, int /*what*/, const qvChangeObj* /*change*/) {}
};

class qvDependencySubject {
 public:
  qvDependencySubject() = default;
  // A copy is a new subject: the dependents stay with the original.
  qvDependencySubject(const qvDependencySubject&) {}
  qvDependencySubject& operator=(const qvDependencySubject&) { return *this; }
  virtual ~qvDependencySubject();

  void AttachDependent(qvDependentBase* d);
  void DetachDependent(qvDependentBase* d);
  int HasDependents() const;
  void NotifyDependents(int what, const qvChangeObj* change);
  void EnumDependents(qvPtrCollection<qvDependentBase*>& out);
  void BreakDependencies();

 private:
  int Holds(const qvDependentBase* d) const;

  qvPtrArray<qvDependentBase*>* dependents_ = nullptr;
};

class qvSinglyDependent : public qvDependentBase {
 public:
  qvSinglyDependent() = default;
  // A copy starts free: a copy outside the subject's list would not hear of the subject's
  // end and would later reach into it.
  qvSinglyDependent(const qvSinglyDependent&) : qvDependentBase() {}
  qvSinglyDependent& operator=(const qvSinglyDependent&) { return *this; }
  ~qvSinglyDependent() override;
  void ConnectSubject(qvDependencySubject* s) override;
  void DisconnectSubject(const qvDependencySubject* s) override;
  qvDependencySubject* Subject() const { return subject_; }

 private:
  qvDependencySubject* subject_ = nullptr;
};

class qvMultiDependent : public qvDependentBase {
 public:
  qvMultiDependent() = default;
  qvMultiDependent(const qvMultiDependent&) : qvDependentBase() {}
  qvMultiDependent& operator=(const qvMultiDependent&) { return *this; }
  // Asks its subjects to detach it, the last first.
  ~qvMultiDependent() override;
  void ConnectSubject(qvDependencySubject* s) override;
  void DisconnectSubject(const qvDependencySubject* s) override;
  uint32_t SubjectCount() const { return subjects_ ? subjects_->Count() : 0; }
  qvDependencySubject* Subject(uint32_t i) const { return subjects_ ? (*subjects_)[i] : nullptr; }

 private:
  qvPtrArray<qvDependencySubject*>* subjects_ = nullptr;
};
