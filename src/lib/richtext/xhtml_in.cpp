// The XHTML reader's two expat passes and the main pass's elements; the pre-pass handlers
// are in xhtml_prepass.cpp, the style properties in xhtml_style.cpp.
#include "lib/richtext/xhtml_in.h"

#include <expat.h>

#include <climits>
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/richtext/classic_number.h"
#include "lib/richtext/xhtml_elements.h"
#include "lib/richtext/xhtml_text.h"

using namespace qvMarkup;

namespace {

// Must stay the character that qvTextXHTMLIsForeign looks for, or names of other namespaces would
// pass as plain ones.
constexpr char kSeparator = '`';
// Past this factor of expanded to written bytes an entity-laden document fails, once it
// has expanded this many bytes: a value is small, and each text reaches the sink.
constexpr float kMaxAmplification = 20.0f;
// 1,048,576 bytes. A document of 10,000 bytes may therefore expand beyond 20 times its size,
// 200,000 bytes, as long as it stays below this.
constexpr unsigned long long kAmplificationThreshold = 1ull << 20;

}  // namespace

// One expat parser over one pass: the reader, the text collected since the last tag
// (expat hands text over in pieces) and the first failure of a handler, which stops the
// parser and is raised when expat has returned.
struct qvTextXHTMLIn::Parse {
  Parse(qvTextXHTMLIn* r, bool pre) : reader(r), prePass(pre) {
    parser = XML_ParserCreateNS("UTF-8", kSeparator);
    if (!parser) throw qvExMemory();
    XML_SetUserData(parser, this);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
  }
  ~Parse() { XML_ParserFree(parser); }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;

  static Parse* Of(void* data) { return static_cast<Parse*>(data); }

  template <class F>
  void Guard(F f) {
    // Expat may still call some handlers after XML_StopParser, so later calls do nothing and the
    // first failure is the one kept. Catching everything keeps exceptions from unwinding through
    // expat's C code.
    if (error) return;
    try {
      f();
    } catch (...) {
      error = std::current_exception();
      XML_StopParser(parser, XML_FALSE);
    }
  }
  // Runs before each tag is handled, so that text and tags reach the reader in document order. The
  // buffer is cleared before delivery, so text whose handling raises is not delivered a second
  // time.
  void FlushText() {
    if (text.empty()) return;
    const qvString t = qvTextFromUtf8(text.data(), text.size());
    text.clear();
    if (prePass) reader->PreText(t);
    else reader->HandleText(t);
  }
  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    Parse* p = Of(data);
    p->Guard([&] {
      p->FlushText();
      const qvString n = qvTextXHTMLName(name);
      if (p->prePass) p->reader->PreStart(n, attributes);
      else p->reader->StartTag(n, attributes);
    });
  }
  static void XMLCALL OnEnd(void* data, const XML_Char* name) {
    Parse* p = Of(data);
    p->Guard([&] {
      p->FlushText();
      const qvString n = qvTextXHTMLName(name);
      if (p->prePass) p->reader->PreEnd(n);
      else p->reader->EndTag(n);
    });
  }
  static void XMLCALL OnText(void* data, const XML_Char* s, int len) {
    Parse* p = Of(data);
    p->Guard([&] { p->text.append(s, static_cast<size_t>(len)); });
  }

  qvTextXHTMLIn* reader;
  bool prePass;
  XML_Parser parser;
  std::string text;
  std::exception_ptr error;
};

// A null map selects the shared XHTML one. source_ keeps the address of text, not a copy, so the
// string must live until Translate has run.
qvTextXHTMLIn::qvTextXHTMLIn(const qvString& text, const qvMarkupAttr* map)
    : qvTextMarkupEngineIn(text, map ? map : qvMarkupXHTMLAttr::Shared()), source_(&text) {}

qvTextXHTMLIn::~qvTextXHTMLIn() = default;

const qvString& qvTextXHTMLIn::DefaultTypeface() {
  static const qvThreadSafeString kArial(u"Arial");
  return kArial;
}

