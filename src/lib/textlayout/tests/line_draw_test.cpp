// Line drawing: what a line asks of the driver (read from the recording driver, x values
// from Liberation Sans's advances in the font file) and what lands on a headless window
// (compared by ImageMagick): selection colours, transparent runs, the right limit and the
// clip, underlines and strike-out, embedded objects, accented text.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "lib/textlayout/tests/draw_fixture.h"
#include "lib/textlayout/text_selection.h"

namespace {

using W = SansFont;

// What the recording driver wrote for the lines of a display drawn within clip (the
// stream's extent when null).
std::vector<std::string> Drawn(ShownText& t, const qvTextSelection* sel = nullptr, const qvRect* clip = nullptr) {
  AttrRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  if (clip) t.display->GfxDraw(env, *clip, sel, nullptr);
  else t.display->GfxDraw(env, *t.display->Extent(), sel, nullptr);
  return driver.All();
}

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : log) {
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  }
  return out;
}

// The characters drawn and where, "c@x,y".
std::vector<std::string> Texts(const std::vector<std::string>& log) {
  static const std::regex text(R"re(^text "(.*)" at (-?\d+,-?\d+) mode 0$)re");
  std::vector<std::string> out;
  std::smatch m;
  for (const std::string& s : log) {
    if (std::regex_match(s, m, text)) out.push_back(m[1].str() + "@" + m[2].str());
  }
  return out;
}

// "c@x,y" for the characters of text from x0 on the baseline y, at Liberation Sans advances.
std::vector<std::string> At(const std::u16string& text, int32_t x0, int32_t y, const std::vector<std::string>& shown) {
  std::vector<std::string> out;
  int32_t x = x0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u' ') out.push_back(shown[i] + "@" + std::to_string(x) + "," + std::to_string(y));
    x += W::Width(text.substr(i, 1));
  }
  return out;
}

std::vector<std::string> Chars(const std::u16string& text) {
  std::vector<std::string> out;
  for (char16_t c : text) out.push_back(std::string(static_cast<const char*>(qvString(std::u16string(1, c).c_str()))));
  return out;
}

// The filled rectangles with the fill colour before each: "r,g,b l..r".
std::vector<std::string> Fills(const std::vector<std::string>& log) {
  static const std::regex fill(R"re(^fill (-?\d+),-?\d+ (-?\d+),-?\d+ = .*)re");
  std::vector<std::string> out;
  std::string colour;
  std::smatch m;
  for (const std::string& s : log) {
    if (s.rfind("fill attr ", 0) == 0) colour = s.substr(10);
    else if (std::regex_match(s, m, fill)) out.push_back(colour + " " + m[1].str() + ".." + m[2].str());
  }
  return out;
}

struct Deco {
  int32_t x1, x2, y, width;
};

// The lines drawn, with the line width set before each.
std::vector<Deco> Lines(const std::vector<std::string>& log) {
  static const std::regex line(R"re(^line (-?\d+),(-?\d+) (-?\d+),(-?\d+) = .*)re");
  std::vector<Deco> out;
  int32_t width = 0;
  std::smatch m;
  for (const std::string& s : log) {
    if (s.rfind("line attr ", 0) == 0 && s != "line attr none") width = std::stoi(s.substr(10));
    else if (std::regex_match(s, m, line)) out.push_back({std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[2]), width});
  }
  return out;
}


