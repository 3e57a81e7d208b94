/*
 * Each entry lives twice: as a node in a list, newest first, and in a hashed index whose key views
 * that node's own name. Additions therefore fill the list before the index, and removals go the
 * other way round. A null list stands for one process-wide list, made on first use.
 */
#include "runtime/nvlist.h"

#include "runtime/strutil.h"

namespace {
std::unique_ptr<NVList> g_global;
}

NVList* NVListGetGlobal() {
  if (!g_global) g_global = std::make_unique<NVList>();
  return g_global.get();
}

std::unique_ptr<NVList> NVListCreate() { return std::make_unique<NVList>(); }

void NVList::Remove(std::string_view name) {
  const auto at = index_.find(name);
  if (at == index_.end()) return;
  // Copied out because erasing the index entry destroys the iterator it holds.
  const auto node = at->second;
  index_.erase(at);
  entries_.erase(node);
}

NVNode* NVListFind(NVList* list, std::string_view name) {
  if (!list) list = NVListGetGlobal();
  const auto at = list->index_.find(name);
  return at == list->index_.end() ? nullptr : &*at->second;
}

int NVListSet(NVList* list, std::string_view name, const char* value) {
  if (!list) list = NVListGetGlobal();
  if (!value) {
    list->Remove(name);
    return 1;
  }
  return NVListSet(list, name, std::string_view(value));
}

int NVListSet(NVList* list, std::string_view name, std::string_view value) {
  if (!list) list = NVListGetGlobal();
  try {
    if (NVNode* node = NVListFind(list, name)) {
      // Only the value changes: setting "@p1" after "@P1" keeps the node's place and its first
      // spelling.
      if (node->value != value) node->value.assign(value);
      return 1;
    }
    list->entries_.push_front(NVNode{std::string(name), std::string(value)});
    try {
      list->index_.emplace(list->entries_.front().name, list->entries_.begin());
    } catch (const std::bad_alloc&) {
      list->entries_.pop_front();  // an entry the index does not know could never be found
      throw;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    // A failed update removes the name, so no reader gets the old value as if it were the new one.
    list->Remove(name);
    return 0;
  }
}

// The pointer is into the entry's own string: setting or removing the name may end it.
const char* NVListGet(NVList* list, std::string_view name) {
  NVNode* node = NVListFind(list, name);
  return node ? node->value.c_str() : nullptr;
}

void NVListFree(NVList* list) {
  if (!list) {
    g_global.reset();
    return;
  }
  list->index_.clear();
  list->entries_.clear();
}

void MsgSetDefaultParams() {
  NVListSet(nullptr, "@tb", "\t");
  NVListSet(nullptr, "@sm", ";");
  NVListSet(nullptr, "@lf", "\n");
  NVListSet(nullptr, "@cr", "\r");
  NVListSet(nullptr, "@qu", "\"");
  NVListSet(nullptr, "@at", "@");
}
