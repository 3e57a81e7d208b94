// The SMTP/POP3 environment: settings, log-on, POP3 sessions, the factory operations and
// the mapping of protocol results to messages.
#include "lib/email/plugins/pop/pop_env.h"

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_ids.h"
#include "lib/platform/mutex.h"
#include "lib/platform/thread.h"
#include "port/signals.h"

namespace {

constexpr int kRefusedLogin = 5;
// Together with the pause below this bounds the wait: at most 11 attempts to open and 10 pauses of
// 500 ms, so 5 seconds of sleeping besides the time the attempts take.
constexpr int kLoginRetries = 10;
constexpr uint32_t kLoginRetryMs = 500;

}  // namespace

qvEmPOP3Env::qvEmPOP3Env(qvPrefHandler* handler) {
  // Without a handler the defaults from the member initialisers stay in force.
  if (!handler) return;
  options_.number = static_cast<int32_t>(qvEmPrefNum(handler, kPopSection, kPopKeyOptionNumber, 1));
  options_.flag = qvEmPrefBool(handler, kPopSection, kPopKeyOptionFlag, 0);
  options_.mime = qvEmPrefBool(handler, kPopSection, kPopKeyMime, 0);
  settingPop3_ = qvEmPrefString(handler, kPopSection, kPopKeyPop3Server);
  settingUser_ = qvEmPrefString(handler, kPopSection, kPopKeyUser);
  settingSmtp_ = qvEmPrefString(handler, kPopSection, kPopKeySmtpServer);
  settingSender_ = qvEmPrefString(handler, kPopSection, kPopKeySender);
  settingProfile_ = qvEmPrefString(handler, kPopSection, kPopKeyProfile);
  limits_.caFile = qvEmTextToBytes(qvEmPrefString(handler, kPopSection, kPopKeyCaFile));
  limits_.requireTls = qvEmPrefBool(handler, kPopSection, kPopKeyRequireTls, 0) != 0;
  const long maxMessage = qvEmPrefNum(handler, kPopSection, kPopKeyMaxMessage, static_cast<long>(limits_.maxMessage));
  const long maxAttachment =
      qvEmPrefNum(handler, kPopSection, kPopKeyMaxAttachment, static_cast<long>(limits_.maxAttachment));
  // A zero or negative setting does not mean "no limit": it leaves the default of 64 MiB.
  if (maxMessage > 0) limits_.maxMessage = static_cast<std::size_t>(maxMessage);
  if (maxAttachment > 0) limits_.maxAttachment = static_cast<std::size_t>(maxAttachment);
  const long timeout = qvEmPrefNum(handler, kPopSection, kPopKeyTimeout, 0);
  // The setting is in seconds, and one value replaces both time-outs: 30 gives 30000 ms for POP3
  // and SMTP alike. Outside 1 to 3600 the separate defaults (7000 and 60000 ms) stay.
  if (timeout > 0 && timeout <= 3600) limits_.timeoutMs = limits_.smtpTimeoutMs = static_cast<int>(timeout * 1000);
}

qvEmPOP3Env::~qvEmPOP3Env() {
  delete inbox_;
  delete client_;
}

// Returns only for 0, so callers can pass a step's result straight in and go on to the next step
// when it succeeded.
void qvEmPOP3Env::RaiseResult(int code, const qvString& detail) {
  if (code == 0) return;
  // A step that a stop request ended did not fail: the program is stopping.
  if (port::StopPending()) QvExThrow(kPopStopped);
  uint16_t further = 0;
  switch (code) {
    case 0: return;
    case 1:
    case 4: further = kPopNoAnswer; break;
    // These codes have no text of their own; the message carries the detail alone.
    case 2:
    case 3:
    case 6: break;
    case 5: further = kPopNotLoggedOn; break;
    case 101: further = kPopSmtpFailed; break;
    default: QvExThrow(qvFormat(kEmNoErrorRow) << static_cast<unsigned long>(code));
  }
  // The further text follows the message as it is (the data services' separator "|" is no
  // text for a user).
  qvString text, part;
  if (further) {
    part.LoadResource(further);
    text += part;
  }
  if (!detail.IsEmpty()) {
    if (!text.IsEmpty()) text += qvString(u" ");
    text += detail;
  }
  QvExThrow(qvFormat(kEmProtocolFailed) << text);
}

