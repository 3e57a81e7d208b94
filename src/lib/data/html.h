// Markup text for the data services library: qvHTMLString escapes values for markup and
// back, qvHTMLToken is one token of markup that can write itself again, and qvHTMLPrep
// splits a document into tokens. The tokenizer is forgiving: it never rejects a document,
// it stops at the first construct it cannot close and keeps the tokens found before it;
// text after the last markup makes no token.
//
// Token types: 0 none, 1 comment, 2 text, 3 start tag (also self-closing, terminated 1),
// 4 end tag, 5 processing instruction.
//
// Backslash escapes of ToHTML and FromHTML(1), applied in this order:
//   tab "\t" | line feed "\n" and the line feed | carriage return "\r" | backslash "\\"
#pragma once

#include <vector>

#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/qvstring.h"
#include "lib/core/storage.h"

class qvHTMLString : public qvString {
 public:
  qvHTMLString() = default;
  qvHTMLString(const qvString& s) : qvString(s) {}  // NOLINT: text converts implicitly

  // Characters 128 and up as "&#n;" unless noCharRefs; & < > and the double quote always
  // as entities; the backslash escapes unless either flag is set.
  qvString ToHTML(int noEscapes, int noCharRefs) const;
  qvString ToHTMLnoCR() const { return ToHTML(0, 0); }
  // ToHTML(0, 0) and the two characters backslash and "n".
  qvString ToHTMLAppendNL() const;
  // The escapes undone (backslash escapes only when unescape); the object stays.
  qvString FromHTML(int unescape) const;
  static qvString String(const qvString& text, int unescape) { return qvHTMLString(text).FromHTML(unescape); }
};

using qvHTMLAttrMap = qvLookupMap<qvString, qvString>;

class qvHTMLToken {
 public:
  qvHTMLToken();
  qvHTMLToken(const qvHTMLToken& o);
  qvHTMLToken& operator=(const qvHTMLToken& o);
  ~qvHTMLToken() = default;

  void Updated(int u) { updated_ = u; }
  int Updated() const { return updated_; }
  void SetTagName(const qvString& name) { tagName_ = name, empty_ = 0; }
  const qvString& GetTagName() const { return tagName_; }
  void SetType(uint32_t type) { type_ = type, empty_ = 0; }
  uint32_t GetType() const { return type_; }
  void SetText(const qvString& text) { text_ = text, empty_ = 0; }
  // The markup of a tag rebuilt from its parts, or the stored text of other tokens.
  const qvString& GetText();
  void SetPI(const qvString& data) { pi_ = data; }
  const qvString& GetPI() const { return pi_; }
  void SetTerminated(int t) { terminated_ = t; }
  int GetTerminated() const { return terminated_; }
  void SetTagCase(uint32_t c) { tagCase_ = c; }
  uint32_t GetTagCase() const { return tagCase_; }
  int IsEmpty() const { return empty_; }

  qvHTMLAttrMap& GetAttrNameValuePairs() { return attrs_; }
  void SetAttrNameValuePairs(qvHTMLAttrMap& pairs);
  // 0 for an empty name; otherwise every attribute of that name (case ignored) goes and
  // the pair is stored.
  int SetAttribute(const qvString& name, const qvString& value);
  // Every pair set as SetAttribute sets it, in order (a later pair of a name replaces an
  // earlier one), in n log n steps rather than a scan of the map for each pair.
  void SetAttributes(std::vector<qvMapItem<qvString, qvString>>& pairs);
  const qvString& GetAttributeValue(const qvString& name) const;
  int FindAttribute(const qvString& name, qvString& value);
  int RemoveAttribute(const qvString& name);
  // A comment's text without its delimiters and the blanks and dashes beside them.
  qvString Comment() const;
  void Reset();

 private:
  void CopyAttributes(const qvHTMLAttrMap& from);

  int updated_ = 0;
  int empty_ = 1;
  int terminated_ = 0;
  qvString tagName_;
  qvString text_;
  qvString pi_;
  uint32_t type_ = 0;
  uint32_t tagCase_ = 0;
  qvHTMLAttrMap attrs_;
};

class qvHTMLPrep : public qvHTMLString {
 public:
  qvHTMLPrep();
  explicit qvHTMLPrep(const qvString& document);
  qvHTMLPrep(const qvHTMLPrep& o) = default;
  qvHTMLPrep& operator=(const qvHTMLPrep& o) = default;
  virtual ~qvHTMLPrep() = default;

  // The chunk a document to tokenize is read from its file in (qvStreamFile::ReadFile).
  static constexpr uint32_t kReadChunk = 2048;

  virtual qvStorage<qvHTMLToken>& GetListOfTokens() { return tokens_; }
  // Appends the document's tokens to the list; always 1.
  virtual int Tokenize();

 protected:
  qvHTMLToken* Token() { return &token_; }

 private:
  int GetNextToken();
  int AddToken();
  int FindContext();
  int GetTextToken();
  // True when a CDATA section begins at at and ends: close is then where its "]]>" is.
  int CdataEnd(uint32_t at, uint32_t& close) const;
  int GetCommentToken();
  int GetProcessingToken();
  int GetStartTagToken();
  int GetEndTagToken();
  int ParseTagToken(int isPI);
  int IsNameChar(char16_t c) const;
  // The document made the text of a token that is not kept, and 0.
  int Abandon();

  uint32_t position_ = 0;
  uint32_t context_ = 2;
  qvString work_;
  qvHTMLToken token_;
  qvStorage<qvHTMLToken> tokens_{256};
  qvString enclosing_;
  // Where the next ">" at or after closeFrom_ stands (the length: none), so that finding
  // it for each token does not search the rest of the document again.
  uint32_t closeAt_ = 0;
  uint32_t closeFrom_ = UINT32_MAX;
};
