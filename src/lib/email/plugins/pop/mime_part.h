// The MIME reader: the header block of a message or a part, and the processing of a body
// by its kind into the text and attachments of a mail record.
//
// Header lines of a block (case ignored at the start; a later line overrides an earlier;
// continuation lines, beginning with a tab or a blank, are joined first; the first empty
// line ends the block):
//   MIME-Version:               the block is in MIME form
//   Content-Type:               application/ image/ audio/ video/  -> attachment (name=)
//                               multipart/  -> multipart (boundary=; none: not taken)
//                               text/plain  -> attachment with a name=, else inline text
//                               other text/ -> other text (ignored)
//                               message/    -> left out (named in the record's leftOut)
//                               anything else inline
//                               charset=    -> the character set of a text
//   Content-Transfer-Encoding:  base64 | quoted-printable | 7bit, 8bit, binary or none;
//                               any other: the part is not taken
//   Content-Disposition:        attachment or filename= -> an attachment (the name from
//                               filename=); never changes a multipart
//   Content-Description:        the name, while it has none
// Parameter values are taken quoted ("...") or as a token up to ";" or a blank; the
// RFC 2231 forms name*=charset'lang'%XX, name*0=, name*1*= ... are joined and decoded, and
// encoded words (RFC 2047) in a name are decoded.
//
// A multipart body is split at CR LF "--" boundary; each part's headers are read with a
// fresh reader and its body processed by its own kind, up to kMaxDepth levels deep (deeper
// raises 26966); a multipart without its closing delimiter is cut, and its last part is
// refused (the refusal says so, and where it can tell, how: base64 text that ends inside
// a group of four characters, fewer bytes than a Content-Disposition size= says). A body
// without MIME form is plain text with uuencoded blocks ("begin MODE NAME" ... "end").
//
// Text is decoded from its transfer encoding and turned from its character set into the
// process code page; a text attachment (not base64) gets LF line ends. A part that cannot
// be taken (an unknown transfer encoding, a multipart without boundary or parts) is named
// with why in the record's refusals, so that the message is not taken at all.
#pragma once

#include <cstddef>
#include <string>

#include "lib/email/plugins/pop/mail_record.h"

class qvEmMimePart {
 public:
  enum Kind : int { kMultipart = 0, kInline = 1, kAttachment = 2, kOtherText = 3, kLeftOut = 4 };
  enum Encoding : int { kNone = 0, kBase64 = 1, kQuotedPrintable = 2 };
  static constexpr int kMaxDepth = 16;

  // Reads a header block from a clean state: 1 when it is in MIME form.
  int Read(const std::string& headerText);
  Kind PartKind() const { return kind_; }
  Encoding TransferEncoding() const { return encoding_; }
  // CR LF "--" and the boundary parameter; empty when none was read.
  const std::string& Boundary() const { return boundary_; }
  const std::string& Name() const { return name_; }
  const std::string& Charset() const { return charset_; }

  // Adds the body, read by this block's kind and encoding, to the record; an attachment
  // above maxAttachment bytes raises 26964.
  // label names the part in refusals ("1.2"; empty for the message itself); unclosed: the
  // part is the last of a multipart that has no closing delimiter.
  void Process(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment, int depth = 0,
               const std::string& label = "", bool unclosed = false) const;

 private:
  void Refuse(qvEmMailRecord& record, const std::string& label, const std::string& why) const;
  // An attachment's bytes: decoded from its transfer encoding, text with LF line ends.
  std::string AttachmentBytes(const std::string& body) const;
  // Why a part without its closing delimiter is refused, as far as its body tells.
  std::string CutReason(const std::string& body) const;

  Kind kind_ = kInline;
  Encoding encoding_ = kNone;
  std::string boundary_;
  std::string name_;
  std::string charset_;
  // The type of a part left out ("message/rfc822").
  std::string leftOutType_;
  // The size= of the Content-Disposition (-1: none given).
  long long declaredSize_ = -1;
  // Why the part cannot be taken (empty: it can).
  std::string problem_;
  // A text/ type: decoded text gets LF line ends.
  bool text_ = false;
};

// A body without MIME form: its trimmed lines as the text (each with a LF), its uuencoded
// blocks as attachments.
void qvEmReadPlainBody(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment);
