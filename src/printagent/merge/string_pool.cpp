#include "printagent/merge/string_pool.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPageSize = 256;
constexpr int kGrowSlots = 10;
// Offsets 0 to 2 of page 0 stay unused so that no text gets the id 0.
constexpr int kFirstOffset = 3;

using Page = std::unique_ptr<char[]>;

struct Pool {
  std::vector<Page> pages;  // null or one page each
  std::vector<int> next;    // per page: the offset where its next text would start
  // Each text's id by its text (a view into its page): a form of a few hundred fields
  // interns every name of every page, and a search through the pages made that quadratic.
  std::unordered_map<std::string_view, int> ids;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// The pages' addresses as StrPoolGet reads them, kept by whatever changes the page table:
// a look-up of a field name, made for every field of every page, then costs no check of
// the pool's construction and no walk through the owning pointers.
constinit const char* const* g_pageTexts = nullptr;
constinit std::size_t g_pageCount = 0;
constinit unsigned g_generation = 0;  // StrPoolFree calls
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

int StrPoolFind(const char* text) {
  if (text == nullptr) return -1;
  const Pool& p = ThePool();
  if (*text == '\0') return !p.pages.empty() && p.pages[0] ? 0 : -1;
  auto found = p.ids.find(std::string_view(text));
  return found == p.ids.end() ? -1 : found->second;
}

int StrPoolIntern(const char* text) {
  if (text == nullptr) return -1;
  if (int id = StrPoolFind(text); id >= 0) return id;
  const std::size_t n = std::strlen(text) + 1;
  if (n > kPageSize - 1) return -1;  // fits in no page
  Pool& p = ThePool();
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
  for (std::size_t i = 0;; ++i) {
    if (i >= p.pages.size() && !StrPoolGrow()) return -1;
    if (!p.pages[i]) {
      p.pages[i].reset(new (std::nothrow) char[kPageSize]());
      if (!p.pages[i]) return -1;
      PageTexts()[i] = p.pages[i].get();
      p.next[i] = i == 0 ? kFirstOffset : 0;
    }
    char* page = p.pages[i].get();
    // The first page with room, as the texts were placed before: the ids of a form's
    // names come out the same in every run.
    const int off = p.next[i];
    if (off + static_cast<int>(n) <= kPageSize) {
      const int id = static_cast<int>(i) * kPageSize + off;
      std::memcpy(page + off, text, n);
      try {
        p.ids.emplace(std::string_view(page + off, n - 1), id);
      } catch (const std::bad_alloc&) {
        std::memset(page + off, 0, n);
        return -1;
      }
      p.next[i] = off + static_cast<int>(n);
      return id;
    }
  }
}

void StrPoolFree() {
  Pool& p = ThePool();
  p.ids.clear();
  p.pages.clear();
  p.pages.shrink_to_fit();
  p.next.clear();
  p.next.shrink_to_fit();
  PageTexts().clear();
  PageTexts().shrink_to_fit();
  g_pageTexts = nullptr;
  g_pageCount = 0;
  ++g_generation;
}

unsigned StrPoolGeneration() { return g_generation; }
