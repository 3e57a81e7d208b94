/*
 * Computes the lines of underlines and strike-throughs but draws nothing. The INI inch values
 * become dots once, at first use, and are kept unscaled; for each run, the decoration word and
 * those values give a list of lines, which DrawTextRun then prints as rules.
 */
#include "printagent/render/text_decorations.h"

#include <charconv>
#include <optional>
#include <string>

#include "printagent/merge/nocase.h"
#include "runtime/profile.h"

namespace {

constexpr int kIntermecIPL = 93;

// The key as dots, or none when it is empty or no number.
std::optional<int> Dots(const char* key, int resolution) {
  const std::string text = ProfileGetString("Special", key);
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  double inches = 0;
  const char* first = text.data() + b;
  // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), inches);
  if (ec != std::errc() || end == first) return std::nullopt;
  return static_cast<int>(inches * resolution + 0.5);
}

}  // namespace

DecorationSettings ReadDecorationSettings(int R) {
  DecorationSettings s;
  auto atLeastOne = [&](const char* key, int def) {
    const std::optional<int> v = Dots(key, R);
    // 0.001 inch at 300 dots gives 0 and so falls back to the default.
    return v && *v >= 1 ? *v : def;
  };
  s.underlineThickness = atLeastOne("UnderlineThickness", static_cast<int>(R * 0.009 + 0.5));
  const std::optional<int> ud = Dots("UnderlineDistance", R);
  // Needs the thickness read above: the distance runs to the line's centre. At 300 dots, 4.2 + 1.5
  // + 0.5 gives 6.
  s.underlineDistance = ud ? *ud : static_cast<int>(R * 0.014 + s.underlineThickness / 2.0 + 0.5);
  s.strikeThickness = atLeastOne("StrikeThroughThickness", s.underlineThickness);
  const std::optional<int> sd = Dots("StrikeThroughDistance", R);
  s.strikeDistance = sd ? *sd : static_cast<int>(R * 0.025 + 0.5);
  s.doubleDistance = atLeastOne("DoubleUnderlineDistance", static_cast<int>(R * 0.02 + 0.5));
  const std::string scale = ProfileGetString("Special", "ScaleToFont", "no");
  s.scaleToFont = CompareNoCase(scale, "yes") == 0;
  return s;
}

const DecorationSettings& TextDecorationSettings(int resolution) {
  // The first call's resolution decides; later arguments have no effect.
  static const DecorationSettings settings = ReadDecorationSettings(resolution);
  return settings;
}

std::vector<DecorationLine> DecorationLines(const DecorationSettings& s, int D, int x, int y, int textWidth,
                                            int runWidth, int pointSize, int linePitch, int language) {
  auto scaled = [&](int v) { return s.scaleToFont && pointSize > 0 ? static_cast<int>(v * static_cast<long>(pointSize) / 100) : v; };
  int ud = s.underlineDistance, dd = s.doubleDistance;
  // Replaced before scaling, so the line pitch is scaled too.
  if (language == kIntermecIPL) ud = dd = linePitch;
  const int ut = scaled(s.underlineThickness), st = scaled(s.strikeThickness);
  ud = scaled(ud);
  dd = scaled(dd);
  const int sd = scaled(s.strikeDistance);
  std::vector<DecorationLine> lines;
  if ((D & 7) != 0) {
    // Bit 1 wins over 2 and 4: D = 5 gives two lines as long as the text.
    const int length = (D & 1) != 0 ? textWidth : runWidth;
    lines.push_back({x, y + ud, length, ut});
    if ((D & 4) != 0) lines.push_back({x, y + ud + dd, length, ut});
  }
  if ((D & 8) != 0) lines.push_back({x, y - sd, runWidth, st});
  // Centres lie two thicknesses apart, leaving a gap of one: sd 8 and st 3 give 11 and 5 above the
  // baseline.
  if ((D & 16) != 0) {
    lines.push_back({x, y - sd - st, runWidth, st});
    lines.push_back({x, y - sd + st, runWidth, st});
  }
  return lines;
}
