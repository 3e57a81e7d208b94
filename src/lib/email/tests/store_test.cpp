// Stores, folders and messages of the base model.
#include "lib/email/tests/em_test_support.h"

namespace {

// Tests the base behaviour of stores through a folder that has no properties except an optional
// subject and whose deletion can be told to fail. Delete() of the base calls DoDelete() here,
// which counts the attempts, so a test can tell a call that was refused early from one that
// reached the folder. The last test covers the small value classes for custom properties and
// wrapped native messages.
class CountingFolder : public qvEmFolder {
 public:
  int deletions = 0;
  bool fail = false;
  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, int&) const override { return 0; }
  int GetProperty(const qvString&, int&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, long&) const override { return 0; }
  int GetProperty(const qvString&, long&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode code, qvString& v) const override {
    // An empty subject counts as missing, which is how the text of a store without a subject comes
    // out empty.
    if (code != qvEmSubject || subject.IsEmpty()) return 0;
    v = subject;
    return 1;
  }
  int GetProperty(const qvString&, qvString&, unsigned) const override { return 0; }
  int SetProperty(qvEmPropCode, int) override { return 0; }
  int SetProperty(const qvString&, int, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode, long) override { return 0; }
  int SetProperty(const qvString&, long, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode, const qvString&) override { return 0; }
  int SetProperty(const qvString&, const qvString&, unsigned) override { return 0; }
  int DeleteProperty(qvEmPropCode) override { return 0; }
  int DeleteProperty(const qvString&) override { return 0; }
  int ListDocs(qvPtrCollection<qvEmDoc*>&) override { return 0; }
  void ListFolders(qvPtrCollection<qvEmFolder*>& f) override { f.SetCount(0); }
  qvString subject;

 protected:
  void DoDelete() override {
    // Counted before the possible failure, so failed attempts are included.
    ++deletions;
    if (fail) QvExThrow(kEmNotSupported);
  }
};

TEST(EmStore, ReferenceCountNeverBelowZero) {
  CountingFolder f;
  f.RemoveRef();
  EXPECT_EQ(f.RefCount(), 0u);
  f.IncrementRef();
  f.IncrementRef();
  f.RemoveRef();
  // Two increments and one removal give 1 only if the surplus RemoveRef above left no debt behind.
  EXPECT_EQ(f.RefCount(), 1u);
}

TEST(EmStore, DeleteOnceSecondRaises) {
  CountingFolder f;
  f.fail = true;
  EXPECT_EQ(RaisedId([&] { f.Delete(); }), 23556);
  // A DoDelete that raises must leave the store undeleted, so that Delete can be tried again.
  EXPECT_FALSE(f.IsDeleted());
  f.fail = false;
  f.Delete();
  EXPECT_TRUE(f.IsDeleted());
  EXPECT_EQ(RaisedId([&] { f.Delete(); }), 23753);
  // One failed and one successful attempt; the third Delete raised 23753 before reaching DoDelete.
  EXPECT_EQ(f.deletions, 2);
}

TEST(EmStore, TextIsTheSubjectAndStoresNeverEqual) {
  CountingFolder f, g;
  EXPECT_EQ(std::string(static_cast<const char*>(qvString(f))), "");
  f.subject = u"Invoice 7";
  EXPECT_EQ(std::string(static_cast<const char*>(qvString(f))), "Invoice 7");
  EXPECT_FALSE(f == g);
  // Equality is false even for the same object, so identity has to be tested by comparing
  // addresses.
  EXPECT_FALSE(f == f);
  EXPECT_TRUE(f != f);
  qvString text;
  // The call without an occurrence picks the base overload brought in by the using declaration,
  // not the three-argument override above.
  EXPECT_EQ(RaisedId([&] { f.GetProperty(qvString(u"x"), text); }), 23556);
  EXPECT_EQ(f.ListMoreDocs(*std::make_unique<qvPtrArray<qvEmDoc*>>()), 0);
}

TEST(EmStore, CustomPropertyAndMapiWrap) {
  qvEmCustomProp p(qvString(u"Account"));
  EXPECT_EQ(p.Occurrence(), -1);
  p.Occurrence(3);
  EXPECT_EQ(p.Occurrence(), 3);
  EXPECT_EQ(p.Type(), qvEmCustomProp::kUntyped);
  qvEmMapiMessageWrap w;
  EXPECT_EQ(w.Type(), 0x5C01);
  EXPECT_EQ(w.Message(), nullptr);
  int native = 0;
  w.Message(&native);
  w.NewMessage(1);
  qvEmMapiMessageWrap copy(w);
  // The copy holds the same native pointer; the message behind it is not duplicated.
  EXPECT_EQ(copy.Message(), &native);
  EXPECT_EQ(copy.NewMessage(), 1);
}

}  // namespace
