#include "lib/richtext/xhtml_text.h"

#include <cstring>
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"

namespace {

const qvCharConverter* Utf8() {
  static const std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(u"UTF-8"));
  return conv.get();
}

}  // namespace

qvString qvTextFromUtf8(const char* bytes, size_t n) {
  if (n == 0) return qvString();
  if (n > UINT32_MAX / 2) throw qvExMemory();
  return qvString(bytes, static_cast<uint32_t>(n), Utf8());
}

std::string qvTextToUtf8(const qvString& text) {
  if (text.IsEmpty()) return std::string();
  std::string out(Utf8()->ConvertToMB(nullptr, 0, text, text.Length()), '\0');
  out.resize(Utf8()->ConvertToMB(out.data(), static_cast<uint32_t>(out.size()), text, text.Length()));
  return out;
}

qvString qvTextXHTMLName(const char* name) {
  static const char kXhtml[] = "http://www.w3.org/1999/xhtml`";
  const size_t n = sizeof kXhtml - 1;
  if (std::strncmp(name, kXhtml, n) == 0) name += n;
  return qvTextFromUtf8(name, std::strlen(name));
}

void qvTextXmlEscape(const qvString& text, int inAttribute, qvString& out) {
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c == u'&') out += qvString(u"&amp;");
    else if (c == u'<') out += qvString(u"&lt;");
    else if (c == u'>') out += qvString(u"&gt;");
    else if (c == u'"' && inAttribute) out += qvString(u"&quot;");
    else if (inAttribute && (c == u'\t' || c == u'\n' || c == u'\r')) out += qvString(c == u'\t' ? u"&#9;" : c == u'\n' ? u"&#10;" : u"&#13;");
    else out += c;
  }
}
