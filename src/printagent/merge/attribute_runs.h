// Attribute runs of the text being laid out: where the font, the underline word, the
// sub- and superscript offset and the colour change inside a field's text. The in-line
// commands that record runs come with the in-line text language; this module creates the
// job's run lists, each with room for one run and none recorded.
#pragma once

int CreateFontStructures();
void FreeFontStructures();
int CreateUnderlineStructures();
void FreeUnderlineStructures();
int CreateSubSuperStructures();
void FreeSubSuperStructures();
int CreateColourStructures();
void FreeColourStructures();
