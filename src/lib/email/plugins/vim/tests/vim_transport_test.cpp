// The VIM transport over the directory message store: the status check, the character
// sets, logon, sending to local and internet recipients, listing in batches, reading,
// the read mark, addresses, address books, the call worker and damaged store files.
#include <thread>

#include "lib/email/plugins/vim/tests/vim_test_support.h"
#include "lib/platform/stream_file.h"

namespace {

namespace vim = port::vim;
namespace fs = std::filesystem;

const qvString kAlice(u"alice"), kAlicePassword(u"alice-secret"), kBob(u"bob"), kBobPassword(u"bob-secret");

// Sends a message from alice with the given recipients' text and subject.
void SendFromAlice(qvEmVimEnv& env, const qvString& to, const qvString& subject, const qvString& text,
                   const std::function<void(qvEmDoc&)>& more = {}) {
  // The new document comes with one reference, which the helper gives back after sending.
  qvEmDoc* doc = env.NewDoc();
  doc->SetProperty(qvEmSubject, subject);
  doc->SetProperty(qvEmText, text);
  doc->Recipients(qvEmTo).Add(to, nullptr);
  // Runs after the common fields are set and before Send, so a test can add attachments or
  // override options.
  if (more) more(*doc);
  env.Send(doc);
  doc->RemoveRef();
}

std::vector<fs::path> Messages(const fs::path& dir) {
  std::vector<fs::path> out;
  // With an error code, a directory that doesn't exist yields an empty list instead of an
  // exception; tests use this to count zero messages in a folder that was never made.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".msg") out.push_back(e.path());
  // Directory order is unspecified; sorting by path makes files[0] the same file on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// The low 16 bits of a status decide: 0x00050000 has none set and raises nothing. Several statuses
// share an id, such as 11 and 23. Status 5 comes out under 26900 with VIM's own text, while 999
// gets 23553 with the number in its text.
TEST(VimStatus, TableAndVimTexts) {
  struct Case {
    uint32_t status;
    uint16_t id;
    const char* text;
  } const cases[] = {
      {0, 0, ""},
      {0x00050000, 0, ""},  // only high bits: success
      {11, 23554, ""},
      {23, 23554, ""},
      {4, 23557, ""},
      {8, 23558, ""},
      {15, 23559, ""},
      {256, 23559, ""},
      {14, 23561, ""},
      {1, 23560, ""},
      {5, 26900, "Invalid handle"},
      {999, 23553, "999"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Raised gives id 0 when nothing was thrown, which is how the success rows are written.
    const auto [id, text] = Raised([&] { CheckVimStatus(cases[i].status, 0); });
    EXPECT_EQ(id, cases[i].id) << i;
    // An empty expected text is found in any string, so those rows check the id alone.
    EXPECT_NE(text.find(cases[i].text), std::string::npos) << i << ": " << text;
  }
}

TEST(VimStatus, CharacterSets) {
  // Pairs of Windows code page and VIM character set. The last two, 437 and 65001, have no set of
  // their own and get 16, the same as 1252.
  const std::pair<int, uint32_t> cases[] = {{1252, 16}, {950, 279}, {932, 277}, {949, 280}, {1250, 284},
                                            {1251, 285}, {1253, 286}, {1254, 287}, {1255, 288}, {1256, 289},
                                            {437, 16}, {65001, 16}};
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(qvEmVimCharSet(cases[i].first), cases[i].second) << i;
}

// A wrong password and an unknown user give the same id, so the caller can't tell them apart. A
// refused second logon must leave the first session as it was.
TEST(VimLogon, PasswordsAndSecondSession) {
  VimStore store;
  qvEmVimEnv& env = store.Make();
  const qvString wrong(u"nope"), nobody(u"carol");
  EXPECT_EQ(Raised([&] { env.Logon(&kAlice, &wrong); }).first, 23554);
  EXPECT_EQ(Raised([&] { env.Logon(&nobody, &kAlicePassword); }).first, 23554);
  EXPECT_FALSE(env.IsLoggedOn());
  EXPECT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
  EXPECT_EQ(Text(env.UserName()), "alice");
  // The prompt asks nobody and gives no password: the second session is refused.
  EXPECT_EQ(Raised([&] { env.LogonDefault(); }).first, 23554);
  EXPECT_TRUE(env.IsLoggedOn());
}

// A user who types alice's password whenever asked.
class PromptedEnv : public qvEmVimEnv {
 public:
  PromptedEnv() : qvEmVimEnv(nullptr) {}
  // Fills in just the password and reports success; the other arguments stay as the caller set
  // them.
  int LogonPrompt(qvString*, qvString*, qvString* password, int) override {
    *password = kAlicePassword;
    return 1;
  }
};

// LogonDefault on a live environment opens a trial session with the prompted password, then closes
// it again. The session number must not change, since open folders and documents use it for their
// calls.
TEST(VimLogon, LogonDefaultWhileLoggedOnKeepsTheFirstSession) {
  VimStore store;
  PromptedEnv env;
  env.Initialize();
  // A null password makes the environment ask, and PromptedEnv answers.
  ASSERT_EQ(env.Logon(&kAlice, nullptr), 1);
  const uint32_t first = env.Session();
  // Recording starts after the first logon, so the counts below cover LogonDefault alone.
  vim::RecordCalls(true);
  EXPECT_EQ(env.LogonDefault(), 1);
  const auto calls = vim::RecordedCalls();
  vim::RecordCalls(false);
  int opened = 0, closed = 0;
  // The comparisons add 0 or 1 to each counter.
  for (const auto& c : calls) opened += c.function == "VIMOpenSession", closed += c.function == "VIMCloseSession";
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(env.Session(), first);
  EXPECT_TRUE(env.IsLoggedOn());
  env.UnInitialize();
}

TEST(VimLogon, HookedFailures) {
  VimStore store;
  qvEmVimEnv& env = store.Make();
  const std::tuple<const char*, uint32_t, uint16_t> cases[] = {
      {"VIMInitialize", 4, 23557}, {"VIMGetDefaultSessionInfo", 1, 23560}, {"VIMOpenSession", 11, 23554},
      {"VIMOpenSession", 30, 26900}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Makes the next call of the named function return this status. It works once, so each round
    // sets it again.
    vim::FailNext(std::get<0>(cases[i]), std::get<1>(cases[i]));
    EXPECT_EQ(Raised([&] { env.Logon(&kAlice, &kAlicePassword); }).first, std::get<2>(cases[i])) << i;
    EXPECT_FALSE(env.IsLoggedOn()) << i;
  }
  // After four failed attempts a normal logon must still work: nothing half open may remain from
  // them.
  EXPECT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
}

TEST(VimSend, LocalAndInternetRecipientsWithAttachment) {
  VimStore store;
  qvEmVimEnv& env = store.Make();
  ASSERT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
  const fs::path source = store.dir() / "report.pdf";
  {
    std::ofstream out(source, std::ios::binary);
    // Since 7 and 256 share no factor, the bytes run through all 256 values, zero and newline
    // among them; a copy in text mode or one that stops at a zero byte would differ.
    for (int i = 0; i < 3000; ++i) out << static_cast<char>(i * 7);
  }
  const auto [id, why] = Raised([&] {
    // One Add with a semicolon makes two recipients, and the @SMTP ending is gone from the stored
    // name.
    SendFromAlice(env, qvString(u"bob@SMTP;someone@example.com"), qvString(u"Invoice 7"),
                  qvString(u"line one\nline two"), [&](qvEmDoc& doc) {
                    qvEmAttach* a = env.NewAttach();
                    a->OriginalFile(qvFileId(qvString(source.c_str())), 0, nullptr);
                    doc.Attachments().Add(a);
                    doc.SetProperty(qvEmPriority, 0);
                    doc.SetProperty(qvEmReadReceipt, 1);
                  });
  });
  ASSERT_EQ(id, 0) << why;
  const auto inbox = Messages(store.root() / "bob" / "inbox");
  ASSERT_EQ(inbox.size(), 1u);
  const std::string msg = FileText(inbox[0]);
  EXPECT_NE(msg.find("P\t0037001E\tInvoice 7\n"), std::string::npos) << msg;
  // The store keeps one property per line, so a line break in the text is written as a backslash
  // and an n.
  EXPECT_NE(msg.find("P\t1000001E\tline one\\nline two\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("R\t1\tbob\tbob\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("R\t1\tsomeone@example.com\t"), std::string::npos) << msg;
  EXPECT_NE(msg.find("P\t0C1A001E\talice\n"), std::string::npos) << msg;
  // Priority option 0 (high) goes to VIM as 2; the read receipt as 1, no copy kept.
  EXPECT_NE(msg.find("P\t00170003\t2\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("P\t0029000B\t1\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("A\t0\t1\t0\treport.pdf\n"), std::string::npos) << msg;
  // Attachment bytes lie beside the message in a directory with its stem and the ending .att,
  // named by the attachment's number.
  const fs::path stored = inbox[0].parent_path() / (inbox[0].stem().string() + ".att") / "0";
  EXPECT_EQ(std::system(("cmp -s '" + source.string() + "' '" + stored.string() + "'").c_str()), 0);
  // The internet recipient has no inbox in this store; the message for that address goes to
  // outgoing.
  EXPECT_EQ(Messages(store.root() / "outgoing").size(), 1u);
  EXPECT_FALSE(fs::exists(store.root() / "alice" / "sent items"));
}

// The option and VIM count in opposite directions: 0 is stored as 2, 1 as 1 and 2 as 0. Each round
// has a new store, so one message in the inbox is the one just sent.
TEST(VimSend, PriorityAndOptionHeaders) {
  struct Case {
    int priority;
    int keepCopy;
    const char* importance;
  } const cases[] = {{0, 0, "2"}, {1, 1, "1"}, {2, 0, "0"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    VimStore store;
    qvEmVimEnv& env = store.Make();
    ASSERT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
    SendFromAlice(env, kBob, qvString(u"s"), qvString(u"t"), [&](qvEmDoc& doc) {
      doc.SetProperty(qvEmPriority, cases[i].priority);
      doc.SetProperty(qvEmKeepCopy, cases[i].keepCopy);
    });
    const auto inbox = Messages(store.root() / "bob" / "inbox");
    ASSERT_EQ(inbox.size(), 1u) << i;
    EXPECT_NE(FileText(inbox[0]).find(std::string("P\t00170003\t") + cases[i].importance + "\n"), std::string::npos) << i;
    // keepCopy doubles as the expected number of copies; with 0 the folder may be absent and
    // counts as empty.
    EXPECT_EQ(Messages(store.root() / "alice" / "sent items").size(), static_cast<std::size_t>(cases[i].keepCopy)) << i;
  }
}

TEST(VimSend, NoRecipientRaises) {
  VimStore store;
  qvEmVimEnv& env = store.Make();
  ASSERT_EQ(env.Logon(&kAlice, &kAlicePassword), 1);
  qvEmDoc* doc = env.NewDoc();
  // The check comes before a VIM message is created, so a document without recipients leaves
  // nothing behind to close.
  EXPECT_EQ(Raised([&] { env.Send(doc); }).first, 23563);
  doc->RemoveRef();
}

class VimInbox : public ::testing::Test {
 protected:
  // Sends n numbered messages from alice to bob, then drops her environment so that Bob can build
  // his over the same store. Fill(0) just logs on and off again, for tests that need no mail.
  void Fill(int n) {
    qvEmVimEnv& sender = store_.Make();
    ASSERT_EQ(sender.Logon(&kAlice, &kAlicePassword), 1);
    for (int i = 0; i < n; ++i)
      SendFromAlice(sender, kBob, qvString(("Subject " + std::to_string(i)).c_str()),
                    qvString(("Text " + std::to_string(i)).c_str()));
    store_.Drop();
  }
  qvEmVimEnv& Bob(std::map<std::string, std::string> settings = {}) {
    qvEmVimEnv& env = store_.Make(std::move(settings));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(env.Logon(&kBob, &kBobPassword), 1);
    return env;
  }
  VimStore store_;
};

TEST_F(VimInbox, BatchesOfTwoTwoOne) {
  Fill(5);
  qvEmVimEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  inbox->RetrieveCount(2);
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  // With a batch size set, ListDocs hands out nothing itself; the documents come from
  // ListMoreDocs.
  EXPECT_EQ(docs.Count(), 0u);
  std::vector<std::pair<int, unsigned>> batches;
  std::vector<std::string> subjects;
  // Three rounds are enough; the limit of five keeps a listing that never reports its end from
  // hanging the test.
  for (int round = 0; round < 5; ++round) {
    qvPtrArray<qvEmDoc*> batch;
    const int more = inbox->ListMoreDocs(batch);
    batches.emplace_back(more, batch.Count());
    for (unsigned i = 0; i < batch.Count(); ++i) {
      qvString s;
      batch[i]->GetProperty(qvEmSubject, s);
      subjects.push_back(Text(s));
      // Each listed document carries a reference that the caller must give back.
      batch[i]->RemoveRef();
    }
    if (!more) break;
  }
  // The first number tells whether more follow, the second how many came: five messages in twos
  // make 2, 2 and 1, with 0 on the last batch.
  const std::vector<std::pair<int, unsigned>> expected = {{1, 2}, {1, 2}, {0, 1}};
  EXPECT_EQ(batches, expected);
  EXPECT_EQ(subjects, (std::vector<std::string>{"Subject 0", "Subject 1", "Subject 2", "Subject 3", "Subject 4"}));
}

TEST_F(VimInbox, ListingTwiceGivesNothingNewAndReadingOpens) {
  Fill(2);
  qvEmVimEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> first, second;
  inbox->ListDocs(first);
  ASSERT_EQ(first.Count(), 2u);
  inbox->ListDocs(second);
  EXPECT_EQ(second.Count(), 0u);
  // Documents still held by the caller block the logout; the same call succeeds at the end, once
  // they are released.
  EXPECT_FALSE(env.AllowLogout());
  qvEmDoc* doc = first[0];
  EXPECT_EQ(doc->ReadFlag(), 0);
  doc->ReadFlag(1);  // never opened: unchanged
  EXPECT_EQ(doc->ReadFlag(), 0);
  qvString text;
  // Asking for the text opens the message, so the ReadFlag call further down takes effect where
  // the earlier one didn't.
  doc->GetProperty(qvEmText, text);
  EXPECT_EQ(Text(text), "Text 0");
  EXPECT_EQ(Text(doc->Recipients(qvEmTo).Names(nullptr)), "bob");
  doc->ReadFlag(1);
  EXPECT_EQ(doc->ReadFlag(), 1);
  const auto files = Messages(store_.root() / "bob" / "inbox");
  // The read mark must reach the store's file, not just the document in memory.
  EXPECT_NE(FileText(files[0]).find("P\t0E070003\t1\n"), std::string::npos);
  EXPECT_EQ(Raised([&] { doc->Recipients(qvEmPriority); }).first, 23556);
  // The document stays valid after Delete until its reference is released in the loop below.
  doc->Delete();
  for (unsigned i = 0; i < first.Count(); ++i) first[i]->RemoveRef();
  EXPECT_EQ(Messages(store_.root() / "bob" / "inbox").size(), 1u);
  EXPECT_TRUE(env.AllowLogout());
}

TEST_F(VimInbox, MessagesHeldPastTheListingsEndStayUntilReleased) {
  Fill(2);
  qvEmVimEnv& env = Bob();
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  qvPtrArray<qvEmDoc*> docs;
  inbox->ListDocs(docs);
  ASSERT_EQ(docs.Count(), 2u);
  qvString text;
  docs[0]->GetProperty(qvEmText, text);
  docs[0]->Delete();
  // A reader ends its pass's listing before it lets go of the pass's messages.
  inbox->CloseListMoreDocs();
  for (unsigned i = 0; i < docs.Count(); ++i) {
    qvString subject;
    // Subjects are kept in the document from the listing, so they can be read even after the
    // listing is closed and, for the first one, after the message was deleted.
    EXPECT_EQ(docs[i]->GetProperty(qvEmSubject, subject), 1) << i;
    EXPECT_EQ(Text(subject), "Subject " + std::to_string(i)) << i;
    docs[i]->RemoveRef();
  }
  EXPECT_EQ(Messages(store_.root() / "bob" / "inbox").size(), 1u);
  qvPtrArray<qvEmDoc*> again;
  // With the old listing closed and its documents released, the remaining message is listed again;
  // a second call within the same listing would give nothing.
  inbox->ListDocs(again);
  ASSERT_EQ(again.Count(), 1u);
  again[0]->RemoveRef();
}

TEST_F(VimInbox, AttachmentSavedFromTheStore) {
  VimStore& store = store_;
  qvEmVimEnv& sender = store.Make();
  ASSERT_EQ(sender.Logon(&kAlice, &kAlicePassword), 1);
  const fs::path source = store.dir() / "data.bin";
  {
    std::ofstream out(source, std::ios::binary);
    out << std::string(5000, 'x') << "end";
  }
  SendFromAlice(sender, kBob, qvString(u"with file"), qvString(u"t"), [&](qvEmDoc& doc) {
    qvEmAttach* a = sender.NewAttach();
    a->OriginalFile(qvFileId(qvString(source.c_str())), 0, nullptr);
    doc.Attachments().Add(a);
  });
  store.Drop();
  qvEmVimEnv& env = Bob();
  qvPtrArray<qvEmDoc*> docs;
  env.Folder(qvEmInbox)->ListDocs(docs);
  ASSERT_EQ(docs.Count(), 1u);
  qvEmAttachList& attachs = docs[0]->Attachments();
  ASSERT_EQ(attachs.Size(), 1u);
  // The stored name is the bare file name; the sender's directory isn't part of it.
  EXPECT_EQ(Text(attachs[0].OriginalFile().FileExt()), "data.bin");
  const fs::path saved = store.dir() / "saved.bin";
  attachs[0].SaveFromDoc(qvFileId(qvString(saved.c_str())));
  EXPECT_EQ(std::system(("cmp -s '" + source.string() + "' '" + saved.string() + "'").c_str()), 0);
  // The current file, made on first use, holds the same bytes.
  const std::string current = static_cast<const char*>(attachs[0].CurrentFile().UserName());
  EXPECT_EQ(std::system(("cmp -s '" + source.string() + "' '" + current + "'").c_str()), 0) << current;
  docs[0]->RemoveRef();
}

TEST_F(VimInbox, DamagedMessageFileIsAReadFailure) {
  Fill(1);
  const auto files = Messages(store_.root() / "bob" / "inbox");
  ASSERT_EQ(files.size(), 1u);
  const std::string good = FileText(files[0]);
  // Four kinds of damage: the end cut off by three bytes, a property tag that isn't hexadecimal,
  // an unknown line letter, and an attachment line whose path climbs out of its directory. Each
  // must raise the read failure on listing.
  const std::string damaged[] = {good.substr(0, good.size() - 3), "P\tZZ\tx\n", "Q\tx\n", good + "A\t0\t1\t../x\tx\n"};
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    {
      std::ofstream out(files[0], std::ios::binary | std::ios::trunc);
      out << damaged[i];
    }
    qvEmVimEnv& env = Bob();
    qvPtrArray<qvEmDoc*> docs;
    EXPECT_EQ(Raised([&] { env.Folder(qvEmInbox)->ListDocs(docs); }).first, 23559) << i;
    // Make replaces the settings object before the environment, so the old environment has to go
    // first.
    store_.Drop();
  }
}

TEST_F(VimInbox, ResolveAndLookup) {
  Fill(0);
  qvEmVimEnv& env = Bob();
  {
    // Written after the logon, so the lookups below must read the file when they run.
    std::ofstream out(store_.root() / "addressbook");
    out << "0A01\tCarol Jones\tcarol@example.com\tSMTP:carol@example.com\n";
  }
  struct Case {
    const char16_t* name;
    int resolved;
    const char* after;
  } const cases[] = {{u"alice@smtp", 1, "alice"}, {u"Carol Jones@SMTP", 1, "Carol Jones"},
                     {u"x@example.com", 1, "x@example.com"}, {u"nobody", 0, "nobody"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::unique_ptr<qvEmAddr> a(env.NewAddr());
    a->Name(qvString(cases[i].name));
    EXPECT_EQ(a->Resolve(qvEmTo), cases[i].resolved) << i;
    EXPECT_EQ(Text(a->Name()), cases[i].after) << i;
  }
  std::unique_ptr<qvEmAddrBookList> books(env.NewAddrBookList());
  ASSERT_NE(books, nullptr);
  ASSERT_EQ(books->Size(), 1u);
  // The list hands out const books, but Lookup opens the book on first use and therefore isn't
  // const.
  auto* book = const_cast<qvEmAddrBook*>((*books)[0]);
  const struct {
    const char16_t* prefix;
    int max;
    // A limit of 0 means no limit. Names come in byte order, so the capital C precedes the small
    // letters, and a limit of 2 cuts off bob.
    const char* names;
  } lookups[] = {{u"zz", 0, ""}, {u"b", 0, "bob"}, {u"", 0, "Carol Jones;alice;bob"}, {u"", 2, "Carol Jones;alice"}};
  for (std::size_t i = 0; i < std::size(lookups); ++i) {
    const qvString prefix(lookups[i].prefix);
    std::unique_ptr<qvEmAddrList> found(book->Lookup(&prefix, lookups[i].max, nullptr));
    const qvString separator(u";");
    EXPECT_EQ(Text(found->Names(&separator)), lookups[i].names) << i;
  }
}

TEST_F(VimInbox, WorkerRunsEveryCallOnItsThread) {
  Fill(1);
  // Turned on after Fill, whose environment runs without a worker and would add calls from the
  // test's own thread.
  vim::RecordCalls(true);
  {
    qvEmVimEnv& env = Bob({{"UseWorkerThread", "yes"}});
    qvPtrArray<qvEmDoc*> docs;
    // Listing from a second thread and reading from this one gives the worker callers on two
    // threads; the recorded thread must still be a single one.
    std::thread other([&] { env.Folder(qvEmInbox)->ListDocs(docs); });
    other.join();
    ASSERT_EQ(docs.Count(), 1u);
    qvString text;
    docs[0]->GetProperty(qvEmText, text);
    EXPECT_EQ(Text(text), "Text 0");
    docs[0]->RemoveRef();
    // Dropping the environment before the calls are fetched puts its closing calls into the record
    // too.
    store_.Drop();
  }
  const auto calls = vim::RecordedCalls();
  vim::RecordCalls(false);
  ASSERT_GT(calls.size(), 5u);
  EXPECT_EQ(calls.front().function, "VIMInitialize");
  for (const auto& c : calls) {
    EXPECT_EQ(c.thread, calls.front().thread) << c.function;
    EXPECT_NE(c.thread, std::this_thread::get_id()) << c.function;
  }
}

}  // namespace
