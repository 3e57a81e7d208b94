// The format stack of the in-line text language (one level per nesting of in-line
// format commands: font, underline, offset, colour), the indent structures and the
// variable-leading mode. The commands that push and pop levels come with the in-line
// text language; this module creates the job's structures in their starting state.
#pragma once

struct FormatLevel {
  int font = -1;
  int underline = 0;
  int offset = 0;
  int colour = 0;
};

// Level 0 {font -1, underline 0, offset 0, colour 0}, index 0, no saved stacks. 0.
int CreateFormatStructures();
void FreeFormatStructures();
// The indent level 0 and an empty indent run list. 0.
int CreateIndentStructures();
void FreeIndentStructures();
// 0, 1 or 2: the line advance mode the text layout uses; 0 at job start.
int GetVariableLeadingMode();
void SetVariableLeadingMode(int mode);
// Clears the per-job in-line text state (job start).
void ResetInlineTextState();
