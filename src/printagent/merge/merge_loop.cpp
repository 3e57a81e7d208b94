#include "printagent/merge/merge_loop.h"

#include "printagent/merge/not_built.h"

int MergeData(const OptText& /*preamble*/, const OptText& /*data*/) {
  return ReportNotBuilt("Reading the data stream");
}
