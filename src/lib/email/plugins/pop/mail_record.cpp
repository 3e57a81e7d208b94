// The mail record, the line reader, header fields and encoded words.
#include "lib/email/plugins/pop/mail_record.h"

#include <memory>

#include "lib/core/charconv.h"
#include "lib/email/plugins/pop/mime_decode.h"

void qvEmMailRecord::Clear() {
  sender.Empty();
  subject.Empty();
  text.Empty();
  to.clear();
  cc.clear();
  bcc.clear();
  attachments.clear();
  refused.clear();
  leftOut.clear();
}

// Adds to the record without clearing it. A repeated From or Subject replaces the earlier one,
// while each To or Cc line adds an entry. Other fields are ignored. Lines arrive trimmed, so a
// field with no value ends at its colon, matches no prefix and changes nothing.
void qvEmMailRecord::ParseHeaders(const std::string& headerText) {
  qvEmLineReader lines(headerText, true);
  std::string line;
  while (lines.Next(line)) {
    // skip is the length of the matched prefix, for example 6 for "from: ". The bytes become text
    // first, and encoded words are decoded in that text.
    auto value = [&](std::size_t skip) { return qvEmDecodeWords(qvEmBytesToText(std::string_view(line).substr(skip))); };
    if (qvEmStartsNoCase(line, "from: "))
      sender = value(6);
    else if (qvEmStartsNoCase(line, "subject: "))
      subject = value(9);
    else if (qvEmStartsNoCase(line, "to: "))
      to.push_back(value(4));
    else if (qvEmStartsNoCase(line, "cc: "))
      cc.push_back(value(4));
  }
}

// Returns 1 with the next line, without its newline, or 0 at the end. An empty line also returns
// 1, so callers must test the result and not the text: "a\n\nb" gives "a", "" and "b", and "a\n"
// gives only "a".
int qvEmLineReader::Next(std::string& line) {
  if (position_ >= text_.size()) return 0;
  std::size_t end = text_.find('\n', position_);
  if (end == std::string_view::npos) end = text_.size();
  std::string_view piece = text_.substr(position_, end - position_);
  // After a last line without a newline this is one past the size, which the test at the top
  // accepts as the end.
  position_ = end + 1;
  if (trim_) {
    const std::size_t first = piece.find_first_not_of(" \t\r");
    piece = first == std::string_view::npos ? std::string_view() : piece.substr(first);
    const std::size_t last = piece.find_last_not_of(" \t\r");
    piece = piece.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  line.assign(piece);
  return 1;
}

// Appends the next line if it starts with prefix. The prefix is compared with the raw text, before
// any trimming by Next, so blanks can serve as the prefix even when the reader trims. On 0 nothing
// is consumed.
int qvEmLineReader::JoinIf(std::string& line, std::string_view prefix) {
  if (position_ >= text_.size() || text_.substr(position_, prefix.size()) != prefix) return 0;
  std::string next;
  Next(next);
  line += next;
  return 1;
}

qvString qvEmBytesToText(std::string_view bytes) {
  if (bytes.empty()) return qvString(u"");
  return qvString(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
}

std::string qvEmTextToBytes(const qvString& text) {
  // The returned buffer is owned here and freed on return. The copy ends at the first zero
  // character, and a null buffer gives an empty string.
  std::unique_ptr<char[]> bytes(text.GetAllocdChar());
  return bytes ? std::string(bytes.get()) : std::string();
}

// Folds only the letters A to Z, independent of the locale; all other bytes must match exactly.
bool qvEmStartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i], b = prefix[i];
    if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
  }
  return true;
}

namespace {

// The converter of a MIME character set name ("utf-8", "ISO-8859-1"; a language after "*"
// is dropped); none when the process's converter does not know it.
std::unique_ptr<qvCharConverter> ConverterOf(std::string_view charset) {
  // Without a star, find gives npos and substr keeps the whole name; "utf-8*en" becomes "utf-8".
  const std::size_t star = charset.find('*');
  const std::string name(charset.substr(0, star));
  if (name.empty()) return nullptr;
  const qvCharConverter* process = qvCharConverter::Default();
  const qvString platform = process->CodePageName(qvEmBytesToText(name));
  if (platform.IsEmpty()) return nullptr;
  return std::unique_ptr<qvCharConverter>(process->Clone(platform));
}

// An empty range counts as blank, so two encoded words that touch are handled like two with spaces
// between them.
bool AllBlank(const qvString& text, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i)
    if (text[i] != u' ' && text[i] != u'\t') return false;
  return true;
}

}  // namespace

