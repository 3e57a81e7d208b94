// The SMTP client and the message's send routine against a loopback server: greetings,
// refusals, the envelope, the data on the wire and time-outs.
#include <chrono>

#include "lib/email/plugins/pop/smtp_client.h"
#include "lib/email/plugins/pop/tests/pop_test_support.h"

namespace {

// An SMTP server that takes everything but the recipients refuse names.
ScriptServer::Handler Smtp(std::vector<std::string> refuse = {}, bool ehlo = true) {
  // Held by shared pointer because the handler is copied into a std::function and its captures are
  // constant; the copies must agree on whether data is being sent.
  auto inData = std::make_shared<bool>(false);
  return [=](const std::string& l) -> std::optional<std::string> {
    if (*inData) {
      if (l == ".") {
        *inData = false;
        return std::string("250 queued\r\n");
      }
      // An empty reply sends nothing and keeps the connection, as SMTP gives no answer to single
      // data lines. nullopt here would hang up.
      return std::string();
    }
    if (l.rfind("EHLO", 0) == 0) return std::string(ehlo ? "250-hello\r\n250 8BITMIME\r\n" : "502 no\r\n");
    if (l.rfind("RCPT", 0) == 0)
      for (const auto& r : refuse)
        if (l.find(r) != std::string::npos) return std::string("550 no such user\r\n");
    if (l == "DATA") {
      *inData = true;
      return std::string("354 go\r\n");
    }
    if (l == "QUIT") return std::string("221 bye\r\n");
    return std::string("250 ok\r\n");
  };
}

qvEmMailRecord Message() {
  qvEmMailRecord m;
  m.sender = "a@example.org";
  m.subject = "s";
  // The lone "." in the middle tests the dot doubling: sent as it is, it would end the data and
  // leave "last" to be read as a command.
  m.text = "first\n.\nlast";
  return m;
}

// The DATA lines the server received (between DATA and ".").
std::vector<std::string> DataLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l == "DATA") in = true;
    else if (in && l == ".") in = false;
    else if (in) out.push_back(l);
  }
  return out;
}

TEST(SmtpClient, GreetingInTwoPacketsAndHeloWhenEhloIsRefused) {
  for (bool ehlo : {true, false}) {
    // The greeting's pieces go out with a pause between them, and "220-" marks a line that others
    // follow. The client has to read on to "220 " before the greeting is complete.
    ScriptServer server({"220-mail.example.org\r\n220-second line\r\n", "220 third line\r\n"}, Smtp({}, ehlo));
    qvEmSMTPClient client;
    ASSERT_EQ(client.Connect(server.address().c_str()), 0) << ehlo;
    EXPECT_EQ(client.Quit(), 0);
    const auto lines = server.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "EHLO 127.0.0.1");
    if (!ehlo) {
      EXPECT_EQ(lines[1], "HELO 127.0.0.1");
    }
  }
}

TEST(SmtpClient, AGreetingOtherThan220Fails) {
  ScriptServer server({"554 go away\r\n"}, Smtp());
  qvEmSMTPClient client;
  EXPECT_EQ(client.Connect(server.address().c_str()), 101);
  // Gives the server's thread time to record a line, without which an empty list would prove
  // nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(server.Lines().empty());
}

TEST(SmtpClient, RecipientsHeadersAndTheDataOnTheWire) {
  // In the first case t1 is taken and t2 refused, so two RCPT lines go out, t3 is not tried and no
  // DATA follows. In the third, To, Cc and Bcc give one RCPT each, three in all.
  struct Case {
    std::vector<const char*> to, cc, bcc;
    std::vector<std::string> refuse;
    int result;
    size_t rcpts;
    bool data;
  } cases[] = {
      {{"t1@x", "t2@x", "t3@x"}, {}, {}, {"t2@x"}, 101, 2, false},
      {{}, {}, {"b1@x", "b2@x"}, {}, 0, 2, true},
      {{"t@x"}, {"c@x"}, {"b@x"}, {}, 0, 3, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ScriptServer server({"220 hi\r\n"}, Smtp(cases[i].refuse));
    qvEmSMTPClient client;
    qvEmMailRecord m = Message();
    for (auto* t : cases[i].to) m.to.push_back(qvString(t));
    for (auto* t : cases[i].cc) m.cc.push_back(qvString(t));
    for (auto* t : cases[i].bcc) m.bcc.push_back(qvString(t));
    ASSERT_EQ(client.Connect(server.address().c_str()), 0) << i;
    EXPECT_EQ(client.Transfer(m, 0), cases[i].result) << i;
    client.Cleanup();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto lines = server.Lines();
    size_t rcpts = 0;
    bool data = false;
    for (const auto& l : lines) rcpts += l.rfind("RCPT To:<", 0) == 0, data = data || l == "DATA";
    EXPECT_EQ(rcpts, cases[i].rcpts) << i;
    EXPECT_EQ(data, cases[i].data) << i;
    if (!data) continue;
    const auto body = DataLines(lines);
    for (const auto& l : body) {
      // Blind recipients belong in the envelope alone; a Bcc line in the data would show them to
      // the other readers.
      EXPECT_NE(l.rfind("Bcc:", 0), 0u) << i;
      // The server has already taken one CR off the end, so a CR still found here means a line
      // ending was converted twice or left inside a line.
      EXPECT_EQ(l.find('\r'), std::string::npos) << i;  // one CR LF a line
    }
    EXPECT_NE(std::find(body.begin(), body.end(), ".."), body.end()) << i;
    // Each To recipient has a header line of its own, so the number of such lines equals the size
    // of the list, and is 0 for the case with Bcc alone.
    EXPECT_EQ(std::count_if(body.begin(), body.end(), [](const std::string& l) { return l.rfind("To: ", 0) == 0; }),
              static_cast<long>(cases[i].to.size()))
        << i;
  }
}

TEST(SmtpSend, AnInjectedRecipientIsRefusedBeforeAnythingIsSent) {
  ScriptServer server({"220 hi\r\n"}, Smtp());
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"SMTPServer", server.address()}, {"UserName", "u"}});
  env.Usage(qvEmEnv::kUsageSendOnly);
  const qvString password(u"x");
  ASSERT_EQ(env.Logon(nullptr, &password), 1);
  qvEmDoc* doc = env.NewDoc();
  // The CR LF would end the RCPT line after a@x and make the rest a second RCPT command for b@x.
  doc->Recipients(qvEmTo).Add(qvString("a@x>\r\nRCPT TO:<b@x>"), nullptr);
  const auto [id, text] = Raised([&] { env.Send(doc); });
  doc->RemoveRef();
  EXPECT_EQ(id, 23560);
  EXPECT_NE(text.find("recipient"), std::string::npos) << text;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // No connection at all, so the addresses are checked before the server is contacted.
  EXPECT_EQ(server.Connections(), 0);
}