// Within one count of 1/72,000 in (the spans round each step).
::testing::AssertionResult Near(int32_t got, double want) {
  if (got >= want - 1.0 && got <= want + 1.0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " is not " << want;
}

TEST(LineDraw, ASelectionColoursItsWordOnly) {
  SansFont sans;
  ShownText t(sans, u"abc def ghi", In(3));
  qvTextSelection sel(qvTextRange(t.stream.get(), t.At(4), t.At(7)));
  sel.Colour(qvGfxColour(255, 0, 0, 255));
  sel.ColourBg(qvGfxColour(255, 255, 0, 255));
  const std::vector<std::string> log = Drawn(t, &sel);
  const int32_t a = W::Width(u"abc "), b = W::Width(u"abc def"), c = W::Width(u"abc def ghi");
  EXPECT_EQ(Fills(log), (std::vector<std::string>{"255,255,255 0.." + std::to_string(a),
                                                   "255,255,0 " + std::to_string(a) + ".." + std::to_string(b),
                                                   "255,255,255 " + std::to_string(b) + ".." + std::to_string(c)}));
  std::vector<std::string> attrs = Only(log, "text attr ");
  std::erase(attrs, "text attr none");  // the driver's defaults when attached
  EXPECT_EQ(attrs, (std::vector<std::string>{"text attr 0,0,0 on 255,255,255", "text attr 255,0,0 on 255,255,0",
                                             "text attr 0,0,0 on 255,255,255"}));
  const int32_t y = V(t.Line(0).Metrics().BaselineOffset());
  EXPECT_EQ(Texts(log), At(u"abc def ghi", 0, y, Chars(u"abc def ghi")));

  // On a window the selected word's box turns yellow and nothing else changes.
  ImageDir dir;
  HeadlessWindow plain(200, 30), selected(200, 30);
  t.display->GfxDraw(plain.Env(), nullptr);
  t.display->GfxDraw(selected.Env(), *t.display->Extent(), &sel, nullptr);
  plain.Write(dir.Path("plain.ppm"));
  selected.Write(dir.Path("selected.ppm"));
  const int left = a / kWindowPx, right = (b + kWindowPx - 1) / kWindowPx;
  EXPECT_EQ(dir.Differing("plain.ppm", "selected.ppm", std::to_string(left) + "x30+0+0"), 0);
  EXPECT_EQ(dir.Differing("plain.ppm", "selected.ppm", std::to_string(200 - right) + "x30+" + std::to_string(right) + "+0"), 0);
  int w = 0;
  const std::vector<uint32_t> px = selected.Pixels(&w);
  long yellow = 0, yellowOutside = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    const int x = static_cast<int>(i % static_cast<size_t>(w));
    if (px[i] != 0xFFFF00u) continue;
    if (x >= left && x < right) ++yellow;
    else ++yellowOutside;
  }
  EXPECT_GT(yellow, (right - left) * V(t.Line(0).Height()) / kWindowPx / 2);
  EXPECT_EQ(yellowOutside, 0);
}

