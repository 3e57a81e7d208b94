// The display stack's levels: entering and leaving field streams, copying for restarts.
#include "lib/textlayout/disp_stack.h"

#include "lib/richtext/attr.h"

// Holds a nested formatting walk as levels counted from 1: two are members of the stack, and
// deeper ones live in an array made on first need. Push builds a new top from the level under it,
// Pop empties the top and Restore copies a whole stack. Each level owns one reference to its
// attribute, exchanged in SetAttr.
qvTextDispState::qvTextDispState(const qvTextDispState& o)
    : position(o.position), reserved(o.reserved), indent(o.indent), paraStart(o.paraStart) {
  SetAttr(o.attr_);
}

qvTextDispState& qvTextDispState::operator=(const qvTextDispState& o) {
  if (this == &o) return *this;
  position = o.position;
  reserved = o.reserved;
  indent = o.indent;
  paraStart = o.paraStart;
  SetAttr(o.attr_);
  return *this;
}

qvTextDispState::~qvTextDispState() { SetAttr(nullptr); }

void qvTextDispState::Make(qvTextStream* stream, const qvTextAttr* attr, int32_t indentLevel, int32_t paraStartFlag) {
  position.Associate(stream, 0, qvTextPosnBase::PosnAdvance);
  reserved.Set(qvUnitSpan::UnitInch, 0);
  SetAttr(attr ? attr : &qvTextAttr::DefaultAttr(1, 0));
  indent = indentLevel;
  paraStart = paraStartFlag;
}

void qvTextDispState::Clear() {
  position = qvTextPosnBase();
  reserved.Set(qvUnitSpan::UnitInch, 0);
  SetAttr(nullptr);
  indent = 0;
  paraStart = 0;
}

void qvTextDispState::SetAttr(const qvTextAttr* attr) {
  // The new reference is taken before the old one is dropped; with the same attribute held only
  // here, the other order could destroy it before it is stored again.
  if (attr) attr->AddRef();
  if (attr_) attr_->RemoveRef();
  attr_ = attr;
}

// Attributes compare by value: the display completes an attribute that leaves fields unset
// into a new object on every format, so the same attribute is seldom the same pointer.
bool qvTextDispState::operator==(const qvTextDispState& o) const {
  const bool sameAttr = attr_ == o.attr_ || (attr_ && o.attr_ && *attr_ == *o.attr_);
  return static_cast<const qvTextPosnBase&>(position) == o.position && sameAttr && reserved == o.reserved &&
         indent == o.indent && paraStart == o.paraStart;
}

qvTextDispState& qvTextDispStack::Level(uint32_t n) {
  if (n == 1) return level1_;
  if (n == 2) return level2_;
  // Level 3 is element 0, level 4 element 1. Callers keep n at 1 or more, since 0 would wrap to a
  // huge index.
  return (*more_)[n - 3];
}

void qvTextDispStack::Restore(const qvTextDispStack& o) {
  if (this == &o) return;
  level1_ = o.level1_;
  level2_ = o.level2_;
  if (o.depth_ > 2) {
    if (!more_) more_ = std::make_unique<qvArray<qvTextDispState>>(), more_->SetGrowBy(4);
    more_->SetCount(0);
    for (uint32_t i = 0; i < o.depth_ - 2; ++i) more_->Append((*o.more_)[i]);
  } else if (more_) {
    more_->SetCount(0);
  }
  depth_ = o.depth_;
}

void qvTextDispStack::Push(qvTextStream* s) {
  if (depth_ >= 2) {
    if (!more_) more_ = std::make_unique<qvArray<qvTextDispState>>(), more_->SetGrowBy(4);
    more_->Append(qvTextDispState());
  }
  // Taken after the append, because growing the array may move the levels it holds.
  qvTextDispState& level = Level(depth_ + 1);
  if (depth_ == 0) {
    level.Make(s, nullptr, 0, 1);
  } else {
    const qvTextDispState& top = Level(depth_);
    level.Make(s, top.Attr(), top.indent, top.paraStart);
  }
  ++depth_;
}

void qvTextDispStack::Pop() {
  if (depth_ == 0) return;
  // Levels 1 and 2 are members and outlive the pop, so clearing is what gives back their attribute
  // reference.
  Level(depth_).Clear();
  if (depth_ > 2) more_->RemoveLast();
  --depth_;
}
