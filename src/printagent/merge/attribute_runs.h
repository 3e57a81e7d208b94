// Attribute runs of the text being laid out: for each visible character of a field's text
// the font, the underline word, the sub- and superscript offset, the colour and the
// indent level that were in force when the in-line text walk passed it, kept as
// run-length lists so that the line layout and the drivers can ask for character n.
//
// The lists (and the format stack, the saved stacks and the tab sets) are built on
// GrowArray: a block of elements with its capacity and growth step. Growing to hold n
// elements takes the larger of n and the capacity plus the step (twice the capacity when
// the step is below 1); new elements are zeroed. Growth never throws: a failure leaves
// the array as it was and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "printagent/render/line_break.h"  // AttrRun: {count, value}

template <class T>
class GrowArray {
 public:
  // An empty array with that growth step; capacity 0.
  void Init(int growthStep) {
    Free();
    step_ = growthStep;
  }
  // Room for at least n elements. False when memory runs out (nothing changes).
  bool Ensure(std::size_t n) {
    if (n <= items_.size()) return true;
    std::size_t want = step_ < 1 ? items_.size() * 2 : items_.size() + static_cast<std::size_t>(step_);
    if (want < n) want = n;
    if (want > kMaxElements) {
      if (n > kMaxElements) return false;
      want = n;
    }
    try {
      items_.resize(want, T{});
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    return true;
  }
  void Free() { items_ = std::vector<T>{}; }
  std::size_t capacity() const { return items_.size(); }
  std::size_t Bytes() const { return items_.size() * sizeof(T); }
  int step() const { return step_; }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }

 private:
  // No array of the agent needs more; a bound keeps a hostile count from asking the
  // allocator for the impossible.
  static constexpr std::size_t kMaxElements = (std::size_t{1} << 30) / sizeof(T);
  std::vector<T> items_;
  int step_ = 0;
};

// The named operations of the growable array: 1 on success, 0 when memory runs out.
template <class T>
int ArrayInit(GrowArray<T>& a, int growthStep) {
  a.Init(growthStep);
  return 1;
}
template <class T>
int ArrayEnsure(GrowArray<T>& a, std::size_t n) {
  return a.Ensure(n) ? 1 : 0;
}
template <class T>
int ArrayCreate(GrowArray<T>& a, int growthStep, std::size_t capacity) {
  a.Init(growthStep);
  return capacity == 0 || a.Ensure(capacity) ? 1 : 0;
}
template <class T>
void ArrayFree(GrowArray<T>* a) {
  if (a != nullptr) a->Free();
}
template <class T>
std::size_t ArrayBytes(const GrowArray<T>* a) {
  return a != nullptr ? a->Bytes() : 0;
}

// One attribute list: runs covering characters 0 on, in order.
struct AttrRunList {
  GrowArray<AttrRun> runs;
  int count = 0;     // runs in use
  int fallback = 0;  // the value when nothing is recorded
};

// Sets visible character n to value (see attribute_runs.cpp). 1, or 0 when the list
// cannot grow.
int RecordAttrRun(AttrRunList& list, int n, int value);
// The value at character max(n, 0); beyond the end the last run's; empty: the fallback.
int AttrAt(const AttrRunList& list, int n);
// The runs in use.
std::span<const AttrRun> AttrRuns(const AttrRunList& list);
// Characters the runs cover.
int64_t AttrRunTotal(const AttrRunList& list);

// The five lists of the job.
int RecordColourRun(int n, int value);
int RecordFontRun(int n, int value);
int RecordSubSuperRun(int n, int value);
int RecordUnderlineRun(int n, int value);
int RecordIndentRun(int n, int value);
int GetColourRunAt(int n);
int GetFontRunAt(int n);
int GetSubSuperAt(int n);
int GetUnderlineRunAt(int n);
int GetIndentRunAt(int n);
const AttrRunList& ColourRuns();
const AttrRunList& FontRuns();
const AttrRunList& SubSuperRuns();
const AttrRunList& UnderlineRuns();
const AttrRunList& IndentRuns();
// Whether any of the five lists above has a run recorded: asked for every field drawn, in
// one call.
bool AnyAttributeRuns();

// Each create makes its list with room for one run and none recorded: 0, or -99 after
// message -163 with the creator's name.
int CreateFontStructures();
void FreeFontStructures();
void ClearFontRuns();
int CreateUnderlineStructures();
void FreeUnderlineStructures();
void ClearUnderlineRuns();
int CreateSubSuperStructures();
void FreeSubSuperStructures();
void ClearSubSuperRuns();
int CreateColourStructures();
void FreeColourStructures();
void ClearColourRuns();
int CreateIndentRunStructures();
void FreeIndentRunStructures();
void ClearIndentRuns();
// The five clears above in one call, as every new field and every field drawn makes them.
void ClearAttributeRuns();
