// Header blocks, multipart bodies and plain bodies with uuencoded blocks.
#include "lib/email/plugins/pop/mime_part.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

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

std::string PercentDecode(std::string_view text) { return qvEmHexEscapeDecode(text, '%', false); }

// The parameters of a header line after its first ";": each name (lower case) with its
// value, a quoted value without its quotes and backslashes.
std::vector<std::pair<std::string, std::string>> Parameters(std::string_view line) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = line.find(';');
  while (at != std::string_view::npos && at < line.size()) {
    ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ';')) ++at;
    const std::size_t eq = line.find_first_of("=;", at);
    if (eq == std::string_view::npos || line[eq] == ';') {
      at = eq;
      continue;
    }
    std::string name = LowerCopy(line.substr(at, eq - at));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    at = eq + 1;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string value;
    if (at < line.size() && line[at] == '"') {
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        value += line[at];
      }
      at = line.find(';', at);
    } else {
      const std::size_t end = line.find(';', at);
      value = std::string(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      at = end;
    }
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

// A parameter's value in the process code page: the RFC 2231 forms (name*=charset'lang'
// %XX, and the sections name*0, name*1*, ... in order) when there are any, else the plain
// value with its encoded words decoded; empty when the line has neither.
std::string ParameterValue(std::string_view line, const std::string& name) {
  const auto params = Parameters(line);
  std::string plain;
  bool havePlain = false;
  std::string extended;
  bool haveExtended = false;
  std::vector<std::pair<int, std::pair<std::string, bool>>> sections;
  for (const auto& [key, value] : params) {
    if (key == name) {
      plain = value;
      havePlain = true;
    } else if (key == name + "*") {
      extended = value;
      haveExtended = true;
    } else if (key.size() > name.size() + 1 && key.compare(0, name.size() + 1, name + "*") == 0) {
      std::string rest = key.substr(name.size() + 1);
      const bool encoded = !rest.empty() && rest.back() == '*';
      if (encoded) rest.pop_back();
      if (rest.empty() || rest.size() > 3 || rest.find_first_not_of("0123456789") != std::string::npos) continue;
      sections.push_back({std::stoi(rest), {value, encoded}});
    }
  }
  auto charsetText = [](const std::string& value, bool encoded, std::string& charset) {
    if (!encoded) return value;
    const std::size_t q1 = value.find('\'');
    const std::size_t q2 = q1 == std::string::npos ? std::string::npos : value.find('\'', q1 + 1);
    if (q2 == std::string::npos) return PercentDecode(value);
    charset = value.substr(0, q1);
    return PercentDecode(std::string_view(value).substr(q2 + 1));
  };
  std::string charset, bytes;
  if (haveExtended) {
    bytes = charsetText(extended, true, charset);
  } else if (!sections.empty()) {
    std::sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < sections.size(); ++i) {
      const auto& [value, encoded] = sections[i].second;
      if (sections[i].first != static_cast<int>(i)) break;  // a gap ends the value
      if (i == 0)
        bytes += charsetText(value, encoded, charset);
      else
        bytes += encoded ? PercentDecode(value) : value;
    }
  } else if (havePlain) {
    return qvEmTextToBytes(qvEmDecodeWords(qvEmBytesToText(plain)));
  } else {
    return {};
  }
  return qvEmTextToBytes(charset.empty() ? qvEmBytesToText(bytes) : qvEmTextInCharset(bytes, charset));
}

// A name parameter by the RFC's forms, else as a header writer may have put it.
std::string NameParameter(std::string_view line, const std::string& name) {
  std::string value = ParameterValue(line, name);
  if (value.empty()) value = ParameterAfter(line, name);
  return value;
}

