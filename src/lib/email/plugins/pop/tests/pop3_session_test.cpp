// The POP3 client and the inbox against a loopback mailbox: replies, references, batches,
// retrieval, deletion, refusals and time-outs.
#include <chrono>

#include "lib/email/plugins/pop/tests/pop_test_support.h"

namespace {

// The extra argument lands after the Subject line and must bring its own CR LF, because the CR LF
// that follows it is the blank line ending the header block.
std::string Msg(const std::string& subject, const std::string& body, const std::string& extra = "") {
  return "From: a@example.org\r\nTo: b@example.org\r\nSubject: " + subject + "\r\n" + extra + "\r\n" + body;
}

TEST(Pop3Client, StatCountAndRefusedPassword) {
  // Open gives 0 for a session that is ready and 5 for a refused password. In the refused case the
  // count stays 0 although the script would answer stat with 3.
  struct Case {
    const char* pass;
    const char* stat;
    int open;
    int count;
  } cases[] = {{"+OK\r\n", "+OK 3 4521\r\n", 0, 3},
               {"-ERR bad\r\n", "+OK 3 4521\r\n", 5, 0},
               // A count as large as a mailbox number may be, nothing allocated for it.
               {"+OK\r\n", "+OK 2000000000 99999999999\r\n", 0, 2000000000}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ScriptServer server({"+OK hi\r\n"}, [&](const std::string& l) -> std::optional<std::string> {
      // The comparisons are case-sensitive and follow the client's spelling: CAPA in capitals,
      // pass and stat in small letters. A command spelled otherwise would get the plain +OK at the
      // end.
      if (l == "CAPA") return std::string("-ERR\r\n");
      if (l.rfind("pass", 0) == 0) return std::string(cases[i].pass);
      if (l == "stat") return std::string(cases[i].stat);
      return std::string("+OK\r\n");
    });
    qvEmPOP3Client client(qvEmTransportLimits{});
    client.Server(qvString(server.address().c_str()));
    client.User(qvString("u"));
    client.Password(qvString("p"));
    EXPECT_EQ(client.Open(), cases[i].open) << i;
    EXPECT_EQ(client.MessageCount(), cases[i].count) << i;
  }
}

TEST(Pop3Client, FoldedSubjectDotLinesAndLongLines) {
  FakeMailbox box;
  const std::string longLine(40000, 'x');
  // The mailbox sends the body lines "." and ".starts" as ".." and "..starts". The client has to
  // take one dot off again; an undoubled "." would end the reply before the long line.
  box.Add("From: a@example.org\r\nSubject: a long\r\n subject\r\nTo: b@x\r\n\r\n.\r\n.starts\r\n" + longLine +
          "\r\nend\r\n");
  ScriptServer server({"+OK hi\r\n"}, box.Handler());
  qvEmPOP3Client client(qvEmTransportLimits{});
  client.Server(qvString(server.address().c_str()));
  ASSERT_EQ(client.Open(), 0);
  qvEmMailRecord record;
  ASSERT_EQ(client.Retrieve(0, record), 0);
  EXPECT_EQ(Text(record.subject), "a long subject");
  const std::string text = Text(record.text);
  // Compared inside EXPECT_TRUE so that a failure prints the first 40 characters and the size, not
  // two texts of 40000 characters.
  EXPECT_TRUE(text == ".\n.starts\n" + longLine + "\nend\n") << text.substr(0, 40) << " ... " << text.size();
  ASSERT_EQ(record.to.size(), 1u);
  EXPECT_EQ(Text(record.to[0]), "b@x");
}

TEST(Pop3Client, HeaderReferenceIgnoresStatusAndTellsTwinsApart) {
  FakeMailbox box;
  // Without UIDL the reference has to come from the header block. The two messages differ there by
  // the Status line alone, so they count as twins if Status is left out.
  box.uidl = false;
  box.Add(Msg("one", "1\r\n", "Status: RO\r\n"));
  box.Add(Msg("one", "2\r\n"));
  ScriptServer server({"+OK hi\r\n"}, box.Handler());
  qvEmPOP3Client client(qvEmTransportLimits{});
  client.Server(qvString(server.address().c_str()));
  ASSERT_EQ(client.Open(), 0);
  qvString first, second;
  ASSERT_EQ(client.Reference(0, first), 0);
  ASSERT_EQ(client.Reference(1, second), 0);
  // The first twin has the plain reference and the second has the same one with "#2" added, so the
  // order in the mailbox decides which is which.
  EXPECT_EQ(Text(first) + "#2", Text(second));
  client.Quit();
  // The session is ended first, so the next Open sees the changed header. Going from "RO" to "R"
  // must leave the stored reference valid.
  box.Replace(0, Msg("one", "1\r\n", "Status: R\r\n"));
  ASSERT_EQ(client.Open(), 0);
  qvString again;
  ASSERT_EQ(client.Reference(0, again), 0);
  EXPECT_EQ(Text(again), Text(first));
}

TEST(PopInbox, BatchesOfTwoOverFiveMessagesAndTheSameObjects) {
  FakeMailbox box;
  for (int i = 1; i <= 5; ++i) box.Add(Msg("m" + std::to_string(i), "text\r\n"));
  ScriptServer server({"+OK hi\r\n"}, box.Handler());
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}, {"UserName", "u"}});
  const qvString password(u"secret");
  ASSERT_EQ(env.Logon(nullptr, &password), 1);
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  inbox->RetrieveCount(2);
  qvPtrArray<qvEmDoc*> docs;
  // With a batch size set, ListDocs starts the listing but puts nothing in the array; the
  // documents come from the ListMoreDocs calls below.
  EXPECT_EQ(inbox->ListDocs(docs), 2);
  EXPECT_EQ(docs.Count(), 0u);
  // Each pair is whether ListMoreDocs returns nonzero and how many documents the array then holds.
  // Five messages in twos give 2, 4 and 5; the fourth call adds nothing and returns 0, which ends
  // the listing.
  const std::pair<int, uint32_t> expected[] = {{1, 2}, {1, 4}, {1, 5}, {0, 5}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(inbox->ListMoreDocs(docs) != 0, expected[i].first != 0) << i;
    EXPECT_EQ(docs.Count(), expected[i].second) << i;
  }
  qvString subject;
  docs[4]->GetProperty(qvEmSubject, subject);
  EXPECT_EQ(Text(subject), "m5");
  // The listing started afresh: everything again, as the same objects.
  inbox->RetrieveCount(0);
  qvPtrArray<qvEmDoc*> again;
  EXPECT_NE(inbox->ListDocs(again), 0);
  ASSERT_EQ(again.Count(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(again[i], docs[i]) << i;
  EXPECT_EQ(env.AllowLogout(), 0);
  // Both arrays hold a reference to the same five objects, so each object is released twice.
  // AllowLogout answers 0 before this and 1 after it.
  for (uint32_t i = 0; i < 5; ++i) docs[i]->RemoveRef(), again[i]->RemoveRef();
  EXPECT_EQ(env.AllowLogout(), 1);
  env.Logoff();
}

// Twins: two messages of one header block without UIDL, or two that the server gives one
// UIDL. Both are listed and each is retrieved as itself.
TEST(PopInbox, RecipientsRetrieveOnceAndDeletingATwinKeepsTheOther) {
  for (const bool uidl : {false, true}) {
    SCOPED_TRACE(uidl ? "one UIDL for both" : "no UIDL");
    FakeMailbox box;
    box.uidl = uidl;
    // Both messages get the UIDL "same", which matters in the second pass; in the first pass the
    // server refuses UIDL and the equal headers make them twins.
    box.Add(Msg("twin", "first\r\n"), "same");
    box.Add(Msg("twin", "second\r\n"), "same");
    ScriptServer server({"+OK hi\r\n"}, box.Handler());
    PopEnvFiles files;
    qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}, {"UserName", "u"}});
    const qvString password(u"secret");
    ASSERT_EQ(env.Logon(nullptr, &password), 1);
    qvPtrArray<qvEmDoc*> docs;
    env.Folder(qvEmInbox)->ListDocs(docs);
    ASSERT_EQ(docs.Count(), 2u);
    EXPECT_EQ(docs[1]->Recipients(qvEmTo).Size(), 1u);
    EXPECT_EQ(docs[1]->Recipients(qvEmCc).Size(), 0u);
    // Asking for the recipients fetches the message, and the second question is answered from that
    // fetch, so the mailbox has seen one RETR.
    EXPECT_EQ(box.retrievals, 1);
    qvString text;
    docs[1]->GetProperty(qvEmText, text);
    EXPECT_EQ(Text(text), "second\n");
    docs[0]->GetProperty(qvEmText, text);
    EXPECT_EQ(Text(text), "first\n");
    // qvEmText names no recipient list, so Recipients raises an error instead of returning an
    // empty list.
    EXPECT_EQ(Raised([&] { docs[1]->Recipients(qvEmText); }).first, 23556);
    docs[1]->Delete();
    // The deletion takes effect when the session ends (its QUIT), as RFC 1939 has it.
    EXPECT_EQ(box.Left(), 2u);
    // Closing the listing ends the session, and the mailbox removes marked messages at QUIT. The
    // count therefore falls from 2 to 1 here and not at Delete.
    env.Folder(qvEmInbox)->CloseListMoreDocs();
    ASSERT_EQ(box.Left(), 1u);
    EXPECT_NE(box.LeftBytes()[0].find("first"), std::string::npos);
    for (uint32_t i = 0; i < docs.Count(); ++i) docs[i]->RemoveRef();
    env.Logoff();
  }
}

