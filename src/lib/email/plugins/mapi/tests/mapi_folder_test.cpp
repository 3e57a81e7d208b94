// MAPI folder listing over the store: subject filters, batches, one object per message,
// a busy table waited for, sub-folders and deletion.
#include "lib/email/plugins/mapi/tests/mapi_test_support.h"

namespace {

// Lists bob's inbox after alice has filled it, in full or in batches, and checks which documents
// come back and how often each is referenced. A test first calls Fill or FillNumbered, which sends
// the messages and drops alice's environment, and then Bob, which logs on over the same store.
// Each listed document carries a reference for the caller, so tests read the subjects first and
// then call Release. The busy and refused tables are produced by making the next QueryRows fail.
class MapiListing : public ::testing::Test {
 protected:
  // Messages from alice to bob with these subjects.
  void Fill(const std::vector<std::string>& subjects) {
    qvEmMapiEnv& alice = store_.Make("alice", "alice-secret");
    for (const auto& s : subjects) ASSERT_EQ(SendTo(alice, qvString(u"bob"), qvString(s.c_str()), qvString(u"t")), 1);
    // Alice's environment goes before Bob makes the next one from the same store; the messages
    // stay in the store's files.
    store_.Drop();
  }
  void FillNumbered(int n) {
    std::vector<std::string> subjects;
    for (int i = 0; i < n; ++i) subjects.push_back("Message " + std::to_string(i));
    Fill(subjects);
  }
  qvEmMapiEnv& Bob() { return store_.Make("bob", "bob-secret"); }
  static std::vector<std::string> Subjects(qvPtrArray<qvEmDoc*>& docs) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < docs.Count(); ++i) {
      qvString s;
      docs[i]->GetProperty(qvEmSubject, s);
      out.push_back(Text(s));
    }
    return out;
  }
  static void Release(qvPtrArray<qvEmDoc*>& docs) {
    for (unsigned i = 0; i < docs.Count(); ++i) docs[i]->RemoveRef();
    // Emptied as well, so the array keeps no pointers to documents already given back.
    docs.SetCount(0);
  }
  MapiStore store_;
};

// Several filters widen the list: a subject passes if it begins with any of them, in either case.
// "Reminder" is the one message left out.
TEST_F(MapiListing, SubjectFilters) {
  Fill({"Invoice 1", "invoice 2", "Order 3", "orders 4", "Reminder", "order 5"});
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvString invoice(u"Invoice"), order(u"order "), again(u"INVOICE ");
  inbox->AddFilter(invoice);
  inbox->AddFilter(order);
  inbox->AddFilter(again);  // the same filter once more: nothing changes
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  // Filters are trimmed: "order " is the prefix "order", which "orders 4" begins with too.
  EXPECT_EQ(Subjects(docs), (std::vector<std::string>{"Invoice 1", "invoice 2", "Order 3", "orders 4", "order 5"}));
  EXPECT_EQ(inbox->FiltersEnabled(), 1);
  Release(docs);
  inbox->ResetFilters();
  // The same folder lists all six again, so the reset must also lift the restriction and not just
  // forget the texts.
  inbox->ListDocs(docs);
  EXPECT_EQ(docs.Count(), 6u);
  Release(docs);
  inbox->RemoveRef();
}

TEST_F(MapiListing, BatchesOfTen) {
  FillNumbered(25);
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  inbox->RetrieveCount(10);
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  // With a retrieve count set, ListDocs only opens the table; the documents come from
  // ListMoreDocs.
  EXPECT_EQ(docs.Count(), 0u);
  std::vector<std::pair<int, unsigned>> batches;
  // The bound ends the test even if ListMoreDocs kept reporting more.
  for (int round = 0; round < 4; ++round) {
    qvPtrArray<qvEmDoc*> batch;
    const int more = inbox->ListMoreDocs(batch);
    batches.emplace_back(more, batch.Count());
    Release(batch);
    if (!more) break;
  }
  // The third call reads 5 rows, asks again for the rest of its batch and gets none, so it returns
  // 0 along with 5 documents. A caller must use the batch before acting on the result.
  EXPECT_EQ(batches, (std::vector<std::pair<int, unsigned>>{{1, 10}, {1, 10}, {0, 5}}));
  qvPtrArray<qvEmDoc*> after;
  EXPECT_EQ(inbox->ListMoreDocs(after), 0);  // the table was closed
  inbox->RemoveRef();
}

