// Subjects and their dependents; blobs and their process-wide ids.
#include "lib/core/dependency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/core/blob.h"

namespace {

// Checks that subjects and dependents keep both ends of their link in step, and that blobs share
// counted data under ids of their own. Watcher overrides the callbacks of a dependent and writes
// each call to the vector this pointer leads to, before passing connects and disconnects to its
// base. A Journal sets the pointer for the length of a test; without one nothing is recorded.
// Bytes counts its own destruction, which shows when the last blob has let go of it.
std::vector<std::string>* journal = nullptr;

// Records every call it gets, by its name.
template <class Base>
class Watcher : public Base {
 public:
  explicit Watcher(std::string name) : name_(std::move(name)) {}
  void ConnectSubject(qvDependencySubject* s) override {
    if (journal) journal->push_back("connect " + name_);
    // The base must get the call too: the tests ask it afterwards for Subject() and
    // SubjectCount().
    Base::ConnectSubject(s);
  }
  void DisconnectSubject(const qvDependencySubject* s) override {
    if (journal) journal->push_back("disconnect " + name_);
    Base::DisconnectSubject(s);
  }
  void OnSubjectChanged(const qvDependencySubject*, int what, const qvChangeObj*) override {
    if (journal) journal->push_back("changed " + name_ + " " + std::to_string(what));
    // Runs after the entry is written, so whatever the hook causes is listed behind the change
    // that led to it. The check is needed because calling an empty std::function throws.
    if (onChange) onChange();
  }
  std::function<void()> onChange;

 private:
  std::string name_;
};
using Singly = Watcher<qvSinglyDependent>;
using Multi = Watcher<qvMultiDependent>;

// One at a time: the destructor sets the pointer to null, not back to an outer journal.
struct Journal {
  std::vector<std::string> calls;
  Journal() { journal = &calls; }
  ~Journal() { journal = nullptr; }
};

TEST(QvDependency, AttachNotifyBreak) {
  Journal j;
  Singly a("a"), b("b");
  {
    qvDependencySubject s;
    qvPtrArray<qvDependentBase*> listed;
    s.EnumDependents(listed);
    EXPECT_EQ(listed.Count(), 0u);
    s.AttachDependent(&a);
    // A second attach of the same dependent and an attach of null change nothing: two are listed
    // and "connect a" appears once.
    s.AttachDependent(&a);
    s.AttachDependent(&b);
    s.AttachDependent(nullptr);
    s.EnumDependents(listed);
    EXPECT_EQ(listed.Count(), 2u);
    s.NotifyDependents(7, nullptr);
    EXPECT_EQ(a.Subject(), &s);
  }
  // The last two entries come from the subject's destructor at the end of the scope, in the order
  // of attaching.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"connect a", "connect b", "changed a 7", "changed b 7", "disconnect a",
                                               "disconnect b"}));
  EXPECT_EQ(a.Subject(), nullptr);
  EXPECT_EQ(b.Subject(), nullptr);
}

TEST(QvDependency, SinglyMovesToASecondSubject) {
  qvDependencySubject one, two;
  Singly d("d");
  one.AttachDependent(&d);
  // A singly dependent has one subject at most, so attaching it here also takes it out of the list
  // of the first.
  two.AttachDependent(&d);
  EXPECT_EQ(one.HasDependents(), 0);
  EXPECT_EQ(two.HasDependents(), 1);
  EXPECT_EQ(d.Subject(), &two);
  {
    Singly copy(d);  // a copy starts free
    EXPECT_EQ(copy.Subject(), nullptr);
  }
  EXPECT_EQ(two.HasDependents(), 1);
}

TEST(QvDependency, MultiLeavesEverySubject) {
  qvDependencySubject s1, s2, s3;
  {
    Multi m("m");
    s1.AttachDependent(&m);
    s2.AttachDependent(&m);
    s3.AttachDependent(&m);
    EXPECT_EQ(m.SubjectCount(), 3u);
    EXPECT_EQ(m.Subject(2), &s3);
    s2.DetachDependent(&m);
    EXPECT_EQ(m.SubjectCount(), 2u);
    // Attached again so that the destructor of m has three subjects to leave, one of them joined
    // twice.
    s2.AttachDependent(&m);
  }
  EXPECT_EQ(s1.HasDependents() + s2.HasDependents() + s3.HasDependents(), 0);
}

