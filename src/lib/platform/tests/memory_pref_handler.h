// Test support: a preference store in memory that counts its writes and deletions and
// answers a chosen enabled verdict.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/core/tests/text.h"
#include "lib/platform/qvprefhandler.h"

// Entries are matched by section and key with qvString's own ==, in a plain scan. The fields are
// public, so a test can fill the store and read the counters directly.
class MemoryPrefHandler : public qvPrefHandler {
 public:
  struct Item {
    std::u16string section, key, value;
  };

  // The clone takes the entries, the verdict and the counters as they are now; later changes to
  // one don't show in the other.
  qvPrefHandler* Clone() const override { return new MemoryPrefHandler(*this); }
  using qvPrefHandler::Load;
  using qvPrefHandler::Save;
  // The default goes in first and a stored value overwrites it. The result is the enabled verdict,
  // not whether an entry was found.
  int Load(const qvString& section, const qvString& key, const qvString& def, qvString& out) override {
    out = def;
    if (const Item* i = Find(section, key)) out = i->value.c_str();
    ++loads;
    return enabled;
  }
  void Save(const qvString& section, const qvString& key, const qvString& value) override {
    ++saves;
    if (Item* i = Find(section, key)) i->value = U(value);
    else items.push_back({U(section), U(key), U(value)});
  }
  // Counts the call even if no entry matches.
  void Delete(const qvString& section, const qvString& key) override {
    ++deletes;
    std::erase_if(items, [&](const Item& i) { return qvString(i.section.c_str()) == section && qvString(i.key.c_str()) == key; });
  }
  int EnumPrefs(const qvString& section, qvCollection<qvString>& names) override {
    for (const Item& i : items)
      if (qvString(i.section.c_str()) == section) names.Append(qvString(i.key.c_str()));
    return enabled;
  }

  // The stored text, or "(none)".
  std::u16string Value(const char16_t* section, const char16_t* key) {
    // Looks the entry up directly, so checking a value doesn't raise loads.
    const Item* i = Find(section, key);
    return i ? i->value : u"(none)";
  }

  std::vector<Item> items;
  int enabled = 1;
  int loads = 0, saves = 0, deletes = 0;

 private:
  // The pointer is good only until items changes.
  Item* Find(const qvString& section, const qvString& key) {
    for (Item& i : items)
      if (qvString(i.section.c_str()) == section && qvString(i.key.c_str()) == key) return &i;
    return nullptr;
  }
};
