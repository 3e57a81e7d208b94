#include "printagent/render/line_rules.h"

#include "printagent/merge/not_built.h"

int DrawLineAsRule(int, int, int, int, int, int) { return ReportNotBuilt("DrawLineAsRule"); }
