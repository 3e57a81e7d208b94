/*
 * Turns one rich-text value into in-line print commands by reading it twice, since the command
 * writer needs the margin list before it gets its first text.
 */
#include "lib/richtext/xhtml_inline.h"

#include "lib/richtext/inline_out.h"
#include "lib/richtext/pre_parse_out.h"
#include "lib/richtext/xhtml_in.h"

qvTextInlineResult qvTextXHTMLToInline(const qvString& document, const qvTextInlineSettings& s) {
  qvTextInlineResult result;
  qvTextQvOut out(0, s.paragraphFormatting, s.paragraph, s.line, s.spacing, s.strike, s.scopes);
  {
    qvTextXHTMLIn reader(document, nullptr);
    qvTextPreParseOut pre(nullptr, qvUnitSpan::UnitInch, s.paragraphFormatting);
    reader.Setup(&pre);
    reader.Translate();
    const qvString summary = pre.Translation();
    if (!summary.IsEmpty()) {
      result.tabText = summary;
      out.MarginList(pre.MarginList());
    }
    result.alignSuffix = pre.FirstParaJustification();
  }
  // A reader translates once, so the second pass builds its own.
  qvTextXHTMLIn reader(document, nullptr);
  reader.Setup(&out);
  reader.Translate();
  result.text = out.Translation();
  // Only the second reader is asked, so a name that both passes met is listed once.
  for (const qvString& name : reader.UnreadElements()) {
    if (!result.unreadElements.IsEmpty()) result.unreadElements += qvString(u", ");
    result.unreadElements += name;
  }
  return result;
}