TEST(PopInbox, ALogInRefusedElevenTimesFailsAfterFiveSeconds) {
  FakeMailbox box;
  box.Add(Msg("a", "b\r\n"));
  ScriptServer server({"+OK hi\r\n"}, box.Handler());
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}, {"UserName", "u"}});
  const qvString password(u"secret");
  ASSERT_EQ(env.Logon(nullptr, &password), 1);
  // Set after Logon, whose own log-in must succeed. The refusals then meet the new session that
  // ListDocs opens.
  box.refusals = 11;
  qvPtrArray<qvEmDoc*> docs;
  const auto start = std::chrono::steady_clock::now();
  const auto [id, text] = Raised([&] { env.Folder(qvEmInbox)->ListDocs(docs); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(id, 23560);
  EXPECT_NE(text.find("refused the user name or password"), std::string::npos) << text;
  // The lower bound rules out an error raised at the first refusal without waiting; the upper one
  // is loose, to allow for a slow machine.
  EXPECT_GE(seconds, 4.9);
  EXPECT_LT(seconds, 30.0);
  EXPECT_EQ(docs.Count(), 0u);
}

TEST(PopInbox, RefusalsBeforeThePasswordGoesOut) {
  // In the first case the mailbox offers no STLS, so RequireTLS cannot be met. In the second, the
  // CR LF in the user name would end the USER line and make "DELE 1" a command of its own.
  struct Case {
    std::map<std::string, std::string> settings;
    const char16_t* user;
    const char* text;  // in the raised message
  } cases[] = {
      {{{"RequireTLS", "yes"}}, u"u", "RequireTLS"},
      {{}, u"u\r\nDELE 1", "user name"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FakeMailbox box;
    box.Add(Msg("a", "b\r\n"));
    ScriptServer server({"+OK hi\r\n"}, box.Handler());
    PopEnvFiles files;
    auto settings = cases[i].settings;
    settings["POP3Server"] = server.address();
    qvEmPOP3Env& env = files.Make(settings);
    const qvString user(cases[i].user), password(u"secret");
    const auto [id, text] = Raised([&] { env.Logon(&user, &password); });
    EXPECT_EQ(id, 23560) << i;
    EXPECT_NE(text.find(cases[i].text), std::string::npos) << i << ": " << text;
    // The password must not show up in the error text either, whatever the reason for the refusal.
    EXPECT_EQ(text.find("secret"), std::string::npos) << i;
    for (const auto& l : server.Lines()) {
      EXPECT_NE(l.rfind("pass", 0), 0u) << i;
      EXPECT_NE(l.rfind("DELE", 0), 0u) << i;
    }
    EXPECT_EQ(box.Left(), 1u) << i;
  }
}

TEST(PopInbox, AMessageAboveTheLimitStaysOnTheServer) {
  FakeMailbox box;
  box.Add(Msg("big", std::string(5000, 'x') + "\r\n"));
  ScriptServer server({"+OK hi\r\n"}, box.Handler());
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}, {"MaxMessageSize", "1000"}});
  const qvString password(u"secret");
  ASSERT_EQ(env.Logon(nullptr, &password), 1);
  qvPtrArray<qvEmDoc*> docs;
  // Listed (one large message does not stop the others), refused when it is retrieved.
  ASSERT_TRUE(env.Folder(qvEmInbox)->ListDocs(docs));
  ASSERT_EQ(docs.Count(), 1u);
  // Attachments needs the whole message, so the limit of 1000 applies here; the body alone has
  // over 5000 bytes.
  const auto [id, text] = Raised([&] { docs[0]->Attachments(); });
  EXPECT_EQ(id, 23560);
  EXPECT_NE(text.find("MaxMessageSize"), std::string::npos) << text;
  docs[0]->RemoveRef();
  EXPECT_EQ(box.Left(), 1u);
}

