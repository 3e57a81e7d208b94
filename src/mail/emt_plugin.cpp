// The mail plug-in loader.
#include "mail/emt_plugin.h"

#include <deque>
#include <filesystem>

#include "lib/core/qvexception.h"
#include "lib/platform/pnp.h"
#include "mail/emt_environment.h"
#include "mail/emt_ids.h"
#include "mail/emt_text.h"
#include "port/paths.h"

namespace {

using GetPnpObj = qvPnpObj* (*)(qvPrefHandler*);

}  // namespace

// "smtp" gives "libqvbpop.so". An empty result means the name is not in the table, which both
// callers use as their test.
std::string QvEmtTableLibrary(const std::string& system) {
  static const struct {
    const char16_t* name;
    const char* library;
  } kTable[] = {{u"test", "embtest"}, {u"mapi", "qvbmap"}, {u"vim", "qvbvim"}, {u"smtp", "qvbpop"}};
  const qvString name = QvEmtText(system);
  for (const auto& row : kTable)
    if (name == qvString(row.name)) return std::string("lib") + row.library + ".so";
  return {};
}

// No value means the name is refused; an empty list means there are no plug-in directories to look
// in. The constructor reports the two cases with different messages.
std::optional<std::vector<std::string>> QvEmtLibraryCandidates(const std::string& system, uint16_t source) {
  namespace fs = std::filesystem;
  std::string file = QvEmtTableLibrary(system);
  if (file.empty()) {
    const bool fromOwnSettings = source == kEmtStoreCommandLine || source == kEmtStoreIni;
    const fs::path given(system);
    // Joining an absolute path to a directory would discard the directory, so a name with a
    // separator is refused. From the INI file "libx.so" passes, while "../libx.so" and "libx",
    // which has no extension, do not. Other sources can choose table names only.
    const bool bare = system.find('/') == std::string::npos && system.find('\\') == std::string::npos &&
                      system != "." && system != ".." && !QvEmtHasControl(system);
    if (!fromOwnSettings || !bare || !given.has_extension()) return std::nullopt;
    file = system;
  }
  std::vector<std::string> candidates;
  for (const std::string& dir : port::PluginDirectories()) candidates.push_back((fs::path(dir) / file).string());
  return candidates;
}

qvEmtPlugIn::qvEmtPlugIn(qvEmtEnvironment& environment) {
  qvEmtPrefHandler& prefs = environment.Prefs();
  qvString value;
  uint16_t source = kEmtStoreNone;
  prefs.GetPref(kEmtPrefSystem, value, &source);
  const std::string system = QvEmtBytes(value);
  if (system.empty()) QvExThrow(kEmtMsgNoSystem);
  const auto candidates = QvEmtLibraryCandidates(system, source);
  if (!candidates) QvExThrow(qvFormat(kEmtMsgUnknownSystem) << value);
  const std::string name = QvEmtTableLibrary(system).empty() ? system : QvEmtTableLibrary(system);
  // Traced before loading, so the log names the library even if opening it ends the process.
  environment.Trace(50, kEmtMsgLoading, QvEmtText(name));
  port::SharedLibrary library;
  std::string error;
  if (candidates->empty() || !library.Open(*candidates, error)) {
    qvExFull list(kEmtMsgLoadFailed);
    qvEmtEnvironment::AddFormat(list, kEmtMsgLibraryName, QvEmtText(name));
    qvEmtEnvironment::AddFormat(list, kEmtMsgSystemError, QvEmtText(error.empty() ? "not found" : error));
    throw list;
  }
  GetPnpObj entry = nullptr;
  if (!library.Bind(entry, "QvGetPnpObj", error)) {
    // The library stays loaded until the process ends: its static state may already be in use.
    static std::deque<port::SharedLibrary> kept;
    kept.push_back(std::move(library));
    QvExThrow(kEmtMsgNoEntry);
  }
  // The member takes the library over before its code runs, because the mail environment's code
  // must stay loaded while it is in use.
  library_.emplace(std::move(library));
  qvPnpObj* object = entry(prefs.Clone());
  if (object) object->PnpSetup();
  // The mail environment is picked up from the global default, not from the returned object. If
  // there is none, the constructor still succeeds with mailEnv_ null, and LogIn does nothing.
  mailEnv_ = qvEmEnv::Default();
  if (mailEnv_) {
    mailEnv_->AllowInteractive(0);
    mailEnv_->Initialize();
  }
}

qvEmtPlugIn::~qvEmtPlugIn() {
  // Destructors are noexcept by default, so an exception leaving this one would end the process.
  try {
    Unload();
  } catch (...) {
    // A transport failing at log-off while the program ends has nobody left to tell.
  }
}

void qvEmtPlugIn::LogIn(qvEmtEnvironment& environment, int setUsage) {
  if (!mailEnv_) return;
  // The usage is set before Logon.
  if (setUsage) mailEnv_->Usage(qvEmEnv::kUsageSendOnly);
  qvString user, password;
  environment.Prefs().GetPref(kEmtPrefUser, user);
  environment.Prefs().GetPref(kEmtPrefPassword, password);
  mailEnv_->Logon(&user, &password);
}

void qvEmtPlugIn::Unload() {
  if (mailEnv_) {
    qvEmEnv* env = mailEnv_;
    // Cleared before log-off, so that if log-off raises, a second call, such as the destructor's,
    // does not repeat it on a library already released.
    mailEnv_ = nullptr;
    // The library goes even when the transport's log-off raises.
    struct Free {
      std::optional<port::SharedLibrary>& library;
      ~Free() { library.reset(); }
    } free{library_};
    // If Logoff raises, UnInitialize is skipped, but free still releases the library on the way
    // out.
    if (env->IsLoggedOn()) env->Logoff();
    env->UnInitialize();
  }
  // Covers a library that made no mail environment; after the block above it has nothing left to
  // release.
  library_.reset();
}
