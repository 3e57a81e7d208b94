// The VIM environment: settings, VIM start and end, the logon, the status check and the
// factory operations.
#include "lib/email/plugins/vim/vim_env.h"

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/email/plugins/vim/vim_text.h"
#include "lib/email/plugins/vim/vim_ids.h"
#include "lib/platform/mutex.h"

namespace {

namespace vim = port::vim;

// The zero code ends the table, which cannot clash with a real status because 0 is success.
// Several statuses may share one message: 11 and 23 both give 23554.
constexpr qvEmErrItem kVimErrors[] = {{11, 23554}, {23, 23554}, {4, 23557}, {8, 23558}, {15, 23559},
                                      {256, 23559}, {14, 23561}, {1, 23560}, {0, 0}};

struct qvEmVimCodePage {
  int codePage;
  uint32_t charSet;
};
constexpr qvEmVimCodePage kCharSets[] = {{1252, 16},  {950, 279},  {932, 277},  {949, 280},  {1250, 284},
                                         {1251, 285}, {1253, 286}, {1254, 287}, {1255, 288}, {1256, 289}};

}  // namespace

// A linear search of the table: page 950 gives 279, while a page without a row, such as 65001,
// gets the same 16 as page 1252.
uint32_t qvEmVimCharSet(int codePage) {
  for (const auto& row : kCharSets)
    if (row.codePage == codePage) return row.charSet;
  return 16;
}

// Returns only on success, so callers may use output values right after it. Status 65536 (0x10000)
// passes because its low 16 bits are 0; 256 does not and finds its row, 23559. A status without a
// row is looked up through VIM, and its bare number is the last resort.
void CheckVimStatus(uint32_t status, uint32_t session) {
  if ((status & 0xFFFF) == 0) return;
  for (const qvEmErrItem* row = kVimErrors; row->code; ++row)
    if (row->code == status) QvEmThrow(status, kVimErrors);
  char text[256] = {}, extended[256] = {};
  if (vim::VIMStatusText(session, status, text, sizeof text, extended, sizeof extended) == 0)
    QvExThrow(qvFormat(kVimStatusText) << qvEmVimText(text) << qvEmVimText(extended));
  QvExThrow(qvFormat(kEmNoErrorRow) << static_cast<unsigned long>(status));
}

qvEmVimEnv::qvEmVimEnv(qvPrefHandler* handler) {
  // Without a handler the member initializers stand: normal priority, no receipt, no copy kept, no
  // path setting.
  if (!handler) return;
  options_.priority = qvEmPrefNum(handler, kVimSection, kVimKeyPriority, 1);
  options_.receipt = qvEmPrefBool(handler, kVimSection, kVimKeyReceipt, 0);
  options_.keepCopy = qvEmPrefBool(handler, kVimSection, kVimKeyKeepCopy, 0);
  ignorePath_ = qvEmPrefBool(handler, kVimSection, kVimKeyNoPath, 0);
  settingPath_ = qvEmPrefString(handler, kVimSection, kVimKeyPath);
  useWorker_ = qvEmPrefBool(handler, kVimSection, kVimKeyWorker, 0);
}

// End can raise while it closes things, and an exception leaving a destructor would terminate the
// process.
qvEmVimEnv::~qvEmVimEnv() {
  try {
    End();
  } catch (...) {
  }
}

qvEmVimWorker& qvEmVimEnv::Worker() {
  if (!worker_) worker_ = new qvEmVimWorker();
  return *worker_;
}

// Undoes the setup in reverse. The inbox goes first because its destructor still needs the session
// and the worker; the session closes before VIM is terminated; the worker goes last because each
// earlier step calls through it. The cleared flags and pointers make a second run harmless, as
// when the destructor follows UnInitialize.
void qvEmVimEnv::End() {
  delete inbox_;
  inbox_ = nullptr;
  if (loggedOn_) {
    VimCloseSession::Call(Worker(), session_);
    loggedOn_ = 0;
    session_ = 0;
  }
  if (started_) {
    VimTerminate::Call(Worker());
    started_ = 0;
  }
  delete worker_;
  worker_ = nullptr;
}

// Returns 1 after a successful logon, 0 when the prompt declines, and raises on a VIM failure.
// Session 0 goes to the status checks here because no session is established yet.
int qvEmVimEnv::RunLogon(const qvString* user, const qvString* password) {
  qvEmVimWorker& worker = Worker();
  // VIM is initialized once and stays so across logoffs; only End resets the flag.
  if (!started_) {
    CheckVimStatus(VimInitialize::Call(worker), 0);
    started_ = 1;
  }
  if (user) user_ = *user;
  // VIM's defaults fill only what is missing, so a path set through StorePath or a user passed in
  // wins. The path setting comes last, used when VIM reports no path and the setting is not
  // ignored.
  if (path_.IsEmpty() || user_.IsEmpty()) {
    char path[260] = {}, name[1024] = {};
    CheckVimStatus(VimGetDefaultSessionInfo::Call(worker, path, sizeof path, name, sizeof name), 0);
    if (path_.IsEmpty()) {
      path_ = qvEmVimText(path);
      if (path_.IsEmpty() && !ignorePath_) path_ = settingPath_;
    }
    if (user_.IsEmpty()) user_ = qvEmVimText(name);
  }
  qvString secret;
  if (password) {
    // A given password skips the prompt altogether. Otherwise an override of LogonPrompt may
    // change all three texts; the base version leaves them, so the password stays empty.
    secret = *password;
  } else if (!LogonPrompt(&path_, &user_, &secret, loggedOn_)) {
    return 0;
  }
  const qvCharConverter* conv = qvCharConverter::Default();
  const uint32_t charSet = conv ? qvEmVimCharSet(conv->CodePageNum()) : 16;
  // The texts are converted here, on the calling thread, before the call is handed over.
  const std::string pathBytes = qvEmVimBytes(path_), userBytes = qvEmVimBytes(user_),
                    secretBytes = qvEmVimBytes(secret);
  uint32_t session = 0;
  CheckVimStatus(VimOpenSession::Call(worker, pathBytes.c_str(), userBytes.c_str(), secretBytes.c_str(), 100,
                                      charSet, &session),
                 0);
  // With a session already open, this logon only proves that the credentials work: the new session
  // is closed again and session_ stays, since the inbox's container and messages belong to it.
  if (loggedOn_) {
    VimCloseSession::Call(worker, session);
  } else {
    session_ = session;
    loggedOn_ = 1;
  }
  return 1;
}

