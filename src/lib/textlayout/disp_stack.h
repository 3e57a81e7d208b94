// The display stack: where the formatting walk is, one level for the displayed stream and
// one more for each field stream it is inside. A line keeps a copy of the stack it began
// at, so formatting can restart there, and the display recognises by comparing states
// that a new line would begin exactly where an old one did.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/collection.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/text_posn.h"

class qvTextAttr;
class qvTextStream;

// One level: the walk's position in its stream, the field space still to fill, the
// attribute in force (one reference held), the indent steps passed and whether the walk
// is at a paragraph start.
class qvTextDispState {
 public:
  qvTextDispState() = default;
  qvTextDispState(const qvTextDispState& o);
  qvTextDispState& operator=(const qvTextDispState& o);
  ~qvTextDispState();

  // At the start of stream, under attr (the complete default attribute when null).
  void Make(qvTextStream* stream, const qvTextAttr* attr, int32_t indent, int32_t paraStart);
  // Back to empty: no position, no attribute.
  void Clear();
  void SetAttr(const qvTextAttr* attr);
  const qvTextAttr* Attr() const { return attr_; }

  bool operator==(const qvTextDispState& o) const;
  bool operator!=(const qvTextDispState& o) const { return !(*this == o); }

  qvTextPosn position;
  qvUnitSpan reserved{qvUnitSpan::UnitInch, 0};
  int32_t indent = 0;
  int32_t paraStart = 0;

 private:
  const qvTextAttr* attr_ = nullptr;
};

class qvTextDispStack {
 public:
  qvTextDispStack() = default;
  qvTextDispStack(const qvTextDispStack& o) { Restore(o); }
  qvTextDispStack& operator=(const qvTextDispStack& o) { return Restore(o), *this; }

  void Restore(const qvTextDispStack& o);
  // Enters s: the first level at a paragraph start under the default attribute, a nested
  // one with the attribute, indent and paragraph start of the level it is inside.
  void Push(qvTextStream* s);
  void Pop();
  qvTextDispState* Top() { return depth_ ? &Level(depth_) : nullptr; }
  const qvTextDispState* Top() const { return depth_ ? &const_cast<qvTextDispStack*>(this)->Level(depth_) : nullptr; }
  uint32_t Depth() const { return depth_; }

  qvTextField* NextField(int peek) { return Top()->position.NextField(peek); }
  qvTextEmbed* NextEmbed(int peek) { return Top()->position.NextEmbed(peek); }
  const qvTextAttr* NextAttr(int peek) { return Top()->position.NextAttr(peek); }
  long NextIndent(int peek) { return Top()->position.NextIndent(peek); }

 private:
  qvTextDispState& Level(uint32_t n);

  qvTextDispState level1_, level2_;
  std::unique_ptr<qvArray<qvTextDispState>> more_;
  uint32_t depth_ = 0;
};
