// qvEnvironment: the default environment, the process-wide settings kept under its mutex,
// and the factories that answer through it.
#include "lib/platform/environment.h"

#include <atomic>

#include "lib/platform/compound_file.h"
#include "lib/platform/stream_handle.h"
#include "lib/platform/stream_impl.h"

namespace {

// Keeps the installed environment, the design-time flag and the command line for the whole
// process, and forwards factory calls to that environment. The pointer is atomic, so it can be
// read without a lock, while the strings are guarded by DefaultMutex, which works even before an
// environment is installed. The environment is not owned here and must outlive its use.
std::atomic<qvEnvironment*> g_default{nullptr};
std::atomic<int> g_designTime{0};

qvThreadSafeString& StoredCommandLine() {
  // Built on the first call, so it does not depend on the order in which static objects are
  // initialised.
  static qvThreadSafeString line;
  return line;
}

}  // namespace

void qvEnvironment::PrefMap(qvPrefMap* map) {
  qvAcquireMutex lock(Mutex());
  prefMap_ = map;
}

void qvEnvironment::SetExecutableName(const qvString& name) {
  // Takes the default environment's mutex, not this object's own, and ExecutableName must lock the
  // same one.
  qvAcquireMutex lock(DefaultMutex());
  executableName_ = name;
}

qvString qvEnvironment::ExecutableName() const {
  qvAcquireMutex lock(DefaultMutex());
  return executableName_;
}

void qvEnvironment::StaticMutex(qvMutex*& slot) {
  qvAcquireMutex lock(Mutex());
  // Tested under the lock, so two threads cannot both fill the slot.
  if (!slot) slot = NewMutex();
}

qvEnvironment* qvEnvironment::Default() { return g_default.load(); }

qvMutex* qvEnvironment::DefaultMutex() {
  // Loaded once, so the pointer tested is the pointer used.
  qvEnvironment* env = g_default.load();
  return env ? env->Mutex() : qvMutex::Default();
}

void qvEnvironment::Default(qvEnvironment* env) {
  // Stored first, so that whatever the next call asks of the default environment already reaches
  // env.
  g_default.store(env);
  qvString::EstablishEnvironment();
}

int qvEnvironment::DesignTime() { return g_designTime.load(); }

void qvEnvironment::DesignTime(int on) {
  qvAcquireMutex lock(DefaultMutex());
  g_designTime.store(on);
}

qvString qvEnvironment::CommandLine() {
  qvAcquireMutex lock(DefaultMutex());
  return StoredCommandLine();
}

void qvEnvironment::CommandLine(const qvString& line) {
  qvAcquireMutex lock(DefaultMutex());
  StoredCommandLine() = line;
}

long qvEnvironment::DefaultParentWindow() {
  qvEnvironment* env = Default();
  return env ? env->ParentWindow() : 0;
}

int qvEnvironment::DefaultGetResourceString(uint16_t id, qvString* text, const qvString& fallback) {
  const int loaded = text->LoadResource(id);
  // The result stays 0 when the fallback is used, so a caller can tell the two apart.
  if (!loaded) *text = fallback;
  return loaded;
}

qvPrefHandler* qvEnvironment::DefaultNewPrefHandler() {
  qvEnvironment* env = Default();
  return env ? env->NewPrefHandler() : nullptr;
}

qvResolverImpl* qvEnvironment::DefaultNewResolverImpl() {
  qvEnvironment* env = Default();
  return env ? env->NewResolverImpl() : nullptr;
}

qvStreamFileImpl* qvEnvironment::DefaultNewStreamFileImplFor(const qvStreamVariant& v) {
  qvEnvironment* env = Default();
  return env ? env->NewStreamFileImplFor(v) : nullptr;
}

qvStreamFileImpl* qvEnvironment::DefaultNewStreamFileImpl() { return new qvStdioStreamFileImpl(); }
qvStructFileImpl* qvEnvironment::DefaultNewStructFileImpl() { return qvNewCompoundStructFileImpl(); }
