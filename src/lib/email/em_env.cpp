// The mail environment's base behaviour, its numbering and default, the display-name
// tables of properties and folders, the error-table function and the plug-in library state.
#include "lib/email/em_env.h"

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/platform/environment.h"
#include "lib/platform/mutex.h"
#include "lib/platform/qvprefhandler.h"

uint32_t qvEmEnv::moEnvNumber = 0;
qvEmEnv* qvEmEnv::smpoDefault = nullptr;

namespace {

// The program environment's process mutex, when there is an environment.
qvMutex* EnvironmentMutex() {
  qvEnvironment* env = qvEnvironment::Default();
  return env ? env->Mutex() : nullptr;
}

}  // namespace

qvEmEnv::qvEmEnv() {
  qvAcquireMutex hold(EnvironmentMutex());
  number_ = moEnvNumber++;
}

qvEmEnv::~qvEmEnv() {
  if (smpoDefault == this) Default(nullptr);
}

void qvEmEnv::Default(qvEmEnv* env) {
  qvAcquireMutex hold(EnvironmentMutex());
  smpoDefault = env;
}

int qvEmEnv::TranslateName(qvString&, NameType, NameType) const { return 0; }

qvEmDoc* qvEmEnv::NewDoc(qvEmMessageWrap*) { return NewDoc(); }

qvEmAddrBookList* qvEmEnv::NewAddrBookList() { QvExThrow(kEmNotSupported); }

int qvEmEnv::Post(const qvEmDoc*, qvEmFolder*) { QvExThrow(kEmNotSupported); }

uint16_t qvEmEnv::PropertyResource(qvEmPropCode code) {
  switch (code) {
    case qvEmSubject: return 23964;
    case qvEmSenderName: return 23965;
    case qvEmTo: return 23966;
    case qvEmCc: return 23967;
    case qvEmBcc: return 23968;
    case qvEmText: return 23969;
    case qvEmMessageClass: return 23970;
    default: return 23963;
  }
}

uint16_t qvEmEnv::FolderResource(qvEmFolderCode code) {
  switch (code) {
    case qvEmInbox: return 23954;
    case qvEmOutbox: return 23955;
    case qvEmRoot: return 23956;
    default: return 23953;
  }
}

void qvEmEnv::TryInteractive() const {
  if (!interactive_) QvExThrow(kEmNotInteractive);
}

void qvEmEnv::EnsureLoggedIn() {
  if (IsLoggedOn()) return;
  if (!Logon(nullptr, nullptr)) QvExThrow(kEmLogonFailed);
}

void QvEmThrow(unsigned long code, const qvEmErrItem* table) {
  for (const qvEmErrItem* row = table; row && row->code != 0; ++row)
    if (row->code == code) QvExThrow(row->id);
  QvExThrow(qvFormat(kEmNoErrorRow) << static_cast<unsigned long>(code));
}

qvEmPlugInLibrary::qvEmPlugInLibrary(qvPnpDll* factory, qvPrefHandler*& handler)
    : factory_(factory), handler_(handler) {}

qvEmPlugInLibrary::~qvEmPlugInLibrary() {
  try {
    if (env_) {
      env_->PnpCleanup();
      delete env_;
      env_ = nullptr;
    }
  } catch (...) {
    // An environment's clean-up failing at unload has nobody left to tell.
  }
  delete handler_;
  handler_ = nullptr;
}

qvPnpObj* qvEmPlugInLibrary::GetPnpObj(qvPrefHandler* handler) noexcept {
  if (env_) return env_;
  if (!factory_) return nullptr;
  // A call after a factory that made nothing replaces the handler kept then.
  if (handler_ != handler) delete handler_;
  handler_ = handler;
  env_ = factory_->Create();
  return env_;
}
