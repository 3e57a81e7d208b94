#include "printagent/merge/attribute_runs.h"

#include <string>

#include "runtime/log.h"

namespace {

constexpr int kRunGrowth = 10;

struct RunLists {
  AttrRunList font{{}, 0, -1};
  AttrRunList underline;
  AttrRunList subSuper;
  AttrRunList colour;
  AttrRunList indent;
};
RunLists g_runs;

int Create(AttrRunList& list, const char* creator) {
  list.count = 0;
  if (ArrayCreate(list.runs, kRunGrowth, 1) == 0) {
    MsgReportStr(-163, (std::string(creator) + "()").c_str());
    return -99;
  }
  return 0;
}

void Free(AttrRunList& list) {
  ArrayFree(&list.runs);
  list.count = 0;
}

// Opens a gap of `gap` runs at index at (the array has room).
void OpenGap(AttrRunList& list, int at, int gap) {
  for (int i = list.count - 1; i >= at; --i) list.runs[static_cast<std::size_t>(i + gap)] = list.runs[static_cast<std::size_t>(i)];
  list.count += gap;
}

void RemoveRun(AttrRunList& list, int at) {
  for (int i = at; i + 1 < list.count; ++i) list.runs[static_cast<std::size_t>(i)] = list.runs[static_cast<std::size_t>(i + 1)];
  --list.count;
}

// Joins run at with its neighbours where their values agree, so that a list edited
// character by character stays short.
void MergeAround(AttrRunList& list, int at) {
  auto run = [&](int i) -> AttrRun& { return list.runs[static_cast<std::size_t>(i)]; };
  if (at + 1 < list.count && run(at).value == run(at + 1).value) {
    run(at).count += run(at + 1).count;
    RemoveRun(list, at + 1);
  }
  if (at > 0 && run(at - 1).value == run(at).value) {
    run(at - 1).count += run(at).count;
    RemoveRun(list, at);
  }
}

}  // namespace

int64_t AttrRunTotal(const AttrRunList& list) {
  int64_t total = 0;
  for (int i = 0; i < list.count; ++i) total += list.runs[static_cast<std::size_t>(i)].count;
  return total;
}

std::span<const AttrRun> AttrRuns(const AttrRunList& list) {
  return {list.runs.data(), static_cast<std::size_t>(list.count)};
}

int RecordAttrRun(AttrRunList& list, int n, int value) {
  if (n < 0) return 1;
  auto run = [&](int i) -> AttrRun& { return list.runs[static_cast<std::size_t>(i)]; };
  // The run holding n, and where it starts.
  int64_t start = 0;
  int r = 0;
  for (; r < list.count; ++r) {
    if (n < start + run(r).count) break;
    start += run(r).count;
  }
  // At or past the end: the last run grows, or a run covering the gap up to n is added.
  if (r == list.count) {
    if (list.count > 0 && run(list.count - 1).value == value) {
      run(list.count - 1).count += static_cast<int>(n - start + 1);
      return 1;
    }
    if (!list.runs.Ensure(static_cast<std::size_t>(list.count) + 1)) return 0;
    run(list.count) = AttrRun{static_cast<int>(n - start + 1), value};
    ++list.count;
    return 1;
  }
  if (run(r).value == value) return 1;
  // Inside the list: character n alone takes the new value, the total stays.
  if (!list.runs.Ensure(static_cast<std::size_t>(list.count) + 2)) return 0;
  const int before = static_cast<int>(n - start);
  const int after = run(r).count - before - 1;
  const int oldValue = run(r).value;
  if (before == 0 && after == 0) {
    run(r).value = value;
    MergeAround(list, r);
  } else if (before == 0) {
    OpenGap(list, r, 1);
    run(r) = AttrRun{1, value};
    run(r + 1) = AttrRun{after, oldValue};
    MergeAround(list, r);
  } else if (after == 0) {
    OpenGap(list, r + 1, 1);
    run(r) = AttrRun{before, oldValue};
    run(r + 1) = AttrRun{1, value};
    MergeAround(list, r + 1);
  } else {
    OpenGap(list, r + 1, 2);
    run(r) = AttrRun{before, oldValue};
    run(r + 1) = AttrRun{1, value};
    run(r + 2) = AttrRun{after, oldValue};
  }
  return 1;
}