int qvEmVimEnv::Logon(const qvString* user, const qvString* password) {
  if (loggedOn_) return 1;
  return RunLogon(user, password);
}

// Unlike Logon, this does not stop when already logged on, so VIM is asked again each time.
int qvEmVimEnv::LogonDefault() { return RunLogon(nullptr, nullptr); }

// The inbox lets go of its messages while the session is still open. The flags are cleared before
// the close call, so a failing close raises but still leaves the environment logged off.
void qvEmVimEnv::Logoff() {
  if (!loggedOn_) return;
  if (inbox_) inbox_->ForgetAll();
  loggedOn_ = 0;
  const uint32_t session = session_;
  session_ = 0;
  CheckVimStatus(VimCloseSession::Call(Worker(), session), session);
}

// Logout is allowed only while logged on and while the inbox, if there is one, knows no messages.
int qvEmVimEnv::AllowLogout() const { return loggedOn_ && (!inbox_ || inbox_->KnownCount() == 0); }

void qvEmVimEnv::Initialize() {
  qvAcquireDefaultMutex hold;
  ++initCount_;
  if (!worker_) {
    worker_ = new qvEmVimWorker();
    // Only a worker made here is started; one made on demand by Worker() is not.
    if (useWorker_) worker_->Start();
  }
}

void qvEmVimEnv::UnInitialize() {
  qvAcquireDefaultMutex hold;
  // The count before the decrement decides: after two Initialize calls the first UnInitialize sees
  // 2 and keeps everything, the second sees 1 and ends VIM.
  const int was = initCount_--;
  if (was <= 1) End();
}

qvEmFolder* qvEmVimEnv::Folder(qvEmFolderCode code) {
  if (code != qvEmInbox) QvExThrow(kEmNotSupported);
  if (!inbox_) {
    // Batch size -1 means that a listing returns everything at once until RetrieveCount sets a
    // size.
    inbox_ = new qvEmVimFolder(*this, -1);
    inbox_->IncrementRef();
  }
  return inbox_;
}

qvEmDoc* qvEmVimEnv::NewDoc() {
  auto* doc = new qvEmVimDoc(*this);
  doc->IncrementRef();
  return doc;
}

qvEmAddr* qvEmVimEnv::NewAddr() { return new qvEmVimAddr(*this); }
qvEmAddrList* qvEmVimEnv::NewAddrList() { return new qvEmVimAddrList(*this); }
qvEmAttach* qvEmVimEnv::NewAttach() { return new qvEmVimAttach(*this); }
qvEmAttachList* qvEmVimEnv::NewAttachList() { return new qvEmAttachList(*this); }

qvEmAddrBookList* qvEmVimEnv::NewAddrBookList() {
  if (!loggedOn_ && !Logon(nullptr, nullptr)) return nullptr;
  // The smart pointer frees the unfinished list if a status check raises midway; release hands it
  // to the caller.
  auto list = std::make_unique<qvEmAddrBookList>(*this);
  uint32_t position = 0;
  for (;;) {
    char name[1024] = {}, openName[1024] = {};
    const vim::Attribute attrs[2] = {{vim::kAttrBookName, sizeof name, name}, {vim::kAttrName, sizeof openName, openName}};
    // One book is asked for per call, and position carries the place from call to call. VIM writes
    // the two names into the buffers that attrs points to, so they are made afresh for each round.
    uint32_t count = 1;
    int more = 0;
    CheckVimStatus(VimEnumerateAddressBooks::Call(Worker(), session_, &position, 2, attrs, &count, 0, &more), session_);
    if (count == 0) break;
    list->Add(new qvEmVimAddrBook(*this, qvEmVimText(name), qvEmVimText(openName)));
    if (!more) break;
  }
  return list.release();
}

int qvEmVimEnv::Send(qvEmDoc* doc) {
  EnsureLoggedIn();
  // Only this transport's own documents can be sent; another document type, or null, raises.
  auto* vimDoc = dynamic_cast<qvEmVimDoc*>(doc);
  if (!vimDoc) QvExThrow(kEmNotSupported);
  vimDoc->SendMessage(session_);
  return 1;
}

int qvEmVimEnv::Post(const qvEmDoc*, qvEmFolder*) { QvExThrow(kEmNotSupported); }

int qvEmVimEnv::EditAddrList(qvEmAddrList*, qvEmPropCode) { return 1; }
int qvEmVimEnv::EditMsgOptions(qvEmVimMsgProp*) { return 1; }
int qvEmVimEnv::LogonPrompt(qvString*, qvString*, qvString*, int) { return 1; }
