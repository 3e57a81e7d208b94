// qvTextXHTMLIn: reads rich text written as a small XHTML subset with CSS style properties
// (the form in which the forms data model keeps rich-text values) into a markup sink:
// attribute changes, text runs, paragraph marks, line breaks and scoped blocks. expat
// parses it (namespaces on, names as "namespace`local", UTF-8 whatever the document
// declares; no DTD or external entity is loaded and the entity amplification limits are on).
//
// The XHTML read:
//   p (a paragraph; the first paragraph mark of a text goes only to a sink that asks),
//   br (an LF), b, i, u, span (a scoped block), body and html; their style attribute:
//   line-height text-indent margin-left margin-right margin-top margin-bottom margin
//   font-family font-size font-weight font-style font color (#rrggbb, rgb(r,g,b))
//   text-decoration baseline-shift text-align vertical-align tab-interval tab-stops.
//   Any other element carries no formatting: its text is read as text (a block element's,
//   div, h1 to h6, li, table cells and the like, as a paragraph of its own; what head,
//   title, script and style hold is no text), and its name is kept for the caller to report
//   (UnreadElements). Elements of other namespaces are left out with their content.
//   Unknown properties and values (and lengths that do not fit) are ignored. Lengths: a
//   number and cm, pt, in or mm.
//
// Unless the source already holds the whole paragraph form (a style attribute with all
// nine paragraph properties) and no "kivo:APIVersion=" in its first 125 characters, a
// pre-pass first rewrites it as HTML renders white space: runs of white space one blank,
// none at the start of a block, a line break moved before the following text (dropped at
// the end of a paragraph), only style attributes kept, elements of other namespaces (a
// word processor's <o:p>) left out with their content.
//
// Failures: malformed XML 18441 (expat's text, line, column); elements nested more than
// kMaxDepth deep 18440. What was played into the sink before stays there.
#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "lib/richtext/markup_in.h"

class qvTextXHTMLIn : public qvTextMarkupEngineIn {
 public:
  // At most this many explicit tab stops are kept per attribute.
  static constexpr unsigned kMaxTabStops = 64;

  // map null: the shared XHTML map.
  qvTextXHTMLIn(const qvString& text, const qvMarkupAttr* map = nullptr);
  qvTextXHTMLIn(const qvTextXHTMLIn&) = delete;
  qvTextXHTMLIn& operator=(const qvTextXHTMLIn&) = delete;
  ~qvTextXHTMLIn() override;

  // Reads the whole text into the sink; a reader translates once.
  void Translate() override;
  // The text the main pass read: the source, or its rewritten form.
  const qvString& Document() const { return document_; }
  // The names of the elements outside the subset that the translation met, each once,
  // in the order met (at most kMaxUnreadNames).
  const std::vector<qvString>& UnreadElements() const { return unread_; }
  static constexpr size_t kMaxUnreadNames = 16;

  // Whether the source is read as it stands (no pre-pass).
  static bool TakenAsItStands(const qvString& source);
  // The unit a length text names after its number: cm, pt, in, mm; else the default unit.
  static qvUnitSpan::UnitCode StringToUnit(const qvString& text);
  static qvTextTab::TypeCode StringToAlign(const qvString& word);
  // L(text): the length a property value gives; false when it gives none that fits.
  static bool Length(const qvString& text, qvUnitSpan& out);

 protected:
  int OnCommand(MarkupTag tag, const qvString& value) override;
  const qvString& DefaultTypeface() override;

 private:
  struct Parse;
  friend struct Parse;

  // The expat passes.
  void Run(const qvString& text, bool prePass);
  void PreStart(const qvString& name, const char** attributes);
  void PreEnd(const qvString& name);
  void PreText(const qvString& text);
  void StartTag(const qvString& name, const char** attributes);
  void EndTag(const qvString& name);
  void HandleText(const qvString& text);
  // p, body, html and the blocks of elements outside the subset.
  bool StartsBlock(const qvString& name) const;
  void Unread(const qvString& name);
  // The start or end of a block outside the subset: text after it starts a paragraph.
  void BlockBoundary();

  bool GetStyleAttr(qvString& out, const char** attributes) const;
  void ParseStyleAttr(const qvString& style);
  bool FindAttr(const qvString& value, MarkupTag tag) const;
  bool CompareAttr(const qvString& name, MarkupTag tag) const;
  void UpdateWeight(const qvString& value);
  void UpdateItalic(const qvString& value);
  void UpdateFont(const qvString& value);
  void ApplyTextDecoration(const qvString& value);
  void ApplyMargins(const qvString& value);
  void TabStops(const qvString& value);
  void PushAttr();
  void PopAttr();
  void SinkAttr();

  const qvString* source_;
  qvString document_;
  int pendingBlank_ = 0;
  int dropLeadingBlank_ = 0;
  int pendingLineBreak_ = 0;
  // Pre-pass: depth inside an element of another namespace, which is left out.
  unsigned foreignDepth_ = 0;
  std::vector<qvTextAttr> stack_;
  qvTextAttr current_;
  // Main pass: depth inside an element that is not read (0: none).
  unsigned unknownDepth_ = 0;
  // Main pass: text was read since the last paragraph mark; a block boundary asks for one.
  bool textInPara_ = false;
  bool pendingPara_ = false;
  std::vector<qvString> unread_;
  qvString defaultFace_;
};