qvEmPOP3Client& qvEmPOP3Env::Client() {
  if (!client_) client_ = new qvEmPOP3Client(limits_);
  return *client_;
}

void qvEmPOP3Env::StartSession() {
  qvEmPOP3Client& client = Client();
  // The flag alone is not enough: it is also 0 before the first log-on and after a log-off, when
  // the client has no session.
  if (!sessionClosed_ && client.IsLoggedIn()) return;
  int result = client.Open();
  // Only a refused login is tried again; any other result leaves the loop at once.
  for (int retry = 0; result == kRefusedLogin && retry < kLoginRetries; ++retry) {
    qvThread::qvSleep(kLoginRetryMs);
    result = client.Open();
  }
  if (result != 0) {
    // A failure inside the connection leaves nothing open behind it.
    if (client.IsConnected()) {
      try {
        client.Quit();
      } catch (...) {
      }
    }
    RaiseResult(result, client.Detail());
  }
  sessionClosed_ = 0;
}

void qvEmPOP3Env::EndSession(bool raise) {
  if (sessionClosed_) return;
  // Set before QUIT, so a QUIT that fails is not sent again by a second call, and the next
  // StartSession opens a new session.
  sessionClosed_ = 1;
  int result = 3;
  try {
    result = Client().Quit();
  } catch (...) {
    // Callers that are already handling an exception pass false, so a failing QUIT cannot replace
    // the error they are about to rethrow.
    if (raise) throw;
    return;
  }
  if (raise && result != 0) RaiseResult(result, Client().Detail());
}

int qvEmPOP3Env::RunLogon(const qvString* user, const qvString* password) {
  // The settings only fill what is still empty. For the user, a non-empty argument wins over an
  // earlier value, and that over the setting.
  if (smtpServer_.IsEmpty()) smtpServer_ = settingSmtp_;
  if (pop3Server_.IsEmpty()) pop3Server_ = settingPop3_;
  if (user_.IsEmpty()) user_ = settingUser_;
  if (user && !user->IsEmpty()) user_ = *user;
  qvString secret;
  if (password) {
    // Only a null password leads to the prompt; an empty one is used as it is. An override may
    // change the values through the pointers, and its 0 ends the log-on before any connection is
    // made.
    secret = *password;
  } else if (!LogonPrompt(&smtpServer_, &pop3Server_, &user_, &secret, loggedOn_)) {
    return 0;
  }
  qvEmPOP3Client& client = Client();
  client.Limits(limits_);
  client.Server(pop3Server_);
  client.User(user_);
  client.Password(secret);
  if (usage_ != kUsageSendOnly) {
    const int result = client.Open();
    // Unlike StartSession, a refused login is not tried again here, and it gets its own message.
    if (result == kRefusedLogin) {
      if (client.IsConnected()) client.Quit();
      QvExThrow(kEmLogonFailed);
    }
    if (result != 0) {
      if (client.IsConnected()) client.Quit();
      RaiseResult(result, client.Detail());
    }
  }
  if (sender_.IsEmpty()) sender_ = settingSender_;
  // The last resort joins user and SMTP server: "u" and "s" give "u@s".
  if (sender_.IsEmpty()) sender_ = user_ + qvString(u"@") + smtpServer_;
  loggedOn_ = 1;
  // With sending only no session was opened, so it counts as closed and EndSession sends no QUIT.
  sessionClosed_ = usage_ == kUsageSendOnly ? 1 : 0;
  return 1;
}