// Line ends of decoded text as LF.
std::string LfOnly(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

void AddAttachment(qvEmMailRecord& record, const std::string& name, std::string bytes, std::size_t maxAttachment,
                   std::string charset = {}) {
  if (bytes.size() > maxAttachment) QvExThrow(kPopAttachmentTooLarge);
  record.attachments.push_back({qvEmBytesToText(name), std::move(bytes), std::move(charset)});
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

std::string QvTrimCopy(std::string_view text) {
  const std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const std::size_t b = text.find_last_not_of(" \t");
  return std::string(text.substr(a, b - a + 1));
}

}  // namespace

int qvEmMimePart::Read(const std::string& headerText) {
  kind_ = kInline;
  encoding_ = kNone;
  boundary_.clear();
  name_.clear();
  charset_.clear();
  problem_.clear();
  text_ = false;
  declaredSize_ = -1;
  leftOutType_.clear();
  int mime = 0;
  // The type decides the kind; a disposition makes any other part an attachment.
  Kind typeKind = kInline;
  std::string typeName, filename, description, encodingProblem;
  bool disposedAttachment = false;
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
      const std::size_t semi = lower.find(';');
      const std::string type = lower.substr(0, semi);
      typeName.clear();
      boundary_.clear();
      problem_.clear();
      text_ = Contains(type, "text/");
      charset_ = ParameterValue(line, "charset");
      if (Contains(type, "application/") || Contains(type, "image/") || Contains(type, "audio/") ||
          Contains(type, "video/")) {
        typeKind = kAttachment;
        typeName = NameParameter(line, "name");
      } else if (Contains(type, "multipart/")) {
        const std::string b = ParameterValue(line, "boundary");
        const std::string given = b.empty() ? ParameterAfter(line, "boundary") : b;
        typeKind = kMultipart;
        if (given.empty()) problem_ = "a multipart without a boundary";
        else boundary_ = "\r\n--" + given;
      } else if (Contains(type, "text/plain")) {
        typeName = NameParameter(line, "name");
        typeKind = typeName.empty() ? kInline : kAttachment;
      } else if (Contains(type, "text/")) {
        typeKind = kOtherText;
        typeName = NameParameter(line, "name");
      } else if (Contains(type, "message/")) {
        // A forwarded message: an attachment when disposed as one, else left out (and
        // named in the record's left-out parts).
        typeKind = kLeftOut;
        typeName = NameParameter(line, "name");
        leftOutType_ = QvTrimCopy(type.substr(13));
      } else {
        typeKind = kInline;
      }
    } else if (qvEmStartsNoCase(line, "Content-Transfer-Encoding:")) {
      std::string value = QvTrimCopy(lower.substr(26));
      encoding_ = kNone;
      if (value == "base64") encoding_ = kBase64;
      else if (value == "quoted-printable") encoding_ = kQuotedPrintable;
      else if (!(value.empty() || value == "7bit" || value == "8bit" || value == "binary"))
        encodingProblem = "the transfer encoding " + value + " is not known";
      else
        encodingProblem.clear();
      if (encoding_ != kNone) encodingProblem.clear();
    } else if (qvEmStartsNoCase(line, "Content-Disposition:")) {
      filename = NameParameter(line, "filename");
      const std::string kind = QvTrimCopy(lower.substr(20, lower.find(';') == std::string::npos ? std::string::npos
                                                                                                 : lower.find(';') - 20));
      disposedAttachment = kind == "attachment" || !filename.empty();
      const std::string size = ParameterValue(line, "size");
      declaredSize_ = -1;
      if (!size.empty() && size.size() <= 18 && size.find_first_not_of("0123456789") == std::string::npos)
        declaredSize_ = std::stoll(size);
    } else if (qvEmStartsNoCase(line, "Content-Description:")) {
      std::string_view rest = std::string_view(line).substr(20);
      const std::size_t first = rest.find_first_not_of(" \t");
      description = first == std::string_view::npos ? std::string() : std::string(rest.substr(first));
    }
  }
  kind_ = typeKind;
  if (kind_ != kMultipart && disposedAttachment) kind_ = kAttachment;
  if (kind_ == kMultipart && encoding_ != kNone) problem_ = "a multipart in an encoding";
  if (kind_ != kMultipart) problem_.clear();
  if (!encodingProblem.empty() && kind_ != kOtherText) problem_ = encodingProblem;
  name_ = !filename.empty() ? filename : !typeName.empty() ? typeName : description;
  return mime;
}

void qvEmMimePart::Refuse(qvEmMailRecord& record, const std::string& label, const std::string& why) const {
  std::string part = label.empty() ? std::string("the message") : "body " + label;
  if (!name_.empty()) part += " (" + name_ + ")";
  record.refused.push_back(part + ": " + why);
}

std::string qvEmMimePart::AttachmentBytes(const std::string& body) const {
  if (encoding_ == kBase64) return qvEmBase64Decode(body);
  if (encoding_ == kQuotedPrintable) {
    std::string bytes = qvEmQuotedPrintableDecode(body);
    return text_ ? LfOnly(bytes) : bytes;
  }
  return LfOnly(body);
}

