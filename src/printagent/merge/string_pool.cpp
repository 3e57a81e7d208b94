#include "printagent/merge/string_pool.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

constinit unsigned g_strPoolGeneration = 0;  // StrPoolFree calls

namespace {

constexpr int kPageSize = 256;
constexpr int kGrowSlots = 10;
// Offsets 0 to 2 of page 0 stay unused so that no text gets the id 0.
constexpr int kFirstOffset = 3;

using Page = std::unique_ptr<char[]>;

// One entry of the pool's index: a text's hash and length beside its id, so that a probe
// compares texts only when both agree (and never reads past the stored text). id -1: an
// empty slot.
struct Slot {
  uint32_t hash = 0;
  int32_t id = -1;
  uint32_t length = 0;
};

struct Pool {
  std::vector<Page> pages;  // null or one page each
  std::vector<int> next;    // per page: the offset where its next text would start
  // Each text's id by its hash, open addressing with linear probing over a power-of-two
  // table at most half full: a form of a few hundred fields interns every name of every
  // page, and a search through the pages made that quadratic. The table holds no copy of
  // a text and allocates only when it doubles, not once per name.
  std::vector<Slot> slots;
  std::size_t used = 0;  // slots taken
};

// FNV-1a: the names are short, and a byte at a time costs less than setting up a
// wider hash for them.
uint32_t HashText(std::string_view text) {
  uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// The pages' addresses as StrPoolGet reads them, kept by whatever changes the page table:
// a look-up of a field name, made for every field of every page, then costs no check of
// the pool's construction and no walk through the owning pointers.
constinit const char* const* g_pageTexts = nullptr;
constinit std::size_t g_pageCount = 0;
std::vector<const char*>& PageTexts() {
  static std::vector<const char*> texts;
  return texts;
}

}  // namespace

bool StrPoolGrow() {
  Pool& p = ThePool();
  std::vector<const char*>& texts = PageTexts();
  const std::size_t size = p.pages.size() + kGrowSlots;
  // Room first, so that the three tables grow together or not at all.
  try {
    p.pages.reserve(size);
    p.next.reserve(size);
    texts.reserve(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  p.pages.resize(size);
  p.next.resize(size, 0);
  texts.resize(size, nullptr);
  g_pageTexts = texts.data();
  g_pageCount = size;
  return true;
}

// Creates nothing: before the pool has a page no id names a text.
const char* StrPoolGet(int id) {
  if (id < 0) return nullptr;
  const std::size_t page = static_cast<std::size_t>(id) >> 8;
  if (page >= g_pageCount) return nullptr;
  const char* texts = g_pageTexts[page];
  return texts != nullptr ? texts + (id & 0xFF) : nullptr;
}

namespace {

// The slot of text (its hash given): the one holding its id, else the empty one where it
// would go. The table is never full, so the probe ends.
Slot& SlotOf(Pool& p, std::string_view text, uint32_t hash) {
  const std::size_t mask = p.slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& s = p.slots[i];
    if (s.id < 0) return s;
    if (s.hash == hash && s.length == text.size() && std::memcmp(StrPoolGet(s.id), text.data(), text.size()) == 0)
      return s;
  }
}

// Doubles the index (64 slots at first) and places every id again by its kept hash;
// false when out of memory, the index then unchanged.
bool GrowSlots(Pool& p) {
  std::vector<Slot> bigger;
  try {
    bigger.resize(p.slots.empty() ? 64 : p.slots.size() * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::size_t mask = bigger.size() - 1;
  for (const Slot& s : p.slots) {
    if (s.id < 0) continue;
    std::size_t i = s.hash & mask;
    while (bigger[i].id >= 0) i = (i + 1) & mask;
    bigger[i] = s;
  }
  p.slots.swap(bigger);
  return true;
}

// The id of a non-empty text without NUL bytes, or -1.
int FindText(Pool& p, std::string_view text, uint32_t hash) {
  if (p.slots.empty()) return -1;
  return SlotOf(p, text, hash).id;
}

}  // namespace

int StrPoolFind(const char* text) {
  if (text == nullptr) return -1;
  Pool& p = ThePool();
  if (*text == '\0') return !p.pages.empty() && p.pages[0] ? 0 : -1;
  const std::string_view view(text);
  return FindText(p, view, HashText(view));
}

namespace {

// StrPoolIntern of a text without NUL bytes.
int Intern(std::string_view text) {
  Pool& p = ThePool();
  const std::size_t n = text.size() + 1;
  // The empty text is the one that page 0 starts with (id 0, no name): stored behind the
  // last text it would take no byte, and the next text would be given its id.
  if (n == 1) {
    if (p.pages.empty() && !StrPoolGrow()) return -1;
    if (!p.pages[0]) {
      p.pages[0].reset(new (std::nothrow) char[kPageSize]());
      p.next[0] = kFirstOffset;
      PageTexts()[0] = p.pages[0].get();
    }
    return p.pages[0] ? 0 : -1;
  }
  const uint32_t hash = HashText(text);
  if (int id = FindText(p, text, hash); id >= 0) return id;
  if (n > kPageSize - 1) return -1;  // fits in no page
  // Room in the index first: a text stored but not indexed would be stored again.
  if ((p.used + 1) * 2 > p.slots.size() && !GrowSlots(p)) return -1;
  for (std::size_t i = 0;; ++i) {
    if (i >= p.pages.size() && !StrPoolGrow()) return -1;
    if (!p.pages[i]) {
      p.pages[i].reset(new (std::nothrow) char[kPageSize]());
      if (!p.pages[i]) return -1;
      PageTexts()[i] = p.pages[i].get();
      p.next[i] = i == 0 ? kFirstOffset : 0;
    }
    // The first page with room, as the texts were placed before: the ids of a form's
    // names come out the same in every run.
    const int off = p.next[i];
    if (off + static_cast<int>(n) <= kPageSize) {
      const int id = static_cast<int>(i) * kPageSize + off;
      char* page = p.pages[i].get();
      std::memcpy(page + off, text.data(), n - 1);
      page[off + n - 1] = '\0';
      p.next[i] = off + static_cast<int>(n);
      SlotOf(p, text, hash) = Slot{hash, id, static_cast<uint32_t>(text.size())};
      ++p.used;
      return id;
    }
  }
}

}  // namespace

int StrPoolIntern(const char* text) { return text != nullptr ? Intern(std::string_view(text)) : -1; }

int StrPoolIntern(std::string_view text) {
  if (const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  return Intern(text);
}

void StrPoolFree() {
  Pool& p = ThePool();
  p.slots.clear();
  p.slots.shrink_to_fit();
  p.used = 0;
  p.pages.clear();
  p.pages.shrink_to_fit();
  p.next.clear();
  p.next.shrink_to_fit();
  PageTexts().clear();
  PageTexts().shrink_to_fit();
  g_pageTexts = nullptr;
  g_pageCount = 0;
  ++g_strPoolGeneration;
}
