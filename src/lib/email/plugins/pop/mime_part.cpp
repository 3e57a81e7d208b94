// Header blocks, multipart bodies and plain bodies with uuencoded blocks.
#include "lib/email/plugins/pop/mime_part.h"

#include <cctype>
#include <string_view>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/mime_decode.h"
#include "lib/email/plugins/pop/pop_ids.h"

namespace {

std::string LowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of a parameter after the first occurrence of word in line (case ignored):
// the text in the double quotes after it, else the token after "=", else empty.
std::string ParameterAfter(std::string_view line, std::string_view word) {
  const std::string lower = LowerCopy(line);
  std::size_t at = lower.find(word);
  if (at == std::string::npos) return {};
  at += word.size();
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at >= line.size() || line[at] != '=') {
    // Not "word=": the quoted value after it, as a header writer may put it.
    const std::size_t open = line.find('"', at);
    if (open == std::string::npos) return {};
    const std::size_t close = line.find('"', open + 1);
    return close == std::string::npos ? std::string() : std::string(line.substr(open + 1, close - open - 1));
  }
  ++at;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at < line.size() && line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    return close == std::string::npos ? std::string() : std::string(line.substr(at + 1, close - at - 1));
  }
  const std::size_t end = line.find_first_of("; \t", at);
  return std::string(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

bool Contains(const std::string& lower, std::string_view what) { return lower.find(what) != std::string::npos; }

void AddAttachment(qvEmMailRecord& record, const std::string& name, std::string bytes, std::size_t maxAttachment) {
  if (bytes.size() > maxAttachment) QvExThrow(kPopAttachmentTooLarge);
  record.attachments.push_back({qvEmBytesToText(name), std::move(bytes)});
}

// The body of a part: the text after its first line that is empty once trimmed (the whole
// part when there is none), and the header text before it.
void SplitPart(const std::string& part, std::string& headers, std::string& body) {
  std::size_t at = 0;
  while (at < part.size()) {
    std::size_t end = part.find('\n', at);
    if (end == std::string::npos) end = part.size();
    const std::string_view line(part.data() + at, end - at);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
      headers = part.substr(0, at);
      body = end < part.size() ? part.substr(end + 1) : std::string();
      return;
    }
    at = end + 1;
  }
  headers = part;
  body = part;
}

}  // namespace

int qvEmMimePart::Read(const std::string& headerText) {
  kind_ = kInline;
  encoding_ = kNone;
  boundary_.clear();
  name_.clear();
  int mime = 0;
  qvEmLineReader lines(headerText, true);
  std::string line;
  while (lines.Next(line)) {
    if (line.empty()) break;
    while (lines.JoinIf(line, "\t") || lines.JoinIf(line, " ")) {
    }
    const std::string lower = LowerCopy(line);
    if (qvEmStartsNoCase(line, "MIME-Version:")) {
      mime = 1;
    } else if (qvEmStartsNoCase(line, "Content-Type:")) {
      if (Contains(lower, "application/") || Contains(lower, "image/") || Contains(lower, "audio/") ||
          Contains(lower, "video/")) {
        kind_ = kAttachment;
        name_ = ParameterAfter(line, "name");
      } else if (Contains(lower, "multipart/")) {
        const std::string b = ParameterAfter(line, "boundary");
        kind_ = b.empty() ? kInline : kMultipart;
        boundary_ = b.empty() ? std::string() : "\r\n--" + b;
      } else if (Contains(lower, "text/plain")) {
        const std::string n = ParameterAfter(line, "name");
        kind_ = n.empty() ? kInline : kAttachment;
        if (!n.empty()) name_ = n;
      } else if (Contains(lower, "text/")) {
        kind_ = kOtherText;
      } else {
        kind_ = kInline;
      }
    } else if (qvEmStartsNoCase(line, "Content-Transfer-Encoding:")) {
      encoding_ = Contains(lower, "base64") ? kBase64 : Contains(lower, "quoted-printable") ? kQuotedPrintable : kNone;
    } else if (qvEmStartsNoCase(line, "Content-Disposition:")) {
      const std::string n = ParameterAfter(line, "filename");
      kind_ = n.empty() ? kInline : kAttachment;
      if (!n.empty()) name_ = n;
    } else if (qvEmStartsNoCase(line, "Content-Description:")) {
      if (name_.empty()) {
        std::string_view rest = std::string_view(line).substr(20);
        const std::size_t first = rest.find_first_not_of(" \t");
        name_ = first == std::string_view::npos ? std::string() : std::string(rest.substr(first));
      }
    }
  }
  return mime;
}

void qvEmMimePart::Process(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment,
                           int depth) const {
  switch (kind_) {
    case kMultipart: {
      if (depth >= kMaxDepth) QvExThrow(kPopTooDeep);
      // The delimiter is CR LF "--" boundary; the CR LF before the first may be the one
      // that ended the header block, so the body is read as if it followed one.
      const std::string& delimiter = boundary_;
      const std::string framed = "\r\n" + body;
      std::size_t at = framed.find(delimiter);
      if (at == std::string::npos) return;
      at += delimiter.size();
      for (;;) {
        // The rest of a boundary line: "--" closes the multipart.
        if (framed.compare(at, 2, "--") == 0) return;
        const std::size_t next = framed.find(delimiter, at);
        if (next == std::string::npos) return;  // an unterminated part is not used
        std::string part = framed.substr(at, next - at);
        const std::size_t lineEnd = part.find('\n');
        part.erase(0, lineEnd == std::string::npos ? part.size() : lineEnd + 1);
        std::string headers, partBody;
        SplitPart(part, headers, partBody);
        qvEmMimePart inner;
        inner.Read(headers);
        inner.Process(partBody, record, maxAttachment, depth + 1);
        at = next + delimiter.size();
      }
    }
    case kInline:
      record.text += qvEmBytesToText(encoding_ == kQuotedPrintable ? qvEmQuotedPrintableDecode(body) : body);
      return;
    case kAttachment: {
      std::string bytes;
      if (encoding_ == kBase64) {
        bytes = qvEmBase64Decode(body);
      } else if (encoding_ == kQuotedPrintable) {
        bytes = qvEmQuotedPrintableDecode(body);
      } else {
        bytes.reserve(body.size());
        for (std::size_t i = 0; i < body.size(); ++i)
          if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) bytes += body[i];
      }
      AddAttachment(record, name_, std::move(bytes), maxAttachment);
      return;
    }
    case kOtherText:
      return;
  }
}

void qvEmReadPlainBody(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment) {
  qvEmLineReader lines(body, true);
  std::string line;
  std::string text;
  while (lines.Next(line)) {
    // "begin", a blank, a mode number, blanks, a name.
    if (qvEmStartsNoCase(line, "begin ")) {
      std::size_t at = 6;
      const std::size_t digits = line.find_first_not_of("0123456789", at);
      const std::size_t nameAt = digits == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", digits);
      if (digits != std::string::npos && digits > at && nameAt != std::string::npos && nameAt > digits) {
        const std::string name = line.substr(nameAt);
        std::string bytes;
        bool good = true;
        while (lines.Next(line) && !qvEmStartsNoCase(line, "end")) {
          if (line.empty()) continue;
          if (!qvEmUudecodeLine(line, bytes)) good = false;
          if (bytes.size() > maxAttachment) QvExThrow(kPopAttachmentTooLarge);
        }
        if (good) record.attachments.push_back({qvEmBytesToText(name), std::move(bytes)});
        continue;
      }
    }
    text += line;
    text += '\n';
  }
  record.text += qvEmBytesToText(text);
}
