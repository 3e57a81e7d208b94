// One received or outgoing message as the transport's clients see it, the line reader the
// readers split texts with, and the header fields of a received message.
//
// Header fields read (at the start of a trimmed line, case ignored; each value through the
// encoded-word decoder):
//   "from: "     the sender          "subject: "  the subject
//   "to: "       one To entry         "cc: "       one Cc entry
// Encoded words (RFC 2047, the B and the Q form) are decoded when the converter knows their
// character set; blanks between two encoded words go. At the first word that cannot be
// decoded the rest stays as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/qvstring.h"

struct qvEmMailAttachment {
  qvString name;
  std::string contents;
  // The charset= of a text part ("windows-1252"); empty for other parts.
  std::string charset;
};

class qvEmMailRecord {
 public:
  qvString sender;
  qvString subject;
  qvString text;
  std::vector<qvString> to;
  std::vector<qvString> cc;
  std::vector<qvString> bcc;
  std::vector<qvEmMailAttachment> attachments;
  // The parts the MIME reader could not take, each named with why: a message with any is
  // not taken.
  std::vector<std::string> refused;
  // The parts taken into neither the text nor the attachments, each named with why.
  std::vector<std::string> leftOut;

  void Clear();
  // The header fields of a header text (folded lines already joined).
  void ParseHeaders(const std::string& headerText);
};

// Lines of a text: up to each LF (without it), trimmed of blanks, tabs and CR at both ends
// when trim is on.
class qvEmLineReader {
 public:
  qvEmLineReader(std::string_view text, bool trim) : text_(text), trim_(trim) {}
  // 1 with the next line, 0 at the end.
  int Next(std::string& line);
  // When the text at the position begins with prefix, appends the next line to line.
  int JoinIf(std::string& line, std::string_view prefix);

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool trim_;
};

// Text in the process code page from 8-bit bytes.
qvString qvEmBytesToText(std::string_view bytes);
// 8-bit bytes in the process code page.
std::string qvEmTextToBytes(const qvString& text);
// The encoded words of a header value decoded.
qvString qvEmDecodeWords(const qvString& text);
// Bytes in a named character set (MIME name, "iso-8859-1", "utf-8" ...) as text; bytes in
// a set the converter does not know are taken in the process code page.
qvString qvEmTextInCharset(std::string_view bytes, std::string_view charset);
// Header lines with their folds undone: a line break before a blank or tab, with the blanks
// and tabs that follow it, becomes one blank (RFC 5322 unfolding; a tab is no part of a
// value).
std::string qvEmUnfold(const std::string& headerText);
// Case-insensitive ASCII prefix test.
bool qvEmStartsNoCase(std::string_view text, std::string_view prefix);
