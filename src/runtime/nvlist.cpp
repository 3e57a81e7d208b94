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

NVNode* NVListFind(NVList* list, std::string_view name) {
  if (!list) list = NVListGetGlobal();
  for (auto& node : list->entries)
    if (StrEqualNoCase(node.name, name)) return &node;
  return nullptr;
}

int NVListSet(NVList* list, std::string_view name, const char* value) {
  if (!list) list = NVListGetGlobal();
  if (!value) {
    std::erase_if(list->entries, [&](const NVNode& n) { return StrEqualNoCase(n.name, name); });
    return 1;
  }
  return NVListSet(list, name, std::string_view(value));
}

int NVListSet(NVList* list, std::string_view name, std::string_view value) {
  if (!list) list = NVListGetGlobal();
  try {
    if (NVNode* node = NVListFind(list, name)) {
      if (node->value != value) node->value.assign(value);
      return 1;
    }
    list->entries.push_front(NVNode{std::string(name), std::string(value)});
    return 1;
  } catch (const std::bad_alloc&) {
    std::erase_if(list->entries, [&](const NVNode& n) { return StrEqualNoCase(n.name, name); });
    return 0;
  }
}

const char* NVListGet(NVList* list, std::string_view name) {
  NVNode* node = NVListFind(list, name);
  return node ? node->value.c_str() : nullptr;
}

void NVListFree(NVList* list) {
  if (!list) {
    g_global.reset();
    return;
  }
  list->entries.clear();
}

void MsgSetDefaultParams() {
  NVListSet(nullptr, "@tb", "\t");
  NVListSet(nullptr, "@sm", ";");
  NVListSet(nullptr, "@lf", "\n");
  NVListSet(nullptr, "@cr", "\r");
  NVListSet(nullptr, "@qu", "\"");
  NVListSet(nullptr, "@at", "@");
}
