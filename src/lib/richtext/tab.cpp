/*
 * Keeps tab stops and answers which stop lies before, after or at a given count from the start.
 * Explicit stops are held in order of position, which the binary searches rely on, and behind the
 * last one a uniform grid takes over unless its step is 0. Stops computed from the grid are
 * written into one shared static tab, so a returned reference may change with the next lookup and
 * must be copied to be kept. Both types are stored as versioned records that are read back in the
 * order written.
 */
#include "lib/richtext/tab.h"

#include "lib/graphics/devobj_record.h"
#include "lib/platform/stream_file.h"

namespace {

qvTextTab& ResultTab() {
  static qvTextTab result;
  return result;
}

// pos rounded down to a multiple of step (step's value above 0), in pos's unit.
qvUnitSpan GridDown(const qvUnitSpan& pos, const qvUnitSpan& step) {
  // The rounding is done in the step's unit, where the multiples are exact; the result is
  // converted back at the end.
  qvUnitSpan p(step.Units(), pos.Units(), pos.Value());
  const int64_t v = p.Value(), s = step.Value();
  int64_t q = v / s;
  // Integer division rounds towards zero, so negative positions need one more step down: with step
  // 36, 100 gives 72 and -10 gives -36, not 0.
  if (v % s != 0 && v < 0) --q;
  const int64_t g = q * s;
  p.Value(static_cast<int32_t>(g < INT32_MIN ? INT32_MIN : g > INT32_MAX ? INT32_MAX : g));
  p.ChangeUnits(pos.Units());
  return p;
}

qvUnitSpan InUnit(const qvUnitSpan& s, qvUnitSpan::UnitCode u) { return qvUnitSpan(u, s.Units(), s.Value()); }

}  // namespace

void qvTextTab::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  f->WriteNum(static_cast<uint32_t>(type_));
  stop_.Serialize(f, 0);
  f->EndSerialize();
}

void qvTextTab::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  uint32_t type = Left;
  f->ReadNum(&type);
  type_ = static_cast<TypeCode>(type);
  GfxReadSpan(stop_, f);
  f->EndDeserialize();
}

const qvTextTab& qvTextTabList::ZeroTab() {
  static const qvTextTab zero(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvTextTab::Left);
  return zero;
}

const qvTextTab& qvTextTabList::DefaultTab() {
  static const qvTextTab half(qvUnitSpan(qvUnitSpan::UnitInch, 36000), qvTextTab::Left);
  return half;
}

qvTextTabList::qvTextTabList() : uniform_(DefaultTab()) {}
qvTextTabList::qvTextTabList(const qvTextTabList& o) : qvArchObj(o) { CopyFrom(o); }
qvTextTabList::qvTextTabList(const qvRegObj&) { qvObj::Register(this); }
qvTextTabList::~qvTextTabList() = default;

qvTextTabList& qvTextTabList::operator=(const qvTextTabList& o) {
  // CopyFrom empties the list first, so copying a list onto itself would lose its stops.
  if (this != &o) CopyFrom(o);
  return *this;
}

void qvTextTabList::CopyFrom(const qvTextTabList& o) {
  stops_.Clear();
  for (uint32_t i = 0; i < o.stops_.Count(); ++i) stops_.Append(new qvMapItem<qvUnitSpan, qvTextTab>(*o.stops_[i]));
  uniform_ = o.uniform_;
}

void qvTextTabList::RemoveAt(const qvUnitSpan& pos) {
  // Runs from the back, so that a removal does not shift the entries still to be looked at.
  for (uint32_t i = stops_.Count(); i-- > 0;) {
    if (stops_[i]->key == pos) {
      delete stops_[i];
      stops_.RemoveAt(i);
    }
  }
}

void qvTextTabList::Set(const qvTextTab& tab) {
  // Removing first keeps one stop per position; the new tab replaces the type of the old.
  RemoveAt(tab.TabStop());
  Insert(tab);
}

void qvTextTabList::Clear(const qvTextTab& tab) { RemoveAt(tab.TabStop()); }

void qvTextTabList::ClearAll() {
  stops_.Clear();
  uniform_ = DefaultTab();
}

// Without a grid this still answers with the default tab, so the lookups test uniform_ itself.
const qvTextTab& qvTextTabList::Uniform() const { return uniform_.Value() != 0 ? uniform_ : DefaultTab(); }

void qvTextTabList::Uniform(const qvTextTab& tab) {
  // Zero and negative steps are ignored; the grid is switched off through NoUniform.
  if (tab.Value() > 0) uniform_ = tab;
}

