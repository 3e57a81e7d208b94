// The option texts of the storage and the processing instructions that carry them in a
// document (layout in xml_storage_options.cpp).
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/dom/qvdom_handles.h"

namespace kivosvc {

// Reads the pairs of an option text one by one.
class OptionText {
 public:
  enum Step : int { kPair = 1, kEnd = 0, kMalformed = -1 };

  explicit OptionText(const qvString& text);
  // The next pair; kEnd when only white space is left; kMalformed for a pair without its
  // quotes or text that is no pair (problem() then names the pair or holds the rest).
  Step next();

  const qvString& name() const { return name_; }
  const qvString& value() const { return value_; }
  // Where the last pair's value lies in the text (between its quotes).
  uint32_t valueStart() const { return valueStart_; }
  uint32_t valueEnd() const { return valueEnd_; }
  const qvString& problem() const { return problem_; }

 private:
  void skipWhiteSpace();

  const qvString& text_;
  uint32_t at_ = 0;
  qvString name_;
  qvString value_;
  uint32_t valueStart_ = 0;
  uint32_t valueEnd_ = 0;
  qvString problem_;
};

// The data of the document's instructions of a target before its first element, merged
// into the first of them (the later ones are removed); empty when there is none.
qvString collectInstruction(qvDomDocument& doc, const qvString& target);
// Gives the first such instruction the data, or puts a new one before the first child.
void setInstruction(qvDomDocument& doc, const qvString& target, const qvString& data);
// The data with the pair's value replaced, or the pair appended when the data has none.
// 29206 for a value that holds both kinds of quote, which no pair can carry.
qvString setPairInData(const qvString& data, const qvString& name, const qvString& value);
// A pair as an option text: the name, "=" and the value in quotes of a kind it lacks.
qvString quotedPair(const qvString& name, const qvString& value);

}  // namespace kivosvc
