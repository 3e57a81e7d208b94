// Small accessors of the form's regular font table that the text layout and drawing use.
// An index outside the table gives 0 (false for IsAsianFont, -1 for the point size).
#pragma once

int GetFontCharPitch(int font);  // character width in dots
int GetFontLinePitch(int font);  // line height in dots
int GetFontPointSize(int font);  // tenths of a point; -1 when the form has no font list
int GetFontSymSet(int font);
bool IsAsianFont(int font);