TEST(SmtpSend, ASilentServerFailsWithinTheTimeOut) {
  // With an empty greeting the server accepts and stays silent, so the client is left waiting for
  // the 220 until its time-out of 1.
  ScriptServer server({}, Smtp());
  PopEnvFiles files;
  qvEmPOP3Env& env = files.Make({{"SMTPServer", server.address()}, {"Timeout", "1"}});
  env.Usage(qvEmEnv::kUsageSendOnly);
  const qvString password(u"x");
  ASSERT_EQ(env.Logon(nullptr, &password), 1);
  qvEmDoc* doc = env.NewDoc();
  doc->Recipients(qvEmBcc).Add(qvString("b@x"), nullptr);
  const auto start = std::chrono::steady_clock::now();
  const auto [id, text] = Raised([&] { env.Send(doc); });
  doc->RemoveRef();
  EXPECT_EQ(id, 23560);
  EXPECT_NE(text.find("SMTP"), std::string::npos) << text;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

// A refusal names what the server answered, and the message a user reads has no stray "|".
TEST(SmtpClient, ARefusalSaysWhatTheServerAnswered) {
  struct Case {
    std::vector<std::string> greeting;
    // Empty means that the greeting itself is the refusal, as in the first case.
    std::string refusedAt;  // the command whose answer is the refusal
    std::string answer;
  } cases[] = {
      {{"554 go away\r\n"}, "", "554 go away"},
      {{"220 hi\r\n"}, "RCPT", "550 no such user"},
      {{"220 hi\r\n"}, ".", "552 message too big"},
  };
  for (const Case& c : cases) {
    auto inData = std::make_shared<bool>(false);
    ScriptServer server(c.greeting, [&c, inData](const std::string& l) -> std::optional<std::string> {
      // Data lines get no answer, but "." must pass on, because the third case refuses the message
      // there.
      if (*inData && l != ".") return std::string();
      if (l == "DATA") *inData = true;
      if (!c.refusedAt.empty() && l.rfind(c.refusedAt, 0) == 0) return c.answer + "\r\n";
      if (l == "DATA") return std::string("354 go\r\n");
      if (l == "QUIT") return std::string("221 bye\r\n");
      return std::string("250 ok\r\n");
    });
    PopEnvFiles files;
    qvEmPOP3Env& env = files.Make({{"SMTPServer", server.address()}, {"SenderAddress", "a@example.org"}});
    env.Usage(qvEmEnv::kUsageSendOnly);
    const qvString password(u"x");
    ASSERT_EQ(env.Logon(nullptr, &password), 1);
    qvEmDoc* doc = env.NewDoc();
    doc->Recipients(qvEmTo).Add(qvString(u"jo@example.org"), nullptr);
    const auto [id, text] = Raised([&] { env.Send(doc); });
    doc->RemoveRef();
    EXPECT_EQ(id, 23560) << c.answer;
    // The answer is quoted with its code and text, so the reader learns which refusal it was.
    EXPECT_NE(text.find("The SMTP server answered: " + c.answer), std::string::npos) << text;
    EXPECT_EQ(text.find('|'), std::string::npos) << text;
  }
}

// A STAT answer that is no count is an error with the answer in it, not an empty mailbox.
TEST(PopInbox, ABogusMessageCountIsAnError) {
  // The answers are a word, a negative number, no number at all, and 3000000000, which is above
  // 2147483647, the largest signed 32-bit value.
  for (const char* answer : {"+OK lots-of 99", "+OK -5 0", "+OK", "+OK 3000000000 0"}) {
    FakeMailbox box;
    auto handler = box.Handler();
    ScriptServer server({"+OK hi\r\n"}, [&](const std::string& l) -> std::optional<std::string> {
      // Replaces the stat answer alone; the other commands go to the mailbox, so the log-in
      // succeeds and the count is what fails.
      if (l == "stat") return std::string(answer) + "\r\n";
      return handler(l);
    });
    PopEnvFiles files;
    qvEmPOP3Env& env = files.Make({{"POP3Server", server.address()}});
    const qvString password(u"secret");
    // Logon already asks for the count, so the error comes here and not at the first listing.
    const auto [id, text] = Raised([&] { env.Logon(nullptr, &password); });
    EXPECT_EQ(id, 23560) << answer;
    EXPECT_NE(text.find(std::string("message count is no number: ") + answer), std::string::npos) << text;
  }
}

}  // namespace