// A transparent run fills nothing, whatever its background colour: the window shows what
// a white background shows.
TEST(LineDraw, ATransparentAttributeFillsNothing) {
  SansFont sans;
  struct Case {
    int transparent;
    qvGfxColour background;
    std::vector<std::string> fills;
  } cases[] = {
      {1, qvGfxColour(0, 255, 0, 255), {}},
      {0, qvGfxColour(0, 255, 0, 255), {"0,255,0 0.." + std::to_string(W::Width(u"ab cd"))}},
  };
  ImageDir dir;
  ShownText white(sans, u"ab cd", In(3));
  HeadlessWindow reference(120, 30);
  white.display->GfxDraw(reference.Env(), nullptr);
  reference.Write(dir.Path("white.ppm"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    ShownText t(sans, u"ab cd", In(3));
    qvTextAttr a;
    a.ColourBg(cases[i].background);
    a.Transparent(cases[i].transparent);
    t.Attribute(0, 5, a);
    EXPECT_EQ(Fills(Drawn(t)), cases[i].fills) << i;
    HeadlessWindow window(120, 30);
    t.display->GfxDraw(window.Env(), nullptr);
    window.Write(dir.Path("case.ppm"));
    EXPECT_EQ(dir.Differing("white.ppm", "case.ppm") == 0, cases[i].transparent == 1) << i;
  }
}

// A wrapped line's spaces past its right limit are neither filled nor underlined, and on
// the window nothing of the background shows there.
TEST(LineDraw, SpacesPastTheRightLimitAreNeitherFilledNorDrawn) {
  SansFont sans;
  const int32_t limit = W::Width(u"ab  ") + 1;
  ShownText t(sans, u"ab      cd", In72(limit));
  qvTextAttr a = Underlined(2);
  a.ColourBg(qvGfxColour(0, 255, 0, 255));
  t.Attribute(0, 10, a);
  ASSERT_EQ(t.display->LineCount(), 2u);
  const std::vector<std::string> log = Drawn(t);
  EXPECT_EQ(Fills(log), (std::vector<std::string>{"0,255,0 0.." + std::to_string(W::Width(u"ab  ")),
                                                   "0,255,0 0.." + std::to_string(W::Width(u"cd"))}));
  const std::vector<Deco> lines = Lines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x1, 0);
  EXPECT_EQ(lines[0].x2, W::Width(u"ab"));

  HeadlessWindow window(200, 60);
  t.display->GfxDraw(window.Env(), nullptr);
  int w = 0;
  const std::vector<uint32_t> px = window.Pixels(&w);
  const int right = (W::Width(u"ab  ") + kWindowPx - 1) / kWindowPx + 1;
  const int bottom = V(t.Line(0).Bottom()) / kWindowPx;
  long greenPast = 0, greenBefore = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    const int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
    if (px[i] != 0x00FF00u || y >= bottom) continue;
    if (x > right) ++greenPast;
    else ++greenBefore;
  }
  EXPECT_EQ(greenPast, 0);
  EXPECT_GT(greenBefore, 0);
}

// A word reaching past the clip's right edge is drawn (the driver clips it); the walk
// stops at the first space beyond the edge.
TEST(LineDraw, TheClipEndsTheWalkAtTheFirstSpaceBeyondIt) {
  SansFont sans;
  ShownText t(sans, u"abc def ghi", In(3));
  const qvRect clip(In72(0), In72(0), In72(W::Width(u"abc d") + 1), In(1));
  const std::vector<std::string> log = Drawn(t, nullptr, &clip);
  const int32_t y = V(t.Line(0).Metrics().BaselineOffset());
  EXPECT_EQ(Texts(log), At(u"abc de", 0, y, Chars(u"abc de")));
  EXPECT_EQ(Fills(log), (std::vector<std::string>{"255,255,255 0.." + std::to_string(W::Width(u"abc de"))}));
}

