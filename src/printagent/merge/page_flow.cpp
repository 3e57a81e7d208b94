#include "printagent/merge/page_flow.h"

#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "printagent/merge/string_pool.h"

int NextPageIndex() {
  const JobState& j = Job();
  const int count = static_cast<int>(j.formpages.size());
  if (j.curpage >= 0 && j.curpage == j.repeatpage) return j.curpage;
  const int next = j.curpage + 1;
  return next >= count ? 0 : next;
}

int NextFormPage() { return ReportNotBuilt("Page end"); }

void FreePageFieldData() {
  for (FormPage& p : Job().formpages) {
    p.fields.clear();
    p.fieldsLoaded = false;
  }
  FreeFieldDetails();
  StrPoolFree();
}