void qvTextTabList::NoUniform(int on) {
  // Switching off keeps the unit and type but not the step, so switching on again starts from the
  // default. A grid already in force is left alone.
  if (on) uniform_.TabStop(qvUnitSpan(uniform_.TabStop().Units(), 0));
  else if (uniform_.Value() == 0) uniform_ = DefaultTab();
}

const qvTextTab& qvTextTabList::Next(const qvUnitSpan& pos) const {
  // The first explicit stop strictly after pos, by binary search.
  uint32_t lo = 0, hi = stops_.Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (stops_[mid]->key <= pos) lo = mid + 1;
    else hi = mid;
  }
  if (lo < stops_.Count()) return stops_[lo]->value;
  if (uniform_.Value() <= 0) return ZeroTab();
  qvTextTab& r = ResultTab();
  r.TabType(uniform_.TabType());
  // Rounding down and adding a step gives a stop strictly after pos: with step 36, both 36 and 50
  // lead to 72.
  r.TabStop(GridDown(pos, uniform_.TabStop()) + InUnit(uniform_.TabStop(), pos.Units()));
  return r;
}

const qvTextTab& qvTextTabList::Prev(const qvUnitSpan& pos) const {
  if (pos.Value() <= 0) return ZeroTab();
  const uint32_t n = stops_.Count();
  // Up to the last explicit stop only explicit stops count; the grid is used behind it.
  if (n != 0 && pos <= stops_[n - 1]->key) {
    uint32_t lo = 0, hi = n;  // the first stop at or after pos
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (stops_[mid]->key < pos) lo = mid + 1;
      else hi = mid;
    }
    return lo == 0 ? ZeroTab() : stops_[lo - 1]->value;
  }
  qvTextTab& r = ResultTab();
  if (uniform_.Value() <= 0) {
    r = n ? stops_[n - 1]->value : ZeroTab();
    return r;
  }
  qvUnitSpan t = GridDown(pos, uniform_.TabStop());
  // A position on the grid must not find itself: with step 36, 72 goes back to 36.
  if (t == pos) t -= uniform_.TabStop();
  // The grid holds only behind the last explicit stop. With that stop at 50 and step 36, position
  // 60 rounds to 36 and so gets 50, while position 80 gets 72.
  if (n != 0 && stops_[n - 1]->key >= t) {
    r = stops_[n - 1]->value;
  } else {
    r.TabType(uniform_.TabType());
    r.TabStop(t);
  }
  return r;
}

const qvTextTab& qvTextTabList::operator[](unsigned n) const {
  if (n == 0) return ZeroTab();
  if (n <= stops_.Count()) return stops_[n - 1]->value;
  const qvUnitSpan last = stops_.Count() ? stops_[stops_.Count() - 1]->key : qvUnitSpan(qvUnitSpan::UnitInch, 0);
  // Copied by value, because Next may return the shared tab that is rewritten below.
  const qvUnitSpan s = Next(last).TabStop();
  // Counts the grid steps beyond the first grid stop. With explicit stops at 10 and 50 and step
  // 36, n = 3 gives 72 and n = 4 gives 108. Without a grid, Next yields the zero tab and the
  // position stays 0.
  const int64_t extra = static_cast<int64_t>(n) - stops_.Count() - 1;
  qvUnitSpan step = InUnit(uniform_.TabStop(), s.Units());
  const int64_t v = static_cast<int64_t>(s.Value()) + (uniform_.Value() > 0 ? step.Value() * extra : 0);
  qvTextTab& r = ResultTab();
  r.TabType(uniform_.TabType());
  r.TabStop(qvUnitSpan(s.Units(), static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v)));
  return r;
}

bool qvTextTabList::operator==(const qvTextTabList& o) const {
  if (uniform_ != o.uniform_ || stops_.Count() != o.stops_.Count()) return false;
  for (uint32_t i = 0; i < stops_.Count(); ++i) {
    if (stops_[i]->key != o.stops_[i]->key || stops_[i]->value != o.stops_[i]->value) return false;
  }
  return true;
}

void qvTextTabList::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  uniform_.Serialize(f, 0);
  f->WriteNum(static_cast<uint32_t>(stops_.Count()));
  // The keys are not written, since Insert is given the tab alone when the list is read.
  for (uint32_t i = 0; i < stops_.Count(); ++i) stops_[i]->value.Serialize(f, 0);
  f->EndSerialize();
}

void qvTextTabList::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  uniform_.Deserialize(f);
  stops_.Clear();
  uint32_t count = 0;
  f->ReadNum(&count);
  for (uint32_t i = 0; i < count; ++i) {
    qvTextTab tab;
    tab.Deserialize(f);  // a count beyond the record ends at the data's end (16651)
    Insert(tab);
  }
  f->EndDeserialize();
}
