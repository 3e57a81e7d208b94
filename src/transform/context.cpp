/*
 * Holds the lookups and inserts for a definition's named parts, which match names without regard
 * to case. Sections stay in the order they were added and are scanned by a lower-case copy of
 * their name, while a section's items are kept sorted so that a lookup can use binary search. The
 * insert and the lookup must therefore go on using the same ordering.
 */
#include "transform/context.h"

#include <algorithm>
#include <cctype>
#include <strings.h>


namespace {

bool NameLess(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

TransSection* TransContext::FindSection(std::string_view name) const {
  const std::string folded = TransFold(name);
  for (const auto& s : sections)
    if (s->nameFolded == folded) return s.get();
  return nullptr;
}

TransSection& TransContext::AddSection(std::string_view name, std::string_view parent) {
  auto s = std::make_unique<TransSection>();
  s->name = name;
  s->parent = parent;
  s->nameFolded = TransFold(name);
  s->parentFolded = TransFold(parent);
  sections.push_back(std::move(s));
  return *sections.back();
}

const TransScript* TransContext::FindScript(std::string_view name) const {
  const std::string key(name);
  for (const TransScript& s : scripts)
    if (strcasecmp(s.name.c_str(), key.c_str()) == 0) return &s;
  return nullptr;
}

std::string TransFold(std::string_view name) {
  std::string out(name);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

TransItem* TransFindItem(const TransSection& section, std::string_view name) {
  const std::string key(name);
  auto it = std::lower_bound(section.items.begin(), section.items.end(), key,
                             [](const std::unique_ptr<TransItem>& i, const std::string& k) { return NameLess(i->name, k); });
  // The search stops at the first name not below the key, which may be a larger one, so equality
  // is still tested.
  if (it != section.items.end() && strcasecmp((*it)->name.c_str(), key.c_str()) == 0) return it->get();
  return nullptr;
}

TransItem& TransInsertItem(TransSection& section, std::unique_ptr<TransItem> item) {
  // An equal name goes in after the one already there; callers that refuse duplicates look the
  // name up first.
  auto it = std::upper_bound(section.items.begin(), section.items.end(), item->name,
                             [](const std::string& k, const std::unique_ptr<TransItem>& i) { return NameLess(k, i->name); });
  return **section.items.insert(it, std::move(item));
}

void TransClearItems(TransSection& section) {
  for (auto& item : section.items) item->values.clear();
}
