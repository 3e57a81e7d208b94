// The vocabulary: one table of name rows and one of relation rows in fill order, the
// constants they fill, the mutex and flag of Kivo::init, and the library's start-up.
//
// Static initialisation runs in the order of this file: the constants (empty), the
// vocabulary mutex, the version record, then the start-up object that fills the
// vocabulary. No other file of the library reads the vocabulary from a static initialiser.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <vector>

#include "lib/forms/kivo.h"
#include "lib/forms/testing/kivo_test_hooks.h"
#include "lib/platform/mutex.h"
#include "lib/platform/startup.h"

namespace {

enum VocabularyIndex : int {
#define KIVO_NAME(accessor, text, section) kName_##accessor,
#include "lib/forms/kivo_names.def"
#undef KIVO_NAME
  kNameCount
};

enum RelationIndex : int {
#define KIVO_RELN(accessor, name, occurrence, max) kReln_##accessor,
#include "lib/forms/kivo_relations.def"
#undef KIVO_RELN
  kRelationCount
};

const char16_t* const kNameTexts[kNameCount] = {
#define KIVO_NAME(accessor, text, section) text,
#include "lib/forms/kivo_names.def"
#undef KIVO_NAME
};

struct RelationRow {
  int name;
  Kivo::occursEnum occurrence;
  long max;
};

const RelationRow kRelationRows[kRelationCount] = {
#define KIVO_RELN(accessor, name, occurrence, max) {kName_##name, static_cast<Kivo::occursEnum>(occurrence), max},
#include "lib/forms/kivo_relations.def"
#undef KIVO_RELN
};

qvThreadSafeString g_names[kNameCount];
KivoChildReln g_relations[kRelationCount];
qvMsMutex g_vocabularyMutex;
// Written under the mutex after the last constant; a reader that sees 1 sees every constant.
std::atomic<int> g_filled{0};
std::atomic<int> g_fillCount{0};
KivoTesting::FillHook g_fillHook = nullptr;
void* g_fillHookContext = nullptr;

void runFillHook(int row) {
  if (g_fillHook) g_fillHook(row, g_fillHookContext);
}

}  // namespace

void Kivo::init() {
  if (g_filled.load(std::memory_order_acquire)) return;
  qvAcquireMutex hold(&g_vocabularyMutex);
  if (g_filled.load(std::memory_order_acquire)) return;
  // Names first: each relation shares the block of its name constant.
  for (int i = 0; i < kNameCount; ++i) {
    runFillHook(i);
    const qvThreadSafeString text(kNameTexts[i]);
    g_names[i] = text;
  }
  for (int i = 0; i < kRelationCount; ++i) {
    runFillHook(kNameCount + i);
    const qvThreadSafeString name(g_names[kRelationRows[i].name]);
    g_relations[i].init(name, kRelationRows[i].occurrence, kRelationRows[i].max);
  }
  g_fillCount.fetch_add(1, std::memory_order_relaxed);
  g_filled.store(1, std::memory_order_release);
}

#define KIVO_NAME(accessor, text, section) \
  const qvString& Kivo::accessor() { return g_names[kName_##accessor]; }
#include "lib/forms/kivo_names.def"
#undef KIVO_NAME

const qvString& Kivo::data() { return g_names[kName_dataTag]; }

#define KIVO_RELN(accessor, name, occurrence, max) \
  const KivoChildReln& Kivo::accessor() { return g_relations[kReln_##accessor]; }
#include "lib/forms/kivo_relations.def"
#undef KIVO_RELN

void KivoTesting::setFillHook(FillHook hook, void* context) {
  g_fillHook = hook;
  g_fillHookContext = context;
}

void KivoTesting::forgetVocabulary() {
  qvAcquireMutex hold(&g_vocabularyMutex);
  for (auto& name : g_names) name = qvThreadSafeString();
  for (auto& relation : g_relations) relation = KivoChildReln();
  g_filled.store(0, std::memory_order_release);
}

struct KivoTesting::SavedVocabulary::Copy {
  std::vector<qvThreadSafeString> names;
  std::vector<KivoChildReln> relations;
  int filled = 0;
};

KivoTesting::SavedVocabulary::SavedVocabulary() : copy_(std::make_unique<Copy>()) {
  qvAcquireMutex hold(&g_vocabularyMutex);
  copy_->names.assign(std::begin(g_names), std::end(g_names));
  copy_->relations.assign(std::begin(g_relations), std::end(g_relations));
  copy_->filled = g_filled.load(std::memory_order_acquire);
}

KivoTesting::SavedVocabulary::~SavedVocabulary() {
  qvAcquireMutex hold(&g_vocabularyMutex);
  std::copy(copy_->names.begin(), copy_->names.end(), std::begin(g_names));
  std::copy(copy_->relations.begin(), copy_->relations.end(), std::begin(g_relations));
  g_filled.store(copy_->filled, std::memory_order_release);
}

int KivoTesting::vocabularyFilled() { return g_filled.load(std::memory_order_acquire); }
int KivoTesting::vocabularyFillCount() { return g_fillCount.load(std::memory_order_relaxed); }

namespace {

qvVersionChecker g_kivoVersion(kQvUtilityVersion, "kivo");

struct KivoStartup {
  KivoStartup() { Kivo::init(); }
};
KivoStartup g_kivoStartup;

}  // namespace
