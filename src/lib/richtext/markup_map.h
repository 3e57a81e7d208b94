// Tag maps: the vocabulary of one markup language. qvMarkupAttr translates both ways
// between command words and MarkupTag and gives the engines the language's punctuation.
// Kinds: qvMarkupRtfAttr (RTF), qvMarkupQv5Attr and qvMarkupQv4Attr (the in-line text
// commands: RTF plus their own words), qvMarkupXHTMLAttr (XHTML elements and CSS words).
// Words are looked up without regard to case. The shared instances live for the process
// (or until the library unloads) and are used from one thread at a time.
#pragma once
#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/qvstring.h"
#include "lib/richtext/markup_tags.h"

class qvMarkupAttr {
 public:
  using MarkupTag = qvMarkup::MarkupTag;

  qvMarkupAttr() = default;
  qvMarkupAttr(const qvMarkupAttr& o);
  qvMarkupAttr& operator=(const qvMarkupAttr& o);

  // The word as a reader collected it (command and argument): the tag, with the command
  // removed from the word so that only the argument remains; 0 leaves the word as it is.
  virtual MarkupTag ParseCommand(qvString& word) const;
  virtual int UsesGroups() const { return 1; }
  virtual int HasParaCommands() const { return 1; }
  virtual const char16_t* GroupOpen() const = 0;
  virtual const char16_t* GroupClose() const = 0;
  virtual const char16_t* CommandPrefix() const = 0;
  virtual const char16_t* CommandTerminator() const = 0;
  virtual int EndsCommandWord(char16_t ch) const = 0;
  virtual const char16_t* OffSuffix() const { return u" "; }
  virtual const char16_t* Blank() const { return u" "; }
  virtual int SizeFactor() const { return 1; }
  virtual int IsMarkup(const qvString& text) const = 0;
  virtual const char16_t* WhiteSpaceChars() const { return qvString::WhiteSpace(); }

  const qvString& TagToString(MarkupTag tag) const { return out_.Lookup(tag)->value; }
  MarkupTag StringToTag(const qvString& word) const { return words_.Lookup(word)->value; }
  // A command word and its output, punctuated as the object's kind punctuates commands.
  void AddCommand(MarkupTag tag, const qvString& word, int takesArgument);
  // AddCommand with the punctuation given: what a constructor adds its entries with, its
  // own class's. Through the virtual calls, a base's entries are meant to get the base's
  // (the class being constructed), but gcc's optimiser at -O3 gave them the most derived
  // class's: the in-line maps' "\pard" came out as "\pard." instead of "\pard ".
  void AddCommandAs(MarkupTag tag, const qvString& word, int takesArgument, const char16_t* prefix,
                    const char16_t* terminator);
  void AddWord(MarkupTag tag, const qvString& word);
  void AddTagString(const qvString& word, MarkupTag tag, int takesArgument);
  void AddExact(MarkupTag tag, const qvString& text);
  void AddExact(MarkupTag tag, char16_t ch);

  // The rule every kind shares: false for quote, apostrophe, asterisk, hyphen, digits and
  // ASCII letters.
  static int CommonEndsCommandWord(char16_t ch);
  // The first 8 characters hold "\rtf", without regard to case.
  static int RtfTest(const qvString& text);

 protected:
  // Not virtual: each kind is destroyed as its own type.
  ~qvMarkupAttr() = default;

 private:
  // AddTagString with the punctuation given (AddCommandAs says why).
  void AddTagStringAs(const qvString& word, MarkupTag tag, int takesArgument, const char16_t* prefix,
                      const char16_t* terminator);
  template <class K, class V>
  static void RemoveKey(qvLookupMap<K, V>& map, const K& key);
  template <class K, class V>
  static void CopyMap(qvLookupMap<K, V>& to, const qvLookupMap<K, V>& from);

  qvLookupMap<MarkupTag, qvString> out_;
  qvLookupMap<qvString, MarkupTag> words_{qvMarkup::None};
};

class qvMarkupRtfAttr : public qvMarkupAttr {
 public:
  qvMarkupRtfAttr();
  const char16_t* GroupOpen() const override { return u"{"; }
  const char16_t* GroupClose() const override { return u"}"; }
  const char16_t* CommandPrefix() const override { return u"\\"; }
  const char16_t* CommandTerminator() const override { return u" "; }
  int EndsCommandWord(char16_t ch) const override { return CommonEndsCommandWord(ch); }
  const char16_t* OffSuffix() const override { return u"0"; }
  int SizeFactor() const override { return 2; }
  int IsMarkup(const qvString& text) const override { return RtfTest(text); }
  static const qvMarkupRtfAttr* Shared();
};

class qvMarkupQv5Attr : public qvMarkupRtfAttr {
 public:
  qvMarkupQv5Attr();
  MarkupTag ParseCommand(qvString& word) const override;
  int UsesGroups() const override { return 0; }
  const char16_t* CommandTerminator() const override { return u"."; }
  int SizeFactor() const override { return 10; }
  int IsMarkup(const qvString& text) const override;
};

class qvMarkupQv4Attr : public qvMarkupQv5Attr {
 public:
  qvMarkupQv4Attr() { InitializeMap(); }
  qvMarkupQv4Attr(const qvMarkupQv4Attr&) = default;
  qvMarkupQv4Attr& operator=(const qvMarkupQv4Attr&) = default;
  ~qvMarkupQv4Attr() = default;
  int HasParagraphAttributes() const { return 0; }
  // The shared in-line command maps; changes the shared Qv5 map's paragraph, line and
  // spacing strings and its strike words on every call.
  static const qvMarkupAttr* GetDefault(int useQv4, const qvString& paragraph, const qvString& line,
                                        const qvString& spacing, const int& strike);

 protected:
  void InitializeMap() { AddExact(qvMarkup::Par, u'\n'); }
};

class qvMarkupXHTMLAttr : public qvMarkupAttr {
 public:
  qvMarkupXHTMLAttr();
  const char16_t* GroupOpen() const override { return u""; }
  const char16_t* GroupClose() const override { return u""; }
  const char16_t* CommandPrefix() const override { return u""; }
  const char16_t* CommandTerminator() const override { return u""; }
  int EndsCommandWord(char16_t ch) const override { return CommonEndsCommandWord(ch); }
  const char16_t* OffSuffix() const override { return u"0"; }
  int SizeFactor() const override { return 2; }
  int IsMarkup(const qvString& text) const override;
  const char16_t* WhiteSpaceChars() const override { return u"\t\n\f\r \u200B"; }
  static const qvMarkupXHTMLAttr* Shared();
};