// True lets Translate skip the pre-pass. The version mark within the first 125 characters rules
// that out; otherwise the first style attribute must name all nine properties below.
bool qvTextXHTMLIn::TakenAsItStands(const qvString& source) {
  uint32_t at = 0;
  if (source.Substring(0, source.Length() < 125 ? source.Length() : 125).FindCase(qvString(u"kivo:APIVersion="), at))
    return false;
  at = 0;
  if (!source.FindCase(qvString(u"style=\""), at)) return false;
  // Skips the 7 characters of the search word, to the first character of the value.
  const uint32_t from = at + 7;
  uint32_t end = source.Length();
  for (uint32_t i = from; i + 1 < source.Length(); ++i) {
    if (source[i] == u'"' && source[i + 1] == u'>') {
      // The value ends at a quote directly followed by a closing bracket, and the quote is kept.
      // In style="a"> the value starts at 7, the quote is at 8 and end becomes 9, giving two
      // characters. Without such a pair the rest of the source is searched.
      end = i + 1;
      break;
    }
  }
  const qvString style = source.Substring(from, end - from);
  static const char16_t* const kNine[] = {u"margin-top:", u"margin-right:", u"margin-bottom:",
                                          u"margin-left:", u"text-indent:", u"line-height:",
                                          u"vertical-align:", u"text-align:", u"tab-interval:"};
  for (const char16_t* property : kNine) {
    uint32_t p = 0;
    if (!style.FindCase(qvString(property), p)) return false;
  }
  return true;
}