// Underlines: a single line under the run, words only under each word, double lines, and
// a run ended by an attribute change (spaces included) or by the line's end (trailing
// spaces left out). A single line is 0.16 descents thick, centred 0.48 below the baseline.
TEST(LineDraw, Underlines) {
  SansFont sans;
  struct Case {
    const char16_t* text;
    uint32_t code;
    unsigned from, to;
    std::vector<std::pair<const char16_t*, const char16_t*>> spans;  // each line from the end of one text to another
    int doubled;
  } cases[] = {
      {u"ab cd", 2, 0, 5, {{u"", u"ab cd"}}, 0},
      {u"ab cd", 3, 0, 5, {{u"", u"ab"}, {u"ab ", u"ab cd"}}, 0},
      {u"ab cd", 18, 0, 5, {{u"", u"ab cd"}}, 1},
      {u"ab cd", 19, 0, 5, {{u"", u"ab"}, {u"ab ", u"ab cd"}}, 1},
      {u"ab cd", 2, 0, 3, {{u"", u"ab "}}, 0},
      {u"ab cd  ", 2, 0, 7, {{u"", u"ab cd"}}, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ShownText t(sans, c.text, In(3));
    t.Attribute(c.from, c.to, Underlined(c.code));
    const std::vector<Deco> lines = Lines(Drawn(t));
    const qvTextLineMetrics& m = t.Line(0).Metrics();
    const double d = V(m.descent), base = V(m.BaselineOffset());
    ASSERT_EQ(lines.size(), c.spans.size() * (c.doubled ? 2 : 1)) << i;
    for (size_t k = 0; k < lines.size(); ++k) {
      const auto& span = c.spans[c.doubled ? k / 2 : k];
      EXPECT_EQ(lines[k].x1, W::Width(span.first)) << i << " line " << k;
      EXPECT_EQ(lines[k].x2, W::Width(span.second)) << i << " line " << k;
      const double centre = c.doubled ? (k % 2 ? 0.94 : 0.44) : 0.48;
      EXPECT_TRUE(Near(lines[k].y, base + d * centre)) << i << " line " << k;
      EXPECT_TRUE(Near(lines[k].width, d * (c.doubled ? 0.08 : 0.16))) << i << " line " << k;
    }
  }
}

// Strike-out switched off after the first word ends there: 0.04 ascents thick, centred
// 0.38 ascents above the baseline.
TEST(LineDraw, StrikeOutEndsWhereItIsSwitchedOff) {
  SansFont sans;
  ShownText t(sans, u"abc def", In(3));
  t.Attribute(0, 3, StruckOut(1));
  const std::vector<Deco> lines = Lines(Drawn(t));
  const qvTextLineMetrics& m = t.Line(0).Metrics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x1, 0);
  EXPECT_EQ(lines[0].x2, W::Width(u"abc"));
  EXPECT_TRUE(Near(lines[0].y, V(m.BaselineOffset()) - V(m.ascent) * 0.38));
  EXPECT_TRUE(Near(lines[0].width, V(m.ascent) * 0.04));
}

// An object that fills its own box and leaves the driver without font and attribute.
class BoxEmbed : public FixedEmbed {
 public:
  using FixedEmbed::FixedEmbed;
  qvTextEmbed* Clone() const override {
    auto* copy = new BoxEmbed(Width(), Height());
    copy->embedAt = embedAt;
    return copy;
  }
  void GfxDraw(qvGfxEnv& env) override {
    FixedEmbed::GfxDraw(env);
    qvGfxDriver* d = env.DriverAttach();
    d->FillAttr(&fill_);
    d->RelFillRect(qvRect(In72(0), In72(0), Width(), Height()), qvGfxDriver::DrawNormal);
    d->FillAttr(nullptr);
    d->Font(nullptr);
    d->TextAttr(nullptr);
    env.DriverDetach();
  }

 private:
  qvGfxFillAttr fill_{qvGfxAttr::StyleSolid, 100, qvGfxColour(0, 0, 255, 255), qvGfxColour(0, 0, 255, 255)};
};

// An object stands on the baseline, on the line's bottom or hangs from its top; after it
// the driver has the surrounding text's font and attribute again, and the next character
// follows the object.
TEST(LineDraw, AnEmbeddedObjectStandsWhereItSaysAndTheTextFollows) {
  SansFont sans;
  for (int embedAt : {0, 2, 1}) {
    ShownText t(sans, u"abcd", In(3));
    BoxEmbed model(Pt(20), Pt(30));
    model.embedAt = embedAt;
    auto* object = static_cast<BoxEmbed*>(qvTextPosn(t.stream.get(), t.At(2), qvTextPosnBase::PosnAdvance).Insert(&model));
    ASSERT_NE(object, nullptr);
    const qvTextDispLine& line = t.Line(0);
    const int32_t x = W::Width(u"ab"), w = V(Pt(20)), h = V(Pt(30));
    const int32_t top = embedAt == 0 ? V(line.Metrics().BaselineOffset()) - h : embedAt == 2 ? V(line.Height()) - h : 0;
    const std::vector<std::string> log = Drawn(t);
    const std::string box = "fill " + std::to_string(x) + "," + std::to_string(top) + " " + std::to_string(x + w) + "," +
                            std::to_string(top + h);
    size_t at = 0;
    while (at < log.size() && log[at].rfind(box, 0) != 0) ++at;
    ASSERT_LT(at + 5, log.size()) << embedAt;
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(at) + 1, log.begin() + static_cast<long>(at) + 5),
              (std::vector<std::string>{"fill attr none", "font none", "text attr none", "font 12000"}))
        << embedAt;
    EXPECT_EQ(log[at + 5], "text attr 0,0,0 on 255,255,255") << embedAt;
    const int32_t y = V(line.Metrics().BaselineOffset());
    EXPECT_EQ(Texts(log)[2], "c@" + std::to_string(x + w) + "," + std::to_string(y)) << embedAt;
    EXPECT_EQ(object->draws, 1) << embedAt;
  }
}

