// The HTML form parser: reading a page in its declared character set, choosing the form,
// the form's fields, the form's URL and the page's base address.
#include "lib/data/html_parse.h"

#include <memory>

#include "lib/core/charconv.h"
#include "lib/platform/stream_file.h"

namespace {

// The order of the names must match the Kind values, which serve as the index.
const qvString& ControlName(int kind) {
  static const qvThreadSafeString names[] = {qvThreadSafeString(u"input"), qvThreadSafeString(u"textarea"),
                                             qvThreadSafeString(u"select")};
  return names[kind];
}

int IsStart(const qvHTMLToken& t, const char16_t* name) { return t.GetType() == 3 && t.GetTagName() == qvString(name); }

// The name of the character set a meta element declares, or "".
qvString DeclaredCharset(const qvString& element) {
  uint32_t at = 0;
  if (!element.FindNoCase(qvString(u"charset"), at, 0)) return qvString(u"");
  // Steps over the 7 letters of "charset" and whatever separates them from the name. For <meta
  // charset="utf-8" the start passes the equals sign and quote, and the end stops at the closing
  // quote, giving utf-8.
  uint32_t start = at + 7;
  while (start < element.Length() && !element.IsAlnum(start, 1)) ++start;
  uint32_t end = start;
  while (end < element.Length() && !qvString(u"\"';> \t\r\n/").CharInString(element[end])) ++end;
  return element.Substring(start, end - start);
}

}  // namespace

// The system's code page stands until ReadFile finds a declaration of another one.
qvHTMLParse::qvHTMLParse() : codePage_(qvCharConverter::Default()->CodePage()) {}

qvHTMLParse::qvHTMLParse(const qvString& html) : qvHTMLPrep(html), codePage_(qvCharConverter::Default()->CodePage()) {}

int qvHTMLParse::ReadFile(const qvFileId& file) {
  qvStreamFile stream;
  stream.Open(qvString(file), qvFileMode::ReadBinary());
  stream.CharConverter(qvCharConverter::Default());
  return ReadFile(stream);
}

// Reads the page in the system's character set first, because the declaration can only be found in
// text already read.
int qvHTMLParse::ReadFile(qvStreamFile& stream) {
  qvString text;
  stream.ReadFile(text, qvHTMLPrep::kReadChunk);
  const qvCharConverter* system = qvCharConverter::Default();
  uint32_t from = 0, at = 0;
  // The first declaration that names a code page of its own decides; the page is read
  // again in it once.
  while (text.FindNoCase(qvString(u"<meta"), at, from)) {
    uint32_t close = 0;
    // A meta element that is never closed runs to the end of the text, which also ends the search.
    if (!text.CharInString(u'>', close, at)) close = text.Length();
    const qvString name = DeclaredCharset(text.Substring(at, close - at));
    from = close;
    if (name.IsEmpty()) continue;
    const qvString page = system->CodePageName(name);
    // An unknown name, or one that means the system's own code page, needs no second reading, so
    // the search goes on to the next meta element.
    if (page.IsEmpty() || page.CompareCase(system->CodePage()) == 0) continue;
    const std::unique_ptr<qvCharConverter> conv(system->Clone(page));
    stream.Position(qvFilePosition(0, qvFilePosition::kStart));
    stream.CharConverter(conv.get());
    codePage_ = qvString(conv->CodePage());
    text = qvString(u"");
    stream.ReadFile(text, qvHTMLPrep::kReadChunk);
    // The positions at and from belong to the text of the first reading, so the loop must not go
    // on with the new one.
    break;
  }
  stream.Close();
  // Replaces only the document text; the token list is built by a later Tokenize.
  static_cast<qvString&>(*this) = text;
  return 1;
}

// Also stores the form name and parameters that GetForm and MergeData use, so it belongs before
// the merge. The map is kept by pointer and must live until MergeData has dropped it; a null
// leaves an earlier map in place.
int qvHTMLParse::HasEmbeddedData(const qvString& formName, qvLookupMap<qvString, qvString>* parameters) {
  formName_ = formName;
  if (parameters) paramMap_ = parameters;
  qvStorage<qvHTMLToken>& tokens = Tokens();
  for (uint32_t i = 0; i < tokens.Count(); ++i)
    if (tokens[i].GetTagName() == qvString(u"PARAM") && tokens[i].GetAttributeValue(qvString(u"name")) == qvString(u"DataString"))
      return 1;
  return 0;
}

int qvHTMLParse::GetForm() {
  qvStorage<qvHTMLToken>& tokens = Tokens();
  std::vector<uint32_t> forms;
  for (uint32_t i = 0; i < tokens.Count(); ++i)
    if (IsStart(tokens[i], u"form")) forms.push_back(i);
  if (forms.empty()) return 0;
  // A form reaches to the next form's start tag, not to its own end tag. With form tags at 4 and
  // 20 among 35 tokens, the ranges are 4 to 19 and 20 to 34.
  auto endOf = [&](size_t f) { return f + 1 < forms.size() ? forms[f + 1] : tokens.Count(); };
  // The value forms.size() means no form chosen yet, and each later rule runs only while it holds.
  size_t chosen = forms.size();
  for (size_t f = 0; f < forms.size() && chosen == forms.size(); ++f)
    if (tokens[forms[f]].GetAttributeValue(qvString(u"name")) == formName_) chosen = f;
  for (size_t f = 0; f < forms.size() && chosen == forms.size(); ++f)
    for (uint32_t i = forms[f] + 1; i < endOf(f); ++i)
      if (tokens[i].GetAttributeValue(qvString(u"name")) == qvString(u"QVWF_FORMNAME") &&
          tokens[i].GetAttributeValue(qvString(u"value")) == formName_) {
        chosen = f;
        break;
      }
  if (chosen == forms.size() && paramMap_) {
    for (size_t f = 0; f < forms.size() && chosen == forms.size(); ++f)
      for (uint32_t i = forms[f] + 1; i < endOf(f) && chosen == forms.size(); ++i) {
        if (tokens[i].GetType() != 3) continue;
        const qvString& name = tokens[i].GetAttributeValue(qvString(u"name"));
        for (uint32_t p = 0; p < paramMap_->Count(); ++p)
          if (!name.IsEmpty() && (*paramMap_)[p]->key == name) chosen = f;
      }
  }
  if (chosen == forms.size()) chosen = 0;
  // paramPos_ starts on the form tag, so the first "QVWF_" input goes directly after it.
  formStart_ = paramPos_ = current_ = forms[chosen];
  formEnd_ = endOf(chosen);
  return 1;
}

