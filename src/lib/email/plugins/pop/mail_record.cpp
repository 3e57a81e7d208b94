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
}

void qvEmMailRecord::ParseHeaders(const std::string& headerText) {
  qvEmLineReader lines(headerText, true);
  std::string line;
  while (lines.Next(line)) {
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

int qvEmLineReader::Next(std::string& line) {
  if (position_ >= text_.size()) return 0;
  std::size_t end = text_.find('\n', position_);
  if (end == std::string_view::npos) end = text_.size();
  std::string_view piece = text_.substr(position_, end - position_);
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
  std::unique_ptr<char[]> bytes(text.GetAllocdChar());
  return bytes ? std::string(bytes.get()) : std::string();
}

bool qvEmStartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i], b = prefix[i];
    if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
  }
  return true;
}

qvString qvEmDecodeWords(const qvString& text) {
  qvString out = text;
  uint32_t from = 0;
  for (;;) {
    uint32_t start = 0, end = 0;
    if (!out.FindCase(qvString(u"=?"), start, from)) return out;
    // "=?charset?B?data?=": the end is the "?=" after the encoding's two question marks.
    uint32_t q1 = 0, q2 = 0;
    if (!out.CharInString(u'?', q1, start + 2) || !out.CharInString(u'?', q2, q1 + 1) ||
        !out.FindCase(qvString(u"?="), end, q2 + 1))
      return out;
    const qvString charset = out.Substring(start + 2, q1 - start - 2);
    const qvString encoding = out.Substring(q1 + 1, q2 - q1 - 1);
    const qvString data = out.Substring(q2 + 1, end - q2 - 1);
    if (charset.IsEmpty() || data.IsEmpty() || !(encoding == qvString(u"B"))) return out;
    const qvCharConverter* process = qvCharConverter::Default();
    const qvString platform = process->CodePageName(charset);
    if (platform.IsEmpty()) return out;
    std::unique_ptr<qvCharConverter> conv(process->Clone(platform));
    const std::string bytes = qvEmBase64Decode(qvEmTextToBytes(data));
    const qvString decoded =
        bytes.empty() ? qvString(u"") : qvString(bytes.data(), static_cast<uint32_t>(bytes.size()), conv.get());
    out.Replace(decoded, start, end + 2 - start);
    from = start + decoded.Length();
  }
}