// Characters drawn one by one at the font file's advances, each text from x 0 on its
// baseline: what the line drawing must match.
void DrawAtAdvances(qvGfxEnv& env, const qvGfxFont* font, const std::vector<std::pair<std::u16string, int32_t>>& texts) {
  qvGfxDriver* d = env.DriverAttach();
  d->Font(font);
  d->Mode(qvGfxDriver::ModeTransparent);
  for (const auto& [text, y] : texts) {
    int32_t x = 0;
    for (char16_t c : text) {
      d->RelPosition(qvCoordPair(In72(x), In72(y)));
      d->RelText(qvString(std::u16string(1, c).c_str()), qvGfxDriver::DrawNormal);
      x += W::Width(std::u16string(1, c));
    }
  }
  env.DriverDetach();
}

// Accented text breaks where its advances put it and each character lands at its own x:
// the driver is asked for each at the font file's position, and a headless window and a
// 300-dpi page raster match the characters drawn one by one there.
TEST(LineDraw, AccentedTextBreaksAndDrawsWhereTheFontPutsIt) {
  SansFont sans;
  ShownText t(sans, u"Grüße café", In72(W::Width(u"Grüße caf")));
  ASSERT_EQ(t.display->LineCount(), 2u);
  const std::vector<std::string> log = Drawn(t);
  const int32_t y0 = V(t.Line(0).Metrics().BaselineOffset());
  const int32_t y1 = V(t.Line(1).Top() + t.Line(1).Metrics().BaselineOffset());
  std::vector<std::string> want = At(u"Grüße ", 0, y0, Chars(u"Grüße "));
  for (const std::string& s : At(u"café", 0, y1, Chars(u"café"))) want.push_back(s);
  EXPECT_EQ(Texts(log), want);
  const std::vector<std::pair<std::u16string, int32_t>> reference = {{u"Grüße", y0}, {u"café", y1}};

  ImageDir dir;
  HeadlessWindow shown(150, 50), expected(150, 50);
  t.display->GfxDraw(shown.Env(), nullptr);
  shown.Write(dir.Path("shown.ppm"));
  DrawAtAdvances(expected.Env(), sans.attr.Font(), reference);
  expected.Write(dir.Path("expected.ppm"));
  EXPECT_EQ(dir.Differing("shown.ppm", "expected.ppm"), 0);

  const struct Page {
    const char* name;
    std::function<void(qvGfxEnv&)> draw;
  } pages[] = {
      {"page-blank.png", [](qvGfxEnv&) {}},
      {"page-expected.png", [&](qvGfxEnv& env) { DrawAtAdvances(env, sans.attr.Font(), reference); }},
      {"page-shown.png", [&](qvGfxEnv& env) { t.display->GfxDraw(env, nullptr); }},
  };
  for (const Page& p : pages) {
    const HDC page = qvCreateRasterDC(300, 1);
    {
      qvGfxMsEnv env(page, page, 0);
      p.draw(env);
    }
    qvWriteRasterPng(page, dir.Path(p.name).c_str());
    DeleteDC(page);
  }
  EXPECT_EQ(dir.Differing("page-shown.png", "page-expected.png", "600x200+0+0"), 0);
  EXPECT_GT(dir.Differing("page-shown.png", "page-blank.png", "600x200+0+0"), 500);
}

}  // namespace
