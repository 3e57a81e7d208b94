// The markup writers. qvTextMkOut is the base of every writer: a sink with fields,
// embedded objects, indent levels and a reset. qvTextMarkupEngineOut is the table-driven
// writer: it keeps the attribute as far as it has been written, turns each change into the
// commands for what differs (indentation, justification, spacing, tabs, font, effects, in
// that order), escapes and converts text, and collects one translation text.
#pragma once

#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/markup_map.h"
#include "lib/richtext/markup_sink.h"

class qvTextField;
class qvTextEmbed;

class qvTextMkOut : public qvTextMkBase {
 public:
  void Text(const qvString&) override {}
  void Attr(const qvTextAttr&) override {}
  void Indent() override {}
  void Outdent() override {}
  void Para() override {}
  void OpenScopedBlock() override {}
  void CloseScopedBlock() override {}
  virtual void Field(qvTextField*) {}
  virtual void Embed(qvTextEmbed*) {}
  virtual void Indent(long) {}
  virtual void Reset() {}
  virtual int SuppressAttributes() const { return 0; }
};

class qvTextMarkupEngineOut : public qvTextMkOut {
 public:
  using MarkupTag = qvMarkup::MarkupTag;
  using qvTextMkOut::Indent;

  ~qvTextMarkupEngineOut() override = default;
  void Text(const qvString& text) override;
  void Attr(const qvTextAttr& attr) override;
  void Para() override;
  void OpenScopedBlock() override;
  void CloseScopedBlock() override;
  void Reset() override;

  // The text written, the open groups closed.
  virtual const qvString& Translation();
  const qvMarkupAttr* MarkupAttr() const { return map_; }
  const qvString& TranslationText() const { return translation_; }

 protected:
  explicit qvTextMarkupEngineOut(const qvMarkupAttr* map);
  qvTextMarkupEngineOut(const qvTextMarkupEngineOut&) = default;
  qvTextMarkupEngineOut& operator=(const qvTextMarkupEngineOut&) = default;

  virtual qvString OutputEffects(const qvTextAttr& d);
  virtual qvString OutputFont(const qvTextAttr& d);
  virtual qvString OutputFontFaceName(const qvTextAttr& d);
  virtual qvString OutputIndentation(const qvTextAttr& d);
  virtual qvString OutputJustification(const qvTextAttr& d);
  virtual qvString OutputTabs(const qvTextAttr& d);
  virtual qvString OutputUnderline(const qvTextAttr& d);
  virtual qvString OutputSpacing(const qvTextAttr&) { return qvString(u""); }
  virtual int IsSpecialChar(char16_t) { return 0; }
  virtual qvString ConvertSpecialChar(char16_t ch);
  virtual qvString FlushJustification() { return qvString(u""); }
  virtual qvString FlushIndentation() { return qvString(u""); }
  virtual qvString FlushSpacing() { return qvString(u""); }

  void SetMarkupAttr(const qvMarkupAttr* map) { map_ = map; }
  // The paragraph properties as written are forgotten: before the next attribute change
  // or text, the paragraph reset word (tag Pard) is written and then every paragraph
  // property in force, so that none of the paragraph before (a tab stop) carries over.
  void ForgetParagraph() { paraReset_ = true; }
  // What the reader of the markup now has in force is no bold, no italic, no underline:
  // the next attribute change writes what differs from that.
  void EffectsArePlain();
  void ResetFont();
  // The tag's text, the length in 1/factor points rounded half away from zero, the
  // terminator; empty when not enabled.
  qvString OutputPointSize(MarkupTag tag, const qvUnitSpan& length, int enabled, long factor) const;
  qvString& TranslationRef() { return translation_; }

 private:
  void ResetEngine();
  void ResetParagraph(const qvTextAttr* next);

  const qvMarkupAttr* map_;
  qvString translation_;
  int depth_ = 0;
  bool paraReset_ = false;
  qvTextAttr current_;
};