// End tags give -1, so a select or textarea is counted once, at its start tag.
int qvHTMLParse::ControlIndex(const qvHTMLToken& t) const {
  if (t.GetType() != 3) return -1;
  for (int kind : {kInput, kTextArea, kSelect})
    if (t.GetTagName() == ControlName(kind)) return kind;
  return -1;
}

// A missing type counts as text, while one outside the table, such as submit, becomes kOther,
// which the merge leaves unchanged.
void qvHTMLParse::SetTypeCase(uint32_t index) {
  inputType_ = kText;
  const qvString& type = Tokens()[index].GetAttributeValue(qvString(u"type"));
  if (type.IsEmpty()) return;
  qvString word;
  uint32_t at = 0;
  type.GetToken(qvString(u"\"'"), word, at);
  static const struct {
    const char16_t* name;
    InputType type;
  } kTypes[] = {{u"text", kText}, {u"password", kPassword}, {u"hidden", kHidden}, {u"checkbox", kCheckbox}, {u"radio", kRadio}};
  inputType_ = kOther;
  for (const auto& t : kTypes)
    if (word == qvString(t.name)) inputType_ = t.type;
}

// Reads and tokenizes the file itself, so no earlier call is needed. Without a form it returns
// before clearing the caller's lists.
int qvHTMLParse::GetFields(const qvFileId& file, qvStorage<qvString>& names, qvStorage<qvString>& types,
                           const qvString* formName, int radioByName) {
  formName_ = formName ? *formName : file.FileName();
  ReadFile(file);
  Tokenize();
  if (!GetForm()) return 0;
  names.Clear();
  types.Clear();
  qvStorage<qvHTMLToken>& tokens = Tokens();
  for (uint32_t i = formStart_; i < formEnd_; ++i) {
    const int kind = ControlIndex(tokens[i]);
    if (kind < 0) continue;
    const qvString type = kind == kInput ? tokens[i].GetAttributeValue(qvString(u"type")) : qvString(u"");
    SetTypeCase(i);
    // For a radio button with name color and value red the field is "red", or "color" when
    // radioByName is set. In the latter case a group of three buttons lists "color" three times.
    const int byValue = kind == kInput && inputType_ == kRadio && !radioByName;
    const qvString name = tokens[i].GetAttributeValue(qvString(byValue ? u"value" : u"name"));
    // Skipping before both appends keeps names and types parallel.
    if (name.IsEmpty()) continue;
    names.Append(name);
    types.Append(type);
  }
  return 1;
}

// Changes the page's first form tag, whichever form GetForm would choose. It works on tokens, so
// it comes after Tokenize and before MergeData, which turns them into text.
void qvHTMLParse::SetURL(const qvString& url) {
  if (url.IsEmpty()) return;
  qvStorage<qvHTMLToken>& tokens = Tokens();
  for (uint32_t i = 0; i < tokens.Count(); ++i)
    if (IsStart(tokens[i], u"FORM")) {
      tokens[i].SetAttribute(qvString(u"ACTION"), url);
      return;
    }
}

// Tries an existing base tag, then the head, then a new head inside html. A page with none of
// these stays as it is.
void qvHTMLParse::AddCodeBase(const qvString& url) {
  if (url.IsEmpty()) return;
  qvStorage<qvHTMLToken>& tokens = Tokens();
  for (uint32_t i = 0; i < tokens.Count(); ++i)
    if (IsStart(tokens[i], u"base")) {
      tokens[i].SetAttribute(qvString(u"HREF"), url);
      return;
    }
  qvHTMLToken base;
  base.SetType(3);
  base.SetTagName(qvString(u"Base"));
  base.SetAttribute(qvString(u"HREF"), url);
  for (uint32_t i = 0; i < tokens.Count(); ++i)
    if (IsStart(tokens[i], u"head")) {
      tokens.InsertAt(i + 1, base);
      return;
    }
  for (uint32_t i = 0; i < tokens.Count(); ++i)
    if (IsStart(tokens[i], u"html")) {
      qvHTMLToken head, end;
      head.SetType(3), head.SetTagName(qvString(u"head"));
      end.SetType(4), end.SetTagName(qvString(u"head"));
      // Three inserts at one index come out in reverse: with html at 2, head ends up at 3, base at
      // 4 and the end tag at 5.
      tokens.InsertAt(i + 1, end);
      tokens.InsertAt(i + 1, base);
      tokens.InsertAt(i + 1, head);
      return;
    }
}
