// The editor's indentation: the walk over the selection's paragraphs, and each one's left
// margin moved to the next or previous tab stop of its own tab list.
#include "lib/richtext/attr.h"
#include "lib/richtext/tab.h"
#include "lib/textlayout/editor.h"

namespace {

// The tab list and left margin in force at a paragraph's start: an attribute without tabs
// gives a list of uniform stops only, one without a left margin the margin 0.
struct ParaIndent {
  explicit ParaIndent(const qvTextRange& para) {
    const qvTextAttr& attr = para.Start().Attribute();
    if (attr.TabsEnable()) tabs = attr.Tabs();
    if (attr.MarginLEnable()) margin = attr.MarginL();
  }
  qvTextTabList tabs;
  qvUnitSpan margin{qvUnitSpan::UnitInch, 0};
};

}  // namespace

int qvTextEditor::NextPara(qvTextRange& range) {
  selection_.Tighten();
  if (!selection_.Stream()) return 0;
  if (!range.Stream()) {
    const unsigned start = selection_.Start().Index();
    range.Associate(selection_.Stream(), start, start);
  } else {
    qvTextPosnBase at(range.Start());
    const unsigned from = at.Index();
    // A walk that does not move forward has no further paragraph.
    if (!at.NextPara() || at.Index() <= from || at >= selection_.End()) return 0;
    range.Associate(range.Stream(), at.Index(), at.Index());
  }
  range.GrabPara();
  range.Tighten();
  return 1;
}

int qvTextEditor::AnyAtMargin() {
  qvTextRange para;
  while (NextPara(para)) {
    if (ParaIndent(para).margin.Value() == 0) return 1;
  }
  return 0;
}

void qvTextEditor::Indent(int add) {
  Edit(0, [&] {
    qvTextRange para;
    while (NextPara(para)) {
      const ParaIndent now(para);
      qvTextAttr attr;
      attr.MarginL(add ? now.tabs.Next(now.margin).TabStop() : now.tabs.Prev(now.margin).TabStop());
      para.Attribute(attr, 0);
    }
  });
}

void qvTextEditor::IndentAdd() { Indent(1); }

void qvTextEditor::IndentRemove() {
  if (!AnyAtMargin()) Indent(0);
}
