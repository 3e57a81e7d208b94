// qvTextDispChange: the change a display collects between two formats: none, an insertion
// or deletion of items at an index of one stream, some other change from an index on, or
// a full reformat. qvTextDispHint carries it, with the position at the change, to the line
// that holds the change, which fills in where on the line the change lies.
#pragma once

#include <cstdint>

#include "lib/core/qvunitspan.h"
#include "lib/richtext/text_posn.h"

class qvTextStream;

class qvTextDispChange {
 public:
  enum ChangeCode : int32_t { ChangeNone = 0, ChangeInsert = 1, ChangeDelete = 2, ChangeOther = 3, ChangeFull = 4 };

  ChangeCode Type() const { return type_; }
  const qvTextStream* Stream() const { return stream_; }
  unsigned Index() const { return index_; }
  unsigned Count() const { return count_; }

  void Reset() { type_ = ChangeNone, stream_ = nullptr, index_ = 0, count_ = 0; }
  void Full() { type_ = ChangeFull; }
  // The first change of a record is kept as it is; a second one widens it to other.
  void Insert(const qvTextStream* s, unsigned index, unsigned count) { Record(ChangeInsert, s, index, count); }
  void Delete(const qvTextStream* s, unsigned index, unsigned count) { Record(ChangeDelete, s, index, count); }
  // From index on in s; a change in another stream, or on a full record, is full.
  void Other(const qvTextStream* s, unsigned index);

 private:
  void Record(ChangeCode type, const qvTextStream* s, unsigned index, unsigned count);

  ChangeCode type_ = ChangeNone;
  const qvTextStream* stream_ = nullptr;
  unsigned index_ = 0;
  unsigned count_ = 0;
};

struct qvTextDispHint {
  qvTextDispChange* change = nullptr;
  qvTextPosnBase position;
  qvUnitSpan x{qvUnitSpan::UnitInch, 0};
  uint32_t index = 0;
};
