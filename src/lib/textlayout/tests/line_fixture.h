// Line engine test support: Liberation Sans (Arial) as a typeface whose advances come
// from the font file through fontTools, and a formatting walk over a stream that hands
// its items to display lines the way the display does.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/graphics/font.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/pool.h"
#include "lib/textlayout/gfx_source.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/textlayout/disp_line.h"
#include "lib/textlayout/tests/layout_fixture.h"
#include "qvserver/tests/e2e/outside_tool.h"

// The font file's advances, in font units, of the characters the tests use.
struct SansAdvances {
  static const SansAdvances& Get() {
    static const SansAdvances a;
    return a;
  }
  int unitsPerEm = 0, ascent = 0, descent = 0;
  std::map<char16_t, int> advance;

 private:
  SansAdvances() {
    const std::string script =
        "from fontTools.ttLib import TTFont\n"
        "f=TTFont('/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf')\n"
        "cm=f.getBestCmap();hm=f['hmtx'];o=f['OS/2']\n"
        "print(f['head'].unitsPerEm,o.usWinAscent,o.usWinDescent)\n"
        "for c in range(32,127):print(c,hm[cm[c]][0])\n"
        "for c in 'äöüßéàÜ':print(ord(c),hm[cm[ord(c)]][0])\n";
    qvtest::ToolRun run = qvtest::RunTool({"/usr/bin/python3", "-c", script});
    if (run.code != 0) {
      ADD_FAILURE() << "fontTools: " << run.out;
      return;
    }
    std::istringstream in(run.out);
    in >> unitsPerEm >> ascent >> descent;
    int c = 0, w = 0;
    while (in >> c >> w) advance[static_cast<char16_t>(c)] = w;
  }
};

// The typeface as the driver stores it (advances at the nominal height) in a graphic
// pool, a mapper over it and a 12-point attribute mapped to it; streams made here resolve
// their fonts through the mapper. Width gives the advance of a text at 12 points, rounded
// per character as the font scales each one (to 1/12,000 in), in 1/72,000 in.
struct SansFont {
  SansFont() {
    const SansAdvances& a = SansAdvances::Get();
    const int em = a.unitsPerEm ? a.unitsPerEm : 2048;
    for (int weight : {400, 700}) {
      qvGfxTypeface face;
      face.Name(qvString(u"Arial")), face.Weight(weight), face.Pitch(qvGfxTypeface::PitchVariable);
      face.Scaleable(1);
      face.Height(Pt(em)), face.Ascent(Pt(a.ascent)), face.Descent(Pt(a.descent)), face.Width(Pt(em / 2));
      for (const auto& [c, w] : a.advance) face.CharWidth(c, Pt(w));
      pool.AddAttr(qvGfxFont(pool.DevInfo(), &face, Pt(12)));
    }
    attr.GfxSource(qvTextGfxSource(&mapper));
    attr.Typeface(qvString(u"Arial")), attr.Size(Pt(12)), attr.Weight(400), attr.Italic(0);
    EXPECT_NE(attr.Font(), nullptr);
  }
  std::unique_ptr<qvTextStream> NewStream() { return std::make_unique<qvTextStream>(qvTextStream(), &mapper, &pool); }
  static int32_t Width(const std::u16string& text) {
    const SansAdvances& a = SansAdvances::Get();
    int32_t sum = 0;
    for (char16_t c : text) {
      // To the nearest count of 1/72,000 in, then to the fonts' width grid of 6 counts.
      const int32_t w = static_cast<int32_t>(12000.0L * a.advance.at(c) / a.unitsPerEm + 0.5L);
      sum += (w + 3) / 6 * 6;
    }
    return sum;
  }
  qvGfxAttrPool pool;
  qvGfxFontMapper mapper{&pool, nullptr};
  qvTextAttr attr;
};

// The stream index of the n-th character (from 0) of a stream.
inline unsigned CharIndex(qvTextStream& s, unsigned n) {
  qvTextPosn at(&s, qvTextPosnBase::PosnAdvance);
  for (;;) {
    const qvTextItemCode code = at.Next(1);
    if (code == ItemEnd) return at.Index();
    if (code == ItemText && n-- == 0) return at.Index();
    at.Next(0);
  }
}

inline qvUnitSpan In72(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, v); }

