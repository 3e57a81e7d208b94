// qvTextPreParseOut: the first pass over a rich text before the in-line command writer.
// It writes no markup: from the attributes a reader sends it collects every distinct left
// margin (paragraph margins, and with paragraph formatting the hanging or first-line indent
// positions) into an ascending margin list, and the horizontal alignment of the first
// paragraph. The in-line command writer needs the whole list before its first paragraph,
// since it writes an indent as the margin's place in that list.
//
// Translation() is the margin summary: the margins in inches, ascending, separated by one
// blank and followed by " in" ("0.5 1.25 in"), '.' whatever the locale; empty without
// margins. Each call appends the entries again: read it once, after the translation.
#pragma once
#include <memory>

#include "lib/core/qvunitspan.h"
#include "lib/richtext/margin_list.h"
#include "lib/richtext/markup_out.h"

class qvTextPreParseOut : public qvTextMarkupEngineOut {
 public:
  qvTextPreParseOut() : qvTextPreParseOut(nullptr, qvUnitSpan::UnitInch, 0) {}
  // map null: the shared XHTML map. With paragraphFormatting 0 only left margins count.
  qvTextPreParseOut(const qvMarkupAttr* map, qvUnitSpan::UnitCode unit, int paragraphFormatting);
  qvTextPreParseOut(const qvTextPreParseOut& o);
  qvTextPreParseOut& operator=(const qvTextPreParseOut& o);
  ~qvTextPreParseOut() override;

  void Text(const qvString&) override { first_ = 0; }
  void Para() override { first_ = 0; }
  // a is the attribute as the reader has it in force, not a difference.
  void Attr(const qvTextAttr& a) override;
  // The engine's reset, then the margin list emptied; the alignment is kept.
  void Reset() override;
  const qvString& Translation() override;

  // A copy of the margin list (entries and default item).
  void CopyMarginList(qvTextMarginList& out) const { qvTextCopyMarginList(out, margins_); }
  const qvTextMarginList& MarginList() const { return margins_; }
  // Empty (left), "_align_center" or "_align_right".
  const qvString& FirstParaJustification() const { return justification_; }
  // The unit the writer was made with.
  qvUnitSpan::UnitCode Unit() const { return unit_; }

 private:
  void Enter(const qvUnitSpan& position);

  std::unique_ptr<qvString> summary_;
  qvUnitSpan::UnitCode unit_;
  int paragraphFormatting_;
  int first_ = 1;
  qvString justification_;
  qvTextMarginList margins_;
};
