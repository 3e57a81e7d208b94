/*
 * Keeps one process-wide record of the first version mismatch and decides when it is thrown. The
 * checker's constructor does the work under one mutex, storing into the record and throwing once
 * the start-up flag is set. Start-up sets that flag and can then check again, so that a mismatch
 * stored during loading comes out. The two query functions turn the exceptions into 0 or 1.
 */
#include "lib/platform/startup.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "lib/platform/resource_loader.h"

namespace {

constexpr size_t kRecordChars = 32;

// Plain data: libraries unloaded after this one's statics still check against it.
struct VersionRecord {
  bool recorded;
  char version[kRecordChars + 1];
  char library[kRecordChars + 1];
};
constinit VersionRecord g_record = {false, {}, {}};
std::atomic<int> g_startup{0};

std::mutex& RecordMutex() {
  static std::mutex* m = new std::mutex;  // never destroyed: late unloads check too
  return *m;
}

// strncpy adds no terminator when the text has 32 characters or more, hence the extra byte. Null
// is stored as empty text.
void Copy32(char* to, const char* from) {
  std::strncpy(to, from ? from : "", kRecordChars);
  to[kRecordChars] = 0;
}

}  // namespace

int qvStartupFlag() { return g_startup.load(); }

// Only the text before the last dot counts: "1.3.2211.7" is compared as "1.3.2211" and matches,
// "1.3.2212.0" does not. Without a dot the whole text must be equal.
int qvVersionChecker::IsCorrect(const char* v) {
  if (!v) return 0;
  const char* lastDot = std::strrchr(v, '.');
  if (!lastDot) return std::strcmp(v, kQvUtilityVersion) == 0;
  const size_t n = static_cast<size_t>(lastDot - v);
  return n <= std::strlen(kQvUtilityVersion) && std::strncmp(v, kQvUtilityVersion, n) == 0;
}

qvVersionChecker::qvVersionChecker(const char* version, const char* library) {
  std::lock_guard lock(RecordMutex());
  // Thrown even if this caller's own version is right or null.
  if (g_startup && g_record.recorded) throw qvExVersionMismatchImpl(g_record.version, g_record.library);
  if (!version || IsCorrect(version)) return;
  if (!g_record.recorded) {
    Copy32(g_record.version, version);
    Copy32(g_record.library, library);
    g_record.recorded = true;
  }
  // The exception points into the record, which is never rewritten once filled, so its texts stay
  // valid after the lock is released.
  if (g_startup) throw qvExVersionMismatchImpl(g_record.version, g_record.library);
}

qvUtilityInit::qvUtilityInit(const char* version, int checkNow) {
  qvVersionChecker(version, nullptr);
  g_startup = 1;
  if (checkNow) {
    qvVersionChecker(version, nullptr);
    qvString text;
    qvMsResourceLoader::StaticInstance().LoadResource(0, text);
  }
}

// Before the start-up flag is set the checker doesn't throw, so this gives 1 even if a mismatch is
// stored.
int qvUtilityInit::CheckVersion(const char** version, const char** library) {
  if (version) *version = nullptr;
  if (library) *library = nullptr;
  try {
    qvVersionChecker(nullptr, nullptr);
  } catch (const qvExVersionMismatch& e) {
    if (version) *version = e.BuiltVersion();
    if (library) *library = e.LibraryName();
    return 0;
  }
  return 1;
}

int qvUtilityInit::CheckResources(qvString& fileName) {
  try {
    qvString text;
    qvMsResourceLoader::StaticInstance().LoadResource(0, text);
  } catch (const qvExResourceFailure& e) {
    e.ResourceFileName(fileName);
    return 0;
  }
  return 1;
}
