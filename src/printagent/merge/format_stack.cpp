#include "printagent/merge/format_stack.h"

#include <vector>

namespace {

struct FormatStackState {
  std::vector<FormatLevel> levels;
  int index = 0;
  std::vector<std::vector<FormatLevel>> saved;
  int indentLevel = 0;
  std::vector<int> indentRuns;
  int variableLeading = 0;
};
FormatStackState g_format;

}  // namespace

int CreateFormatStructures() {
  g_format.levels.assign(1, FormatLevel{});
  g_format.index = 0;
  g_format.saved.clear();
  return 0;
}

void FreeFormatStructures() {
  g_format.levels = {};
  g_format.saved = {};
  g_format.index = 0;
}

int CreateIndentStructures() {
  g_format.indentLevel = 0;
  g_format.indentRuns.clear();
  g_format.indentRuns.reserve(1);
  return 0;
}

void FreeIndentStructures() {
  g_format.indentRuns = {};
  g_format.indentLevel = 0;
}

int GetVariableLeadingMode() { return g_format.variableLeading; }
void SetVariableLeadingMode(int mode) { g_format.variableLeading = mode; }
void ResetInlineTextState() { g_format.variableLeading = 0; }
