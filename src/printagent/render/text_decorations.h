// Underline and strike-through of text runs. The settings come from the INI section
// [Special], in inches:
//
// | key | default (empty or below 1 dot) |
// |---|---|
// | UnderlineThickness | resolution x 0.009 + 0.5 |
// | UnderlineDistance (below the baseline) | resolution x 0.014 + thickness / 2 + 0.5 (empty only) |
// | StrikeThroughThickness | the underline thickness |
// | StrikeThroughDistance (above the baseline) | resolution x 0.025 + 0.5 (empty only) |
// | DoubleUnderlineDistance (between the two lines) | resolution x 0.02 + 0.5 |
// | ScaleToFont | "no"; "yes" scales each value by the font's point size in tenths x 0.01 |
//
// An inch value becomes dots as value x resolution + 0.5, truncated. Numbers are read
// with '.' as the decimal point whatever the locale.
#pragma once

#include <vector>

struct DecorationSettings {
  int underlineThickness = 0;
  int underlineDistance = 0;
  int strikeThickness = 0;
  int strikeDistance = 0;
  int doubleDistance = 0;
  bool scaleToFont = false;
};

// Reads the settings for the vertical resolution.
DecorationSettings ReadDecorationSettings(int resolution);
// The settings of the process, read on first use.
const DecorationSettings& TextDecorationSettings(int resolution);

struct DecorationLine {
  int x = 0;
  int y = 0;  // centre of the line
  int length = 0;
  int thickness = 0;
};

// The lines of decoration word D (1 underline the text, 2 the run, 4 double underline; 8
// one strike-through, 16 two) for a run at x with baseline y. textWidth is the text
// without trailing blanks, runWidth the whole run; pointSize (tenths) scales when the
// settings ask; linePitch replaces the underline distances on Intermec IPL.
std::vector<DecorationLine> DecorationLines(const DecorationSettings& s, int D, int x, int y, int textWidth,
                                            int runWidth, int pointSize, int linePitch, int outputLanguage);