int qvEmPOP3Env::Logon(const qvString* user, const qvString* password) {
  if (loggedOn_) return 1;
  const int result = RunLogon(user, password);
  if (result) EndSession(true);
  return result;
}

// Unlike Logon, this leaves the session open, and the next StartSession uses it.
int qvEmPOP3Env::LogonDefault() { return loggedOn_ ? 1 : RunLogon(nullptr, nullptr); }

void qvEmPOP3Env::Logoff() {
  sender_.Empty();
  if (!loggedOn_) return;
  if (inbox_) inbox_->ForgetAll();
  // Cleared before QUIT, so the environment is logged off even when QUIT fails and raises.
  loggedOn_ = 0;
  sessionClosed_ = 0;
  // Detail() returns a reference, so its text is read inside RaiseResult, after QUIT has run,
  // whichever argument is evaluated first.
  if (client_ && client_->IsLoggedIn()) RaiseResult(client_->Quit(), client_->Detail());
}

int qvEmPOP3Env::AllowLogout() const { return loggedOn_ && (!inbox_ || inbox_->KnownCount() == 0); }

void qvEmPOP3Env::Initialize() {
  qvAcquireDefaultMutex hold;
  ++initCount_;
  if (!client_) client_ = new qvEmPOP3Client(limits_);
}

void qvEmPOP3Env::UnInitialize() {
  qvAcquireDefaultMutex hold;
  const int was = initCount_--;
  // Only the call matching the first Initialize tears down: after two Initialize calls the first
  // UnInitialize sees 2 and returns, the second sees 1 and goes on.
  if (was > 1) return;
  qvEmPOP3Client* client = client_;
  // The member is cleared first and the local owner deletes the client even when QUIT raises, so
  // the destructor cannot delete it twice.
  client_ = nullptr;
  std::unique_ptr<qvEmPOP3Client> owned(client);
  if (client && client->IsLoggedIn()) {
    loggedOn_ = 0;
    RaiseResult(client->Quit(), client->Detail());
  }
}

qvEmFolder* qvEmPOP3Env::Folder(qvEmFolderCode code) {
  if (code != qvEmInbox) QvExThrow(kEmNotSupported);
  if (!inbox_) {
    inbox_ = new qvEmPOP3Folder(*this);
    // This reference is the environment's own; each later call returns the same folder without
    // adding one.
    inbox_->IncrementRef();
  }
  return inbox_;
}

qvEmDoc* qvEmPOP3Env::NewDoc() {
  auto* doc = new qvEmPOP3Doc(*this);
  // The caller receives this reference and must drop it; RemoveRef deletes the message when the
  // count reaches 0.
  doc->IncrementRef();
  return doc;
}

qvEmAddr* qvEmPOP3Env::NewAddr() { return new qvEmPOP3Addr(*this); }
qvEmAddrList* qvEmPOP3Env::NewAddrList() { return new qvEmPOP3AddrList(*this); }
qvEmAttach* qvEmPOP3Env::NewAttach() { return new qvEmPOP3Attach(); }
qvEmAttachList* qvEmPOP3Env::NewAttachList() { return new qvEmAttachList(*this); }

int qvEmPOP3Env::Send(qvEmDoc* doc) {
  EnsureLoggedIn();
  auto* pop = dynamic_cast<qvEmPOP3Doc*>(doc);
  // A null pointer or a message of another transport gives null here and is raised as not
  // supported.
  if (!pop) QvExThrow(kEmNotSupported);
  pop->SendMessage();
  return 1;
}

int qvEmPOP3Env::EditAddrList(qvEmAddrList*, qvEmPropCode) { return 1; }
int qvEmPOP3Env::EditMsgOptions(qvEmPOP3MsgOptions*) { return 1; }
// The 1 lets the log-on go on with the values it has, which here means an empty password.
int qvEmPOP3Env::LogonPrompt(qvString*, qvString*, qvString*, qvString*, int) { return 1; }