std::string qvEmMimePart::CutReason(const std::string& body) const {
  const std::string missing = "it is cut off: the closing boundary is missing";
  if (encoding_ == kBase64) {
    // The characters of the alphabet up to the first "=", and the "=" run that pads it.
    std::size_t n = 0;
    bool padding = false;
    for (const char c : body) {
      const bool letter = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
      if (c == '=') padding = true;
      else if (padding && letter) break;
      if (letter || c == '=') ++n;
    }
    if (n % 4 != 0) return missing + " and its base64 text ends inside a group of four characters";
  }
  if (declaredSize_ >= 0)
    if (const std::size_t decoded = AttachmentBytes(body).size(); decoded < static_cast<unsigned long long>(declaredSize_))
      return missing + " and it holds " + std::to_string(decoded) + " of the " + std::to_string(declaredSize_) +
             " bytes its size= gives";
  return missing;
}

void qvEmMimePart::Process(const std::string& body, qvEmMailRecord& record, std::size_t maxAttachment, int depth,
                           const std::string& label, bool unclosed) const {
  if (!problem_.empty()) {
    Refuse(record, label, problem_);
    return;
  }
  // The last part of a multipart without its closing delimiter may end anywhere (a
  // dropped connection or a relay's size limit cuts at a line end as often as inside
  // one), so nothing of it is taken; a nested multipart looks at its own last part.
  if (unclosed && kind_ != kMultipart) {
    Refuse(record, label, CutReason(body));
    return;
  }
  switch (kind_) {
    case kMultipart: {
      if (depth >= kMaxDepth) QvExThrow(kPopTooDeep);
      // The delimiter is CR LF "--" boundary; the CR LF before the first may be the one
      // that ended the header block, so the body is read as if it followed one.
      const std::string& delimiter = boundary_;
      const std::string framed = "\r\n" + body;
      std::size_t at = framed.find(delimiter);
      if (at == std::string::npos) {
        Refuse(record, label, "no part of the multipart is there");
        return;
      }
      at += delimiter.size();
      for (int number = 1;; ++number) {
        // The rest of a boundary line: "--" closes the multipart. Closed inside a part that
        // is itself cut, more parts may have followed.
        if (framed.compare(at, 2, "--") == 0) {
          if (unclosed) Refuse(record, label, CutReason(body));
          return;
        }
        // A last part without its closing delimiter runs to the end, and is cut.
        std::size_t next = framed.find(delimiter, at);
        const bool last = next == std::string::npos;
        if (last) next = framed.size();
        std::string part = framed.substr(at, next - at);
        const std::size_t lineEnd = part.find('\n');
        part.erase(0, lineEnd == std::string::npos ? part.size() : lineEnd + 1);
        if (last)
          while (!part.empty() && (part.back() == '\n' || part.back() == '\r')) part.pop_back();
        std::string headers, partBody;
        SplitPart(part, headers, partBody);
        qvEmMimePart inner;
        inner.Read(headers);
        inner.Process(partBody, record, maxAttachment, depth + 1,
                      (label.empty() ? std::string() : label + ".") + std::to_string(number), last);
        if (last) return;
        at = next + delimiter.size();
      }
    }
    case kInline: {
      std::string bytes = encoding_ == kQuotedPrintable ? qvEmQuotedPrintableDecode(body)
                          : encoding_ == kBase64        ? qvEmBase64Decode(body)
                                                        : body;
      // A message that is one text part (the plain layout with its character set) may
      // carry uuencoded blocks as a plain body does.
      if (depth == 0 && label.empty() && (bytes.rfind("begin ", 0) == 0 || bytes.find("\nbegin ") != std::string::npos)) {
        qvEmReadPlainBody(bytes, record, maxAttachment);
        return;
      }
      record.text += qvEmTextInCharset(bytes, charset_);
      return;
    }
    case kAttachment: {
      AddAttachment(record, name_, AttachmentBytes(body), maxAttachment, text_ ? charset_ : std::string());
      return;
    }
    case kOtherText:
      return;
    case kLeftOut: {
      std::string part = label.empty() ? std::string("the message") : "body " + label;
      record.leftOut.push_back(part + " (" + leftOutType_ + "): it is not disposed as an attachment");
      return;
    }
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
        if (good) record.attachments.push_back({qvEmBytesToText(name), std::move(bytes), {}});
        continue;
      }
    }
    text += line;
    text += '\n';
  }
  record.text += qvEmBytesToText(text);
}
