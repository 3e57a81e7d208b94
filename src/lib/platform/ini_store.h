// The INI text of a preference store, parsed into sections of key/value pairs and written
// back (ini_store.cpp has the layout). Names compare without regard to case, as the
// registry's do; in a hand-edited file the first of two equal sections or keys counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/qvstring.h"

class qvIniStore {
 public:
  struct Value {
    qvString key;
    qvString text;
    size_t bytes = 0;  // of the text in UTF-8
  };
  struct Section {
    qvString name;
    std::vector<Value> values;
  };

  static qvIniStore Parse(std::string_view text);
  std::string Text() const;

  const Value* Find(const qvString& section, const qvString& key) const;
  const Section* FindSection(const qvString& section) const;
  void Set(const qvString& section, const qvString& key, const qvString& text);
  // False when there was no such key.
  bool Remove(const qvString& section, const qvString& key);
  const std::vector<Section>& Sections() const { return sections_; }

 private:
  Section* FindSection(const qvString& section);

  std::vector<Section> sections_;
};

std::string IniUtf8(const qvString& s);
qvString IniFromUtf8(std::string_view s);