TEST_F(MapiListing, BatchesAreAtMostAHundred) {
  FillNumbered(150);
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  // Asks for more than one batch may hold: the 150 messages come as 100 and 50 instead of all at
  // once.
  inbox->RetrieveCount(250);
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  std::vector<unsigned> sizes;
  for (int round = 0; round < 4; ++round) {
    qvPtrArray<qvEmDoc*> batch;
    const int more = inbox->ListMoreDocs(batch);
    sizes.push_back(batch.Count());
    Release(batch);
    if (!more) break;
  }
  EXPECT_EQ(sizes, (std::vector<unsigned>{100, 50}));
  inbox->RemoveRef();
}

TEST_F(MapiListing, SameObjectsAndABusyTable) {
  FillNumbered(3);
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> first, second;
  inbox->ListDocs(first);
  // Only the next query reports busy. The listing must wait and repeat it, giving the same three
  // documents without raising.
  mapi::FailNext("IMAPITable::QueryRows", mapi::MAPI_E_BUSY);
  inbox->ListDocs(second);
  ASSERT_EQ(first.Count(), 3u);
  ASSERT_EQ(second.Count(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i], second[i]) << i;
    // Both listings hand out the same object per message, each adding one reference, hence 2.
    EXPECT_EQ(first[i]->RefCount(), 2u) << i;
  }
  EXPECT_FALSE(env.AllowLogout());
  Release(first);
  Release(second);
  mapi::FailNext("IMAPITable::QueryRows", mapi::MAPI_E_NO_ACCESS);
  qvPtrArray<qvEmDoc*> refused;
  // A refusal, unlike a busy table, is not retried but raised.
  EXPECT_EQ(Raised([&] { inbox->ListDocs(refused); }).first, 26778);
  inbox->RemoveRef();
  // Logging out is possible again, so the failed listing left no document held.
  EXPECT_TRUE(env.AllowLogout());
}

TEST_F(MapiListing, DamagedMessageFileFails) {
  FillNumbered(1);
  const auto files = MessageFiles(store_.root() / "bob" / "inbox");
  // Replaces the message with a single record that breaks off without a line end.
  std::ofstream(files.at(0), std::ios::trunc) << "P\t0037001E\tno end";
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> docs;
  // One unreadable message fails the whole listing; it is not skipped.
  EXPECT_EQ(Raised([&] { inbox->ListDocs(docs); }).first, 26774);
  inbox->RemoveRef();
}

TEST_F(MapiListing, SubFoldersAndDeletion) {
  // Sends no messages: the sub-folder is all this test needs.
  FillNumbered(0);
  // A directory inside the inbox is what the store shows as a sub-folder, so it is made before
  // bob's environment opens.
  std::filesystem::create_directories(store_.root() / "bob" / "inbox" / "Archive");
  qvEmMapiEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmFolder*> subs;
  inbox->ListFolders(subs);
  ASSERT_EQ(subs.Count(), 1u);
  qvString name;
  subs[0]->GetProperty(qvEmSubject, name);
  EXPECT_EQ(Text(name), "Archive");
  subs[0]->SetProperty(qvEmSubject, qvString(u"Old mail"));
  // Reads the name back through the same object, which must fetch it anew and not answer with the
  // cached "Archive".
  subs[0]->GetProperty(qvEmSubject, name);
  EXPECT_EQ(Text(name), "Old mail");
  subs[0]->Delete();
  subs[0]->RemoveRef();
  // Looked at only after both Delete and the release of the last reference, so the test does not
  // depend on which of them removes the directory.
  EXPECT_FALSE(std::filesystem::exists(store_.root() / "bob" / "inbox" / "Archive"));
  inbox->RemoveRef();
}

}  // namespace
