// The writers of field-nominated data. A record (qvDatTrans) holds groups (qvDatGroup) and
// values (qvDatValue); the job (qvDatJob) writes the job card line. Each writes itself as
// command lines (a prefix character, a command word, a blank, an argument) and value lines
// through the output stream, which converts them to the output code page.
//
// Every writer of a tree writes under the reader rules of its root (qvDatLineRules), handed
// down as it writes, and counts its depth: a tree nested deeper than the document loader
// admits is refused (29250) rather than written by an ever deeper recursion.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/dom/parse_handler.h"
#include "lib/platform/stream_file.h"
#include "lib/xmldata/dat_prefix.h"

class qvDatObject {
 public:
  qvDatObject() = default;
  qvDatObject(const qvDatObject&) = delete;
  qvDatObject& operator=(const qvDatObject&) = delete;
  virtual ~qvDatObject() = default;

  virtual void output(qvStreamFile& out);
  virtual int isGlobal() const { return 0; }
  virtual void name(qvString& out) { out.Empty(); }
  virtual const qvString& className() const { return qvString::EmptyString(); }

  // One line: the prefix character, the word, a blank and the argument (the blank also
  // for an empty argument); the second form without blank and argument.
  static void writeCommand(const char16_t& prefix, const qvString& word, const qvString& argument, qvStreamFile& out);
  static void writeCommand(const char16_t& prefix, const qvString& word, qvStreamFile& out);
  static void writeLine(const qvString& text, qvStreamFile& out);

  // The reader rules this writer writes under (the defaults until its parent or its owner
  // sets them); the object must outlive the writing.
  void lineRules(const qvDatLineRules* rules) { rules_ = rules; }
  const qvDatLineRules& lineRules() const { return *rules_; }

  // Deeper trees are refused with 29250: the document loader's own limit, so anything it
  // loads can be written.
  static constexpr uint32_t kMaxDepth = qvDomParseHandler::kMaxDepth;

 protected:
  // Writes a child under this writer's rules, one level deeper.
  void outputChild(qvDatObject& child, qvStreamFile& out);
  // 29248 naming `what` when the stream's code page cannot hold a character of text;
  // 29249 when text holds a character that ends a record under the rules.
  void checkText(const qvString& text, const qvString& what, qvStreamFile& out) const;
  static void checkCodePage(const qvString& text, const qvString& what, qvStreamFile& out);

 private:
  const qvDatLineRules* rules_ = &qvDatLineRules::Defaults();
  uint32_t depth_ = 0;
};
