// A markup sink that records each call as a line, and the text form of its runs: for
// qvtext_convert, the tests, the fuzz targets and the benchmarks.
//
//   Text "..."   the run, C escapes for quote, backslash and controls, \uXXXX above 0x7E
//   Attr k=v...  the enabled properties: face, size (points), weight, italic, ul (code),
//                li, ri, fi, sb, sa (twips), qh (horizontal code), qv (vertical code),
//                tabs=interval[/kind@stop...] (twips)
//   Para, Indent, Outdent, Open, Close
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/markup_sink.h"

inline std::string TextUtf8(const qvString& s) {
  static const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  if (s.IsEmpty()) return std::string();
  std::string out(utf8->ConvertToMB(nullptr, 0, s, s.Length()), '\0');
  out.resize(utf8->ConvertToMB(out.data(), static_cast<uint32_t>(out.size()), s, s.Length()));
  return out;
}

// Bytes as they stand, one character each (the RTF reader's input form).
inline qvString TextFromBytes(const std::string& bytes) {
  std::u16string u(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) u[i] = static_cast<unsigned char>(bytes[i]);
  return qvString(u.c_str(), static_cast<uint32_t>(u.size()));
}

inline std::string Twips(const qvUnitSpan& s) {
  const double v = s.ValueAsUnit(qvUnitSpan::UnitPoint) * 0.02;
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}

inline std::string AttrText(const qvTextAttr& a) {
  std::string out;
  char b[64];
  if (a.TypefaceEnable()) out += " face=" + TextUtf8(a.Typeface());
  if (a.SizeEnable()) std::snprintf(b, sizeof b, " size=%g", a.Size().ValueAsUnit(qvUnitSpan::UnitPoint) / 1000.0), out += b;
  if (a.WeightEnable()) out += " weight=" + std::to_string(a.Weight());
  if (a.ItalicEnable()) out += " italic=" + std::to_string(a.Italic() != 0);
  if (a.UnderlineEnable()) out += " ul=" + std::to_string(a.Underline());
  if (a.MarginLEnable()) out += " li=" + Twips(a.MarginL());
  if (a.MarginREnable()) out += " ri=" + Twips(a.MarginR());
  if (a.SpecialEnable()) out += " fi=" + Twips(a.Special());
  if (a.SpaceBeforeEnable()) out += " sb=" + Twips(a.SpaceBefore());
  if (a.SpaceAfterEnable()) out += " sa=" + Twips(a.SpaceAfter());
  if (a.JustifyHEnable()) out += " qh=" + std::to_string(a.JustifyH());
  if (a.JustifyVEnable()) out += " qv=" + std::to_string(a.JustifyV());
  if (a.TabsEnable()) {
    const qvTextTabList& t = a.Tabs();
    out += " tabs=" + Twips(t.Uniform().TabStop());
    for (unsigned i = 1; i <= t.Size(); ++i) out += "/" + std::to_string(t[i].TabType()) + "@" + Twips(t[i].TabStop());
  }
  return out;
}

inline std::string QuotedText(const qvString& s) {
  std::string out = "\"";
  char b[16];
  for (uint32_t i = 0; i < s.Length(); ++i) {
    const char16_t c = s[i];
    if (c == u'"' || c == u'\\') out += '\\', out += static_cast<char>(c);
    else if (c == u'\n') out += "\\n";
    else if (c == u'\t') out += "\\t";
    else if (c == u'\r') out += "\\r";
    else if (c < 0x20 || c > 0x7E) std::snprintf(b, sizeof b, c < 0x20 ? "\\x%02x" : "\\u%04x", c), out += b;
    else out += static_cast<char>(c);
  }
  return out + "\"";
}

class qvTextCallSink : public qvTextMkBase {
 public:
  void Text(const qvString& t) override {
    calls.push_back("Text " + QuotedText(t));
    runs_ += t;
  }
  void Attr(const qvTextAttr& a) override { calls.push_back("Attr" + AttrText(a)); }
  void Indent() override { calls.push_back("Indent"); }
  void Outdent() override { calls.push_back("Outdent"); }
  void Para() override {
    calls.push_back("Para");
    runs_ += u'\n';
  }
  void OpenScopedBlock() override { calls.push_back("Open"); }
  void CloseScopedBlock() override { calls.push_back("Close"); }
  int IssueFirstPara() const override { return 1; }

  std::string Calls() const {
    std::string out;
    for (const std::string& c : calls) out += c + "\n";
    return out;
  }

  // The runs in UTF-8, an LF per paragraph mark.
  std::string PlainText() const { return TextUtf8(runs_); }

  std::vector<std::string> calls;

 private:
  qvString runs_;
};