// A stream of text under one attribute; the text's "$" are paragraph ends.
inline void Fill(qvTextStream& s, const std::u16string& text, const qvTextAttr& attr) {
  qvTextPosn at(&s, qvTextPosnBase::PosnAdvance);
  std::u16string run;
  for (char16_t c : text) {
    if (c != u'$') {
      run += c;
      continue;
    }
    at.Insert(qvString(run.c_str())), run.clear();
    at.InsertPara();
  }
  at.Insert(qvString(run.c_str()));
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(attr, 0);
}

struct Formatted {
  std::vector<std::unique_ptr<qvTextDispLine>> lines;
  // The characters each line shows, fillers as '|'.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      std::string t;
      for (uint32_t i = 0; i < l->Items().Count(); ++i) {
        const qvTextDispItem& it = l->Items()[i];
        switch (it.ItemKind()) {
          case qvTextDispItem::DispChar: t += it.Char() < 128 ? static_cast<char>(it.Char()) : '?'; break;
          case qvTextDispItem::DispSpace: t += ' '; break;
          case qvTextDispItem::DispTab: t += "\\t"; break;
          case qvTextDispItem::DispFiller: t += '|'; break;
          case qvTextDispItem::DispEmbed: t += '#'; break;
          case qvTextDispItem::DispLineFeed: t += "\\n"; break;
          case qvTextDispItem::DispParaEnd: t += '$'; break;
          default: break;
        }
      }
      out.push_back(t);
    }
    return out;
  }
};

// The display's formatting walk: every item handed to the current line; a restart state
// finishes the line and begins the next one there; field streams are entered and their
// reserved space filled at their end.
inline Formatted Format(qvTextStream& s, const qvUnitSpan& maxWidth, int justifySpaces = 0,
                        qvTextGfxConnect* connect = nullptr, int wrap = -1) {
  Formatted f;
  qvTextDispStack stack;
  stack.Push(&s);
  const int wraps = wrap >= 0 ? wrap : maxWidth.Value() > 0;
  auto newLine = [&] {
    f.lines.push_back(std::make_unique<qvTextDispLine>(connect, maxWidth, wraps, justifySpaces, stack,
                                                       f.lines.empty(), nullptr));
  };
  newLine();
  for (int guard = 0; guard < 100000; ++guard) {
    qvTextDispLine* line = f.lines.back().get();
    qvTextDispState* top = stack.Top();
    qvTextDispStack* restart = nullptr;
    int advance = 1;
    switch (top->position.Next(1)) {
      case ItemEnd:
        if (stack.Depth() == 1) {
          line->Finish(stack, 1);
          qvUnitSpan y(qvUnitSpan::UnitInch, 0);
          for (auto& l : f.lines) l->Place(y), y += l->Height();
          return f;
        }
        while (stack.Top()->reserved.Value() > 0) {
          f.lines.back()->FillReserved(stack.Top());
          if (stack.Top()->reserved.Value() > 0) f.lines.back()->Finish(stack, 0), newLine();
        }
        stack.Pop();
        stack.Top()->position.Next(0);
        f.lines.back()->AddAttr(stack.Top()->Attr(), stack);
        f.lines.back()->AddPosn(stack.Top()->position, stack);
        continue;
      case ItemAttr: {
        auto* a = new qvTextAttr(*top->position.NextAttr(1));
        if (!a->IsComplete()) a->AddDisabled(*top->Attr());
        top->SetAttr(a);
        restart = line->AddAttr(a, stack);
        a->RemoveRef();
        break;
      }
      case ItemText: restart = line->AddItem(qvTextDispItem(top->position.NextChar(1)), stack); break;
      case ItemField: {
        qvTextField* field = top->position.NextField(1);
        stack.Push(field);
        stack.Top()->reserved = field->ReserveSpace();
        restart = line->AddPosn(stack.Top()->position, stack);
        advance = 0;
        break;
      }
      case ItemEmbed: restart = line->AddEmbed(top->position.NextEmbed(1), stack); break;
      case ItemIndent:
        top->indent += static_cast<int32_t>(top->position.NextIndent(1));
        restart = line->AddIndent(static_cast<unsigned>(top->indent > 0 ? top->indent : 0), stack);
        break;
      case ItemPara: restart = line->AddParaEnd(stack); break;
      default: break;
    }
    if (restart) {
      stack.Restore(*restart);
      line->Finish(stack, 0);
      newLine();
    } else if (advance) {
      stack.Top()->position.Next(0);
    }
  }
  ADD_FAILURE() << "the formatting walk did not end";
  return f;
}
