// The MIME reader: the header block of a message or a part, and the processing of a body
// by its kind into the text and attachments of a mail record.
//
// Header lines of a block (case ignored at the start; a later line overrides an earlier;
// continuation lines, beginning with a tab or a blank, are joined first; the first empty
// line ends the block):
//   MIME-Version:               the block is in MIME form
//   Content-Type:               application/ image/ audio/ video/  -> attachment (name=)
//                               multipart/  -> multipart (boundary=; none: inline text)
//                               text/plain  -> attachment with a name=, else inline text
//                               other text/ -> other text (ignored); anything else inline
//   Content-Transfer-Encoding:  base64 | quoted-printable | anything else (none)
//   Content-Disposition:        filename= -> the name and an attachment; else inline text
//   Content-Description:        the name, while it has none
// Parameter values are taken quoted ("...") or as a token up to ";" or a blank.
//
// A multipart body is split at CR LF "--" boundary; each part's headers are read with a
// fresh reader and its body processed by its own kind, up to kMaxDepth levels deep (deeper
// raises 26966). A body without MIME form is plain text with uuencoded blocks ("begin MODE
// NAME" ... "end").
#pragma once

#include <cstddef>
#include <string>

#include "lib/email/plugins/pop/mail_record.h"

class qvEmMimePart {
 public:
  enum Kind : int { kMultipart = 0, kInline = 1, kAttachment = 2, kOtherText = 3 };
  enum Encoding : int { kNone = 0, kBase64 = 1, kQuotedPrintable = 2 };
  static constexpr int kMaxDepth = 16;

  // Reads a header block from a clean state: 1 when it is in MIME form.
  int Read(const std::string& headerText);
  Kind PartKind() const { return kind_; }
  Encoding TransferEncoding() const { return encoding_; }
  // CR LF "--" and the boundary parameter; empty when none was read.
  const std::string& Boundary() const { return boundary_; }
  const std::string& Name() const { return name_; }

  // Adds the body, read by this block's kind and encoding, to the record; an attachment
  // above maxAttachment bytes raises 26964.
  void Process(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment, int depth = 0) const;

 private:
  Kind kind_ = kInline;
  Encoding encoding_ = kNone;
  std::string boundary_;
  std::string name_;
};

// A body without MIME form: its trimmed lines as the text (each with a LF), its uuencoded
// blocks as attachments.
void qvEmReadPlainBody(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment);