TEST(PopInbox, ASilentServerFailsWithinTheTimeOut) {
  // An empty reply makes the script server send nothing and keep the connection open, whereas
  // nullopt would close it. With no greeting either, the client can end its wait only by its own
  // time-out.
  ScriptServer server({}, [](const std::string&) { return std::optional<std::string>(""); });
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}, {"Timeout", "1"}});
  const qvString password(u"secret");
  const auto start = std::chrono::steady_clock::now();
  const auto [id, text] = Raised([&] { env.Logon(nullptr, &password); });
  EXPECT_EQ(id, 23560);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST(PopEnv, SendingOnlyConnectsToNoMailboxAndDefaultsTheSender) {
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"POP3Server", "127.0.0.1:1"}, {"SMTPServer", "mail.example.org"}, {"UserName", "jo"}});
  env.Usage(qvEmEnv::kUsageSendOnly);
  const qvString password(u"x");
  EXPECT_EQ(env.Logon(nullptr, &password), 1);
  // With no sender address set, it is put together from UserName and SMTPServer: "jo" and
  // "mail.example.org".
  EXPECT_EQ(Text(env.SenderAddress()), "jo@mail.example.org");
  qvEmDoc* doc = env.NewDoc();
  // The new document has no recipients, and that is refused with an id of its own, not the 23560
  // of a failed session.
  EXPECT_EQ(Raised([&] { env.Send(doc); }).first, 23563);
  doc->RemoveRef();
  EXPECT_EQ(Raised([&] { env.Folder(qvEmOutbox); }).first, 23556);
  env.Logoff();
}

}  // namespace

namespace {

// A server without TLS is named once a run, not once a session.
TEST(PopInbox, TheClearTextWarningComesOnceARun) {
  FakeMailbox box;
  box.Add("Subject: a\r\n\r\nx\r\n");
  ScriptServer server({"+OK hi\r\n"}, box.Handler());
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}});
  const qvString password(u"secret");
  // Capturing starts before Logon, because the first clear-text session is opened there.
  testing::internal::CaptureStderr();
  ASSERT_EQ(env.Logon(nullptr, &password), 1);
  for (int pass = 0; pass < 3; ++pass) {
    qvPtrArray<qvEmDoc*> docs;
    EXPECT_TRUE(env.Folder(qvEmInbox)->ListDocs(docs));
    for (uint32_t i = 0; i < docs.Count(); ++i) docs[i]->RemoveRef();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  // Logon and the three listings make at least four connections, so a warning given per session
  // would be found four times below.
  EXPECT_GE(server.Connections(), 4);
  size_t n = 0;
  for (size_t at = said.find("no secure connection"); at != std::string::npos; at = said.find("no secure connection", at + 1))
    ++n;
  EXPECT_EQ(n, 1u) << said;
}

}  // namespace