// A dependent that detaches another while being told: the rest of the walk still reaches
// every dependent that remains attached, and never the detached one.
TEST(QvDependency, WalksSurviveDetaching) {
  Journal j;
  qvDependencySubject s;
  Singly a("a"), b("b"), c("c");
  s.AttachDependent(&a);
  s.AttachDependent(&b);
  s.AttachDependent(&c);
  // The two hooks hit both delicate spots of a walk: a removes the entry being visited, b removes
  // one still ahead. So b must still be told, and c must not.
  a.onChange = [&] { s.DetachDependent(&a); };
  b.onChange = [&] { s.DetachDependent(&c); };
  // Drops the three connect entries, leaving only what the walk causes.
  j.calls.clear();
  s.NotifyDependents(1, nullptr);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"changed a 1", "disconnect a", "changed b 1", "disconnect c"}));
}

// The size handed to the base is 5; the sixth character is only the terminator.
class Bytes : public qvBlobData {
 public:
  explicit Bytes(int* deleted) : qvBlobData(5), deleted_(deleted) {}
  ~Bytes() override { ++*deleted_; }
  void* Lock() override { return text_; }
  int Unlock() override { return 1; }

 private:
  char text_[6] = "bytes";
  int* deleted_;
};

TEST(QvBlob, IdsAndSharing) {
  int deleted = 0;
  unsigned long firstId = 0, copyId = 0;
  {
    qvBlob first(new Bytes(&deleted));
    firstId = first.Id();
    qvBlob copy(first);
    copyId = copy.Id();
    // A copy shares the data but takes the next id. The ids are consecutive because no other blob
    // is made in between.
    EXPECT_EQ(copyId, firstId + 1);
    EXPECT_EQ(first.Data()->References(), 2);
    EXPECT_EQ(qvBlob::GetBlob(firstId), &first);
    EXPECT_EQ(copy.Size(), 5u);
    EXPECT_EQ(std::string(static_cast<char*>(copy.Lock()), 5), "bytes");

    copy.Blob(nullptr);  // a new id; the old one finds nothing
    EXPECT_EQ(qvBlob::GetBlob(copyId), nullptr);
    EXPECT_EQ(qvBlob::GetBlob(copy.Id()), &copy);
    // Giving up the data in copy lowers the count from 2 to 1, and the data lives on through
    // first.
    EXPECT_EQ(first.Data()->References(), 1);
    EXPECT_EQ(deleted, 0);

    qvBlob empty;
    empty = first;
    EXPECT_EQ(first.Data()->References(), 2);
    try {
      copy.Size();
      ADD_FAILURE() << "a blob without data has no size";
    } catch (const qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), 16986);
    }
  }
  // Three blobs held the data in turn, yet it is deleted exactly once, when the last holders go
  // out of scope.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(qvBlob::GetBlob(firstId), nullptr);
  qvBlob later;
  EXPECT_EQ(qvBlob::GetBlob(later.Id()), &later);
}

TEST(QvBlob, BinaryInfo) {
  qvBinaryInfo none(0);
  // With size 0 there is no memory to lock, so the result is null, but Free still reports success.
  EXPECT_EQ(qvBinaryInfo::Lock(none), nullptr);
  EXPECT_EQ(qvBinaryInfo::Free(none), 1);
  qvBinaryInfo block(16);
  qvBinaryInfo shared(block);
  // The copy refers to the same memory, hence the same address.
  EXPECT_EQ(qvBinaryInfo::Lock(block), qvBinaryInfo::Lock(shared));
  EXPECT_EQ(qvBinaryInfo::UnLock(block), 1);
  EXPECT_EQ(qvBinaryInfo::Free(block), 1);
  EXPECT_EQ(qvBinaryInfo::Lock(block), nullptr);
}

}  // namespace