int AttrAt(const AttrRunList& list, int n) {
  if (list.count == 0) return list.fallback;
  const int64_t k = n < 0 ? 0 : n;
  int64_t end = 0;
  for (int i = 0; i < list.count; ++i) {
    end += list.runs[static_cast<std::size_t>(i)].count;
    if (k < end) return list.runs[static_cast<std::size_t>(i)].value;
  }
  return list.runs[static_cast<std::size_t>(list.count - 1)].value;
}

int RecordColourRun(int n, int value) { return RecordAttrRun(g_runs.colour, n, value); }
int RecordFontRun(int n, int value) { return RecordAttrRun(g_runs.font, n, value); }
int RecordSubSuperRun(int n, int value) { return RecordAttrRun(g_runs.subSuper, n, value); }
int RecordUnderlineRun(int n, int value) { return RecordAttrRun(g_runs.underline, n, value); }
int RecordIndentRun(int n, int value) { return RecordAttrRun(g_runs.indent, n, value); }
int GetColourRunAt(int n) { return AttrAt(g_runs.colour, n); }
int GetFontRunAt(int n) { return AttrAt(g_runs.font, n); }
int GetSubSuperAt(int n) { return AttrAt(g_runs.subSuper, n); }
int GetUnderlineRunAt(int n) { return AttrAt(g_runs.underline, n); }
int GetIndentRunAt(int n) { return AttrAt(g_runs.indent, n); }
const AttrRunList& ColourRuns() { return g_runs.colour; }
const AttrRunList& FontRuns() { return g_runs.font; }
const AttrRunList& SubSuperRuns() { return g_runs.subSuper; }
const AttrRunList& UnderlineRuns() { return g_runs.underline; }
const AttrRunList& IndentRuns() { return g_runs.indent; }
bool AnyAttributeRuns() {
  return (g_runs.font.count | g_runs.underline.count | g_runs.colour.count | g_runs.indent.count |
          g_runs.subSuper.count) != 0;
}

int CreateFontStructures() { return Create(g_runs.font, "CreateFontStructures"); }
void FreeFontStructures() { Free(g_runs.font); }
void ClearFontRuns() { g_runs.font.count = 0; }
int CreateUnderlineStructures() { return Create(g_runs.underline, "CreateUnderlineStructures"); }
void FreeUnderlineStructures() { Free(g_runs.underline); }
void ClearUnderlineRuns() { g_runs.underline.count = 0; }
int CreateSubSuperStructures() { return Create(g_runs.subSuper, "CreateSubSuperStructures"); }
void FreeSubSuperStructures() { Free(g_runs.subSuper); }
void ClearSubSuperRuns() { g_runs.subSuper.count = 0; }
int CreateColourStructures() { return Create(g_runs.colour, "CreateColourStructures"); }
void FreeColourStructures() { Free(g_runs.colour); }
namespace {
// Of internal linkage, so that ClearAttributeRuns has it inline.
void ClearColours() {
  // The first run's value goes back to colour 0 as well, so that a stale colour can never
  // be read through an empty list.
  if (g_runs.colour.runs.capacity() > 0) g_runs.colour.runs[0].value = 0;
  g_runs.colour.count = 0;
}
}  // namespace
void ClearColourRuns() { ClearColours(); }
int CreateIndentRunStructures() { return Create(g_runs.indent, "CreateIndentStructures"); }
void FreeIndentRunStructures() { Free(g_runs.indent); }
void ClearIndentRuns() { g_runs.indent.count = 0; }
void ClearAttributeRuns() {
  // The clears above, written out: a function of external linkage is not inlined into
  // another of its file (the code is position-independent).
  g_runs.indent.count = 0;
  g_runs.underline.count = 0;
  g_runs.subSuper.count = 0;
  ClearColours();
  g_runs.font.count = 0;
}
