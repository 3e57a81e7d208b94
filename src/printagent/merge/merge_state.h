// The merge loop's own state between its steps (merge_loop.cpp and merge_records.cpp).
#pragma once

#include <optional>
#include <string>

#include "printagent/merge/options.h"

struct MergeLoopState {
  MergeOptions savedActive;  // the layers as the job's form was set up
  MergeOptions savedForm;
  MergeOptions savedJob;
  OptText savedName;
  int lastResult = 0;
  std::optional<std::string> pushedBack;  // a record to read again
  bool pushedBackLineFeed = false;
  bool replaying = false;  // a later part of a multi-part form is being read
  bool faxBlockOpen = false;
  bool faxBlockClosed = false;
};

// The process's one merge loop state, a global rather than a function's static, so that
// the steps that ask for it on every record reach it without a call or a first-use guard.
// Nothing asks for it while globals are made.
extern MergeLoopState g_mergeLoopState;
inline MergeLoopState& LoopState() { return g_mergeLoopState; }
