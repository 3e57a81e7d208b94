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
#include <string>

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
  // What a parent orders its children by: a value writer, a group writer or another.
  enum Kind { kOtherWriter, kValueWriter, kGroupWriter };
  virtual Kind kind() const { return kOtherWriter; }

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
  // The most units of a record's lines held before they are written; a longer line is
  // written on its own.
  static constexpr uint32_t kJoinedUnits = 32 * 1024;

 protected:
  // Writes a child under this writer's rules and into its lines, one level deeper.
  void outputChild(qvDatObject& child, qvStreamFile& out);
  // A command or value line as writeCommand and writeLine write it, kept in the lines
  // handed down when there are any.
  void command(char16_t prefix, const qvString& word, const qvString& argument, qvStreamFile& out);
  // The same for a word and an argument known to hold no unit 0 (a field line whose name a
  // value writer checked).
  void commandWithoutZero(char16_t prefix, const qvString& word, const qvString& argument, qvStreamFile& out);
  void line(const qvString& text, qvStreamFile& out);
  // The same for text known to hold no unit 0, as a value line a value writer checked.
  void lineWithoutZero(const qvString& text, qvStreamFile& out);
  // The lines this writer and its children add to, until the owner writes them; null:
  // every line goes to the stream at once.
  void keepLinesIn(std::u16string* lines) { lines_ = lines; }
  bool keepsLines() const { return lines_ != nullptr; }
  // Whether lines put together go to the stream as they would one by one: a text stream
  // (no line end translation) to UTF-8, which converts each unit on its own.
  static bool joinsLines(const qvStreamFile& out);
  // Writes the lines put together and empties them.
  static void writeLines(std::u16string& lines, qvStreamFile& out);
  // 29248 naming `what` when the stream's code page cannot hold a character of text;
  // 29249 when text holds a character that ends a record under the rules.
  void checkText(const qvString& text, const qvString& what, qvStreamFile& out) const;
  static void checkCodePage(const qvString& text, const qvString& what, qvStreamFile& out);
  // Whether the stream's code page holds every text of UCS-2 units that are neither 0 nor
  // surrogate halves and that does not begin with a byte-order mark, so that checkCodePage
  // has nothing to find in such text: a UTF-8 stream (or one without conversion).
  static bool holdsPlainText(const qvStreamFile& out);
  // Whether text is such text: no unit 0, no surrogate half, no byte-order mark first.
  static bool isPlainText(const qvString& text);

 private:
  // Whether a line of that many units (line feed included) joins the lines held, which are
  // written first when it would make them too many.
  bool joins(uint32_t units, qvStreamFile& out) {
    if (lines_ == nullptr) return false;
    // A long line goes on its own, so that the lines held stay few; those before go first.
    if (lines_->size() + units > kJoinedUnits) writeLines(*lines_, out);
    return units <= kJoinedUnits;
  }

  const qvDatLineRules* rules_ = &qvDatLineRules::Defaults();
  std::u16string* lines_ = nullptr;
  uint32_t depth_ = 0;
};