void qvTextXHTMLIn::Run(const qvString& text, bool prePass) {
  const std::string bytes = qvTextToUtf8(text);
  // XML_Parse takes the length as an int, and the document is handed over as one final buffer.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw qvExMemory();
  Parse p(this, prePass);
  const XML_Status status = XML_Parse(p.parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  // Must come before the status check: a parser stopped by Guard also reports an error status, and
  // the handler's own exception would be replaced by a message about malformed text.
  if (p.error) std::rethrow_exception(p.error);
  if (status != XML_STATUS_OK) {
    const char* what = XML_ErrorString(XML_GetErrorCode(p.parser));
    throw qvExFull(qvFormatPos(qvTextMsg::kNotWellFormed)
                   << qvTextFromUtf8(what ? what : "", what ? std::strlen(what) : 0)
                   << qvTextNumber::Decimal(static_cast<double>(XML_GetCurrentLineNumber(p.parser)), 0)
                   << qvTextNumber::Decimal(static_cast<double>(XML_GetCurrentColumnNumber(p.parser) + 1), 0));
  }
  p.Guard([&] { p.FlushText(); });
  if (p.error) std::rethrow_exception(p.error);
}

// Reads the document in up to two passes: the pre-pass over the source fills document_, which the
// main pass then reads. A source taken as it stands goes straight to the main pass.
void qvTextXHTMLIn::Translate() {
  current_.Default(1);
  current_.TypefaceEnable(0);
  current_.SizeEnable(0);
  // The bottom entry, with typeface and size left unset, which PopAttr never removes.
  stack_.push_back(current_);
  if (TakenAsItStands(*source_)) {
    document_ = *source_;
  } else {
    document_.Empty();
    pendingBlank_ = dropLeadingBlank_ = pendingLineBreak_ = 0;
    foreignDepth_ = 0;
    Run(*source_, true);
  }
  // Both routes meet here, so the main pass starts from a fresh state whether or not a pre-pass
  // ran.
  unknownDepth_ = 0;
  textInPara_ = pendingPara_ = false;
  unread_.clear();
  Run(document_, false);
}

void qvTextXHTMLIn::PushAttr() {
  // The test comes before the push, so the stack can hold kMaxDepth entries above the bottom one.
  if (stack_.size() > kMaxDepth) QvExThrow(qvTextMsg::kNestingTooDeep);
  stack_.push_back(current_);
}

void qvTextXHTMLIn::PopAttr() {
  // The bottom entry stays: an end tag without its start never pops past it.
  if (stack_.size() <= 1) return;
  current_ = stack_.back();
  stack_.pop_back();
  SinkAttr();
}

void qvTextXHTMLIn::SinkAttr() { Attr(current_); }

void qvTextXHTMLIn::StartTag(const qvString& name, const char** attributes) {
  // Inside a skipped element the tags are just counted. For a script holding one b element the
  // depth goes 1, 2, 1, 0, and reading resumes after the script's own end tag.
  if (unknownDepth_) {
    ++unknownDepth_;
    return;
  }
  qvString style;
  const bool styled = GetStyleAttr(style, attributes);
  const auto block = [&](MarkupTag tag) {
    // The attributes are saved before the style changes them, so that popping the entry brings
    // back those in force outside the element.
    PushAttr();
    if (styled) ParseStyleAttr(style);
    OnCommand(tag, qvString());
  };
  if (CompareAttr(name, LineBreakElement)) {
    OnCommand(LineBreakElement, qvString());
    // Expat reports an end tag for an empty element too. Depth 1 lets EndTag swallow it, along
    // with anything written inside the element.
    unknownDepth_ = 1;
  } else if (CompareAttr(name, BoldOn)) {
    // Bold, italic and underline save no attributes and ignore a style; EndTag sends the matching
    // off command.
    OnCommand(BoldOn, qvString());
  } else if (CompareAttr(name, ItalicOn)) {
    OnCommand(ItalicOn, qvString());
  } else if (CompareAttr(name, Body)) {
    block(Body);
  } else if (CompareAttr(name, Html)) {
    block(Html);
  } else if (CompareAttr(name, ParaElement)) {
    block(ParaElement);
  } else if (CompareAttr(name, SpanElement)) {
    qvTextMkIn::OpenScopedBlock();
    block(SpanElement);
  } else if (CompareAttr(name, UnderlineElement)) {
    OnCommand(UnderlineElement, qvString());
  } else if (qvTextXHTMLIsForeign(name)) {
    unknownDepth_ = 1;  // a word processor's element of its own, left out with its content
  } else {
    // An element of no meaning here: its text is read as text around it, a block of its
    // own a paragraph.
    Unread(name);
    if (qvTextXHTMLHoldsNoText(name)) unknownDepth_ = 1;
    else if (StartsBlock(name)) BlockBoundary();
  }
}

// Keeps each name once, whatever its case, and drops new names once kMaxUnreadNames are stored.
void qvTextXHTMLIn::Unread(const qvString& name) {
  for (const qvString& n : unread_)
    if (n.CompareNoCase(name) == 0) return;
  if (unread_.size() < kMaxUnreadNames) unread_.push_back(name);
}

// Just marks the boundary; HandleText starts the paragraph when text arrives. Two block starts in
// a row between "a" and "b" thus give one new paragraph, and a block before any text gives none.
void qvTextXHTMLIn::BlockBoundary() {
  if (textInPara_) pendingPara_ = true;
}

void qvTextXHTMLIn::EndTag(const qvString& name) {
  if (unknownDepth_) {
    --unknownDepth_;
    return;
  }
  // Pairs the tag whose name is compared with the command its end sends. LineBreakElement is
  // missing because its end is already used up by the depth count above.
  static const MarkupTag kEnds[][2] = {{ParaElement, Par}, {BoldOn, BoldOff}, {UnderlineElement, UnderlineOff},
                                       {ItalicOn, ItalicOff}, {Body, BodyEnd}, {Html, HtmlEnd},
                                       {SpanElement, SpanEnd}};
  for (const auto& e : kEnds) {
    if (CompareAttr(name, e[0])) {
      OnCommand(e[1], qvString());
      return;
    }
  }
  if (qvTextXHTMLIsBlock(name)) BlockBoundary();
}

void qvTextXHTMLIn::HandleText(const qvString& text) {
  if (unknownDepth_ || text.IsEmpty()) return;
  // Attributes still waiting are flushed before any paragraph or text call, so they are in place
  // when this text is added.
  FlushAttr();
  if (pendingPara_) {
    // The text after a block of an element outside the subset starts a paragraph.
    pendingPara_ = false;
    Para();
  }
  // A paragraph that starts after text is a paragraph of its own, also the first.
  FirstPara(0);
  textInPara_ = true;
  Text(text);
}

// Expat passes names and values in turn, ended by a null name. The first match is taken, and out
// is left as it was when there is none.
bool qvTextXHTMLIn::GetStyleAttr(qvString& out, const char** attributes) const {
  for (const char** a = attributes; a && a[0]; a += 2) {
    const qvString name = qvTextFromUtf8(a[0], std::strlen(a[0]));
    if (CompareAttr(name, StyleAttr)) {
      out = qvTextFromUtf8(a[1], std::strlen(a[1]));
      return true;
    }
  }
  return false;
}

bool qvTextXHTMLIn::CompareAttr(const qvString& name, MarkupTag tag) const {
  return name.CompareNoCase(MarkupAttr()->TagToString(tag)) == 0;
}

bool qvTextXHTMLIn::FindAttr(const qvString& value, MarkupTag tag) const {
  const qvString& word = MarkupAttr()->TagToString(tag);
  uint32_t at = 0;
  // A tag without a word in the map counts as not found, rather than searching for an empty
  // string.
  return !word.IsEmpty() && value.FindCase(word, at);
}