qvString qvEmTextInCharset(std::string_view bytes, std::string_view charset) {
  if (bytes.empty()) return qvString(u"");
  // An unknown character set leaves conv null, and the bytes are then converted just as in
  // qvEmBytesToText.
  std::unique_ptr<qvCharConverter> conv = ConverterOf(charset);
  return qvString(bytes.data(), static_cast<uint32_t>(bytes.size()), conv.get());
}

// Joins folded header lines: a line break followed by spaces or tabs becomes one space, so "a\r\n
// \tb" gives "a b". Breaks before other characters are copied unchanged. Nothing is joined at the
// very start or after an empty line, where there is no field to continue.
std::string qvEmUnfold(const std::string& headerText) {
  std::string out;
  out.reserve(headerText.size());
  for (std::size_t i = 0; i < headerText.size(); ++i) {
    const char c = headerText[i];
    if (c == '\r' || c == '\n') {
      std::size_t next = i + 1;
      if (c == '\r' && next < headerText.size() && headerText[next] == '\n') ++next;
      if (next < headerText.size() && (headerText[next] == ' ' || headerText[next] == '\t') && !out.empty() &&
          out.back() != '\n') {
        while (next < headerText.size() && (headerText[next] == ' ' || headerText[next] == '\t')) ++next;
        out += ' ';
        // The loop's own increment then lands on the first character after the blanks.
        i = next - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Replaces each encoded word in place and goes on behind it. The first word that is incomplete,
// has no data or has an unknown encoding or character set ends the work, and the text from there
// on stays as it is.
qvString qvEmDecodeWords(const qvString& text) {
  qvString out = text;
  uint32_t from = 0;
  // The end of the last word decoded: blanks between it and the next word go (RFC 2047 6.2).
  bool afterWord = false;
  uint32_t wordEnd = 0;
  for (;;) {
    uint32_t start = 0, end = 0;
    if (!out.FindCase(qvString(u"=?"), start, from)) return out;
    // "=?charset?B?data?=": the end is the "?=" after the encoding's two question marks.
    uint32_t q1 = 0, q2 = 0;
    // The end is searched only after the second question mark of the header part. In
    // "=?utf-8?Q?=41?=" the "?=" right after Q would otherwise be taken for the end.
    if (!out.CharInString(u'?', q1, start + 2) || !out.CharInString(u'?', q2, q1 + 1) ||
        !out.FindCase(qvString(u"?="), end, q2 + 1))
      return out;
    const std::string charset = qvEmTextToBytes(out.Substring(start + 2, q1 - start - 2));
    const qvString encoding = out.Substring(q1 + 1, q2 - q1 - 1);
    const std::string data = qvEmTextToBytes(out.Substring(q2 + 1, end - q2 - 1));
    const bool b = encoding == qvString(u"B"), q = encoding == qvString(u"Q");
    if (charset.empty() || data.empty() || !(b || q)) return out;
    std::unique_ptr<qvCharConverter> conv = ConverterOf(charset);
    if (!conv) return out;
    const std::string bytes = b ? qvEmBase64Decode(data) : qvEmHexEscapeDecode(data, '=', true);
    const qvString decoded =
        bytes.empty() ? qvString(u"") : qvString(bytes.data(), static_cast<uint32_t>(bytes.size()), conv.get());
    // Two words "A" and "B" with a space between them give "AB". With "A" decoded, wordEnd is 1
    // and the next word starts at 2; the blank is removed, and start and end both move back by 1.
    if (afterWord && AllBlank(out, wordEnd, start)) {
      out.Swallow(wordEnd, start - wordEnd);
      end -= start - wordEnd;
      start = wordEnd;
    }
    out.Replace(decoded, start, end + 2 - start);
    // The search resumes after the decoded text, so a "=?" that came out of a word is not decoded
    // again.
    from = start + decoded.Length();
    afterWord = true;
    wordEnd = from;
  }
}
