// KivoOption: a named setting of a model factory or service. Its format lists the values it
// accepts as alternatives separated by "|": "%d" a whole number, "%lf" a number, "%s" any
// text, "%b" "1" or "0", or a literal word. A value is matched against the alternatives in
// order; an option set with a lock keeps its value against later unlocked sets.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

class KivoOption {
 public:
  enum KivoOptionType : int32_t { kEmpty = 0, kBool = 1, kInteger = 2, kDouble = 3, kString = 4, kWord = 5 };

  KivoOption(const qvString& name, const qvString& format);
  KivoOption(const KivoOption& other);
  KivoOption& operator=(const KivoOption& other);
  ~KivoOption() = default;

  const qvString& getName() const { return name_; }
  // Raises 29210 (name, value) when no alternative matches, 29209 (name) when the option is
  // locked to another value.
  void setValue(const qvString& value, int lock);

  int getMatchingIndex() const { return matchingIndex_; }
  KivoOptionType getArgType() const { return kind_; }
  int isSet() const { return matchingIndex_ != -1; }
  // Each raises 29208 (name) for a value of another kind; a literal word is read through
  // getMatchingIndex.
  int getBool() const;
  int getInteger() const;
  double getDouble() const;
  const qvString& getString() const;
  // Empties the value and unlocks the option.
  void reset();

  // Compare values only, not names or formats.
  int operator==(const KivoOption& other) const;
  int operator!=(const KivoOption& other) const { return !(*this == other); }

  // Applies name and value to the null-terminated array. The name may carry rootName and
  // "_" as a prefix (29205 for any other prefix); 29204 when no option has the name. An
  // empty name resets every option and answers -1; otherwise the index of the option set.
  static int setOptionByArray(const qvString& rootName, KivoOption** options, const qvString& name,
                              const qvString& value, int lock);

 private:
  void setBool(int b);
  void setInteger(int i);
  void setDouble(double d);
  void setString(const qvString& s);
  void empty();
  int isEmpty() const { return kind_ == kEmpty; }
  // The position of the alternative that value matches and the value stored, or -1.
  int matchAlternatives(const qvString& value);

  qvString name_;
  qvString format_;
  int matchingIndex_ = -1;
  int lock_ = 0;
  union {
    int32_t integer;
    double real;
  } number_{0};
  KivoOptionType kind_ = kEmpty;
  qvString string_;
};
