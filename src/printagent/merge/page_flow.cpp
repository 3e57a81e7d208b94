#include "printagent/merge/page_flow.h"

#include "printagent/merge/not_built.h"

int NextFormPage() { return ReportNotBuilt("Page sequencing"); }
