#include "printagent/merge/not_built.h"

#include "runtime/log.h"

int ReportNotBuilt(const char* what) {
  MsgReportStr(-650, what);
  return -99;
}
