#include "printagent/merge/attribute_runs.h"

#include <vector>

namespace {

struct AttributeRun {
  int position = 0;
  int value = 0;
};

struct RunLists {
  std::vector<AttributeRun> font, underline, subSuper, colour;
};
RunLists g_runs;

int Create(std::vector<AttributeRun>& list) {
  list.clear();
  list.reserve(1);
  return 0;
}

}  // namespace

int CreateFontStructures() { return Create(g_runs.font); }
void FreeFontStructures() { g_runs.font = {}; }
int CreateUnderlineStructures() { return Create(g_runs.underline); }
void FreeUnderlineStructures() { g_runs.underline = {}; }
int CreateSubSuperStructures() { return Create(g_runs.subSuper); }
void FreeSubSuperStructures() { g_runs.subSuper = {}; }
int CreateColourStructures() { return Create(g_runs.colour); }
void FreeColourStructures() { g_runs.colour = {}; }
