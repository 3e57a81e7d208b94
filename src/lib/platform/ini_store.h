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
  static constexpr size_t kNoLine = static_cast<size_t>(-1);
  struct Value {
    qvString key;
    qvString text;
    size_t bytes = 0;  // of the text in UTF-8
    size_t line = kNoLine;  // the line of the file it was read from
  };
  struct Section {
    qvString name;
    std::vector<Value> values;
  };

  static qvIniStore Parse(std::string_view text);
  // The file again: every line it was read from where it stood (comments, blank and
  // unreadable lines as they were, values as written unless changed), removed values left
  // out, new values after the last line of their section, new sections at the end.
  std::string Text() const;

  const Value* Find(const qvString& section, const qvString& key) const;
  const Section* FindSection(const qvString& section) const;
  void Set(const qvString& section, const qvString& key, const qvString& text);
  // False when there was no such key. Later lines of the same key, which never counted,
  // go with it.
  bool Remove(const qvString& section, const qvString& key);
  const std::vector<Section>& Sections() const { return sections_; }

 private:
  // One line of the file read.
  struct Line {
    enum Kind { kKept, kHeader, kValue, kShadowed, kDropped } kind = kKept;
    std::string text;     // as it stood, without its line end
    size_t section = 0;   // kHeader, kValue, kShadowed: the section it belongs to
    qvString key;         // kShadowed: the key it repeats
    std::string written;  // kValue: the value's UTF-8 as read
  };

  Section* FindSection(const qvString& section);

  std::vector<Section> sections_;
  std::vector<Line> lines_;
};

std::string IniUtf8(const qvString& s);
qvString IniFromUtf8(std::string_view s);
