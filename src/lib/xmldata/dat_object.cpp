#include "lib/xmldata/dat_object.h"

#include <algorithm>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/xmldata/xmldata_ids.h"

void qvDatObject::output(qvStreamFile& /*out*/) {}

void qvDatObject::writeCommand(const char16_t& prefix, const qvString& word, const qvString& argument,
                               qvStreamFile& out) {
  // Put together on the stack when short, as nearly every command line is.
  constexpr uint32_t kShort = 256;
  const uint32_t n = word.Length() + argument.Length() + 2;
  char16_t shortLine[kShort];
  std::vector<char16_t> longLine;
  char16_t* line = shortLine;
  if (n > kShort) {
    longLine.resize(n);
    line = longLine.data();
  }
  line[0] = prefix;
  std::copy_n(static_cast<const char16_t*>(word), word.Length(), line + 1);
  line[word.Length() + 1] = u' ';
  std::copy_n(static_cast<const char16_t*>(argument), argument.Length(), line + word.Length() + 2);
  out.Write(line, n, 1);
}

void qvDatObject::writeCommand(const char16_t& prefix, const qvString& word, qvStreamFile& out) {
  qvString line;
  line += prefix;
  line += word;
  out.Write(line, 1);
}

void qvDatObject::writeLine(const qvString& text, qvStreamFile& out) { out.Write(text, 1); }

void qvDatObject::outputChild(qvDatObject& child, qvStreamFile& out) {
  if (depth_ + 1 > kMaxDepth) {
    qvString limit;
    limit.Number(kMaxDepth);
    throw qvExFull(qvFormatPos(qvXMLDataMsg::kTooDeep) << limit);
  }
  child.rules_ = rules_;
  child.lines_ = lines_;
  child.depth_ = depth_ + 1;
  child.output(out);
}

bool qvDatObject::joinsLines(const qvStreamFile& out) {
  const qvCharConverter* converter = out.CharConverter();
  return converter != nullptr && qvCharConverter::IsUTF8CodePage(converter->CodePageNum()) &&
         out.OpenFileMode().Type() == qvFileMode::kText;
}

namespace {

bool HoldsZero(const qvString& text) {
  const char16_t* units = text;
  return std::find(units, units + text.Length(), u'\0') != units + text.Length();
}

}  // namespace

void qvDatObject::writeLines(std::u16string& lines, qvStreamFile& out) {
  if (lines.empty()) return;
  out.Write(lines.data(), static_cast<uint32_t>(lines.size()), 0);
  lines.clear();
}

void qvDatObject::command(char16_t prefix, const qvString& word, const qvString& argument, qvStreamFile& out) {
  // The conversion stops at a unit 0: such a line goes on its own after those before it,
  // as it would have.
  if (HoldsZero(word) || HoldsZero(argument)) {
    joins(kJoinedUnits + 1, out);  // never joins: the lines held go first
    writeCommand(prefix, word, argument, out);
    return;
  }
  commandWithoutZero(prefix, word, argument, out);
}

void qvDatObject::commandWithoutZero(char16_t prefix, const qvString& word, const qvString& argument,
                                     qvStreamFile& out) {
  if (!joins(word.Length() + argument.Length() + 3, out)) {
    writeCommand(prefix, word, argument, out);
    return;
  }
  // Made room for at once: the line is put in place with no check of the room unit by unit.
  const size_t at = lines_->size();
  lines_->resize(at + word.Length() + argument.Length() + 3);
  char16_t* to = lines_->data() + at;
  *to++ = prefix;
  to = std::copy_n(static_cast<const char16_t*>(word), word.Length(), to);
  *to++ = u' ';
  to = std::copy_n(static_cast<const char16_t*>(argument), argument.Length(), to);
  *to = u'\n';
}

void qvDatObject::line(const qvString& text, qvStreamFile& out) {
  if (!joins(HoldsZero(text) ? kJoinedUnits + 1 : text.Length() + 1, out)) {
    writeLine(text, out);
    return;
  }
  lines_->append(static_cast<const char16_t*>(text), text.Length());
  lines_->push_back(u'\n');
}

void qvDatObject::lineWithoutZero(const qvString& text, qvStreamFile& out) {
  if (!joins(text.Length() + 1, out)) {
    writeLine(text, out);
    return;
  }
  lines_->append(static_cast<const char16_t*>(text), text.Length());
  lines_->push_back(u'\n');
}

bool qvDatObject::holdsPlainText(const qvStreamFile& out) {
  const qvCharConverter* converter = out.CharConverter();
  return converter == nullptr || qvCharConverter::IsUTF8CodePage(converter->CodePageNum());
}

namespace {

// What a UTF-8 round trip gives back unchanged: every UCS-2 unit but 0 (where conversion
// stops), the halves of surrogate pairs, and a byte-order mark at the start (which reading
// the bytes back skips). Such text needs no trial conversion.
bool PlainUnits(const char16_t* units, uint32_t n) {
  if (n != 0 && units[0] == 0xFEFF) return false;
  return std::none_of(units, units + n, [](char16_t c) { return c == 0 || (c >= 0xD800 && c <= 0xDFFF); });
}

bool FitsUtf8(const qvCharConverter& converter, const char16_t* units, uint32_t n) {
  return qvCharConverter::IsUTF8CodePage(converter.CodePageNum()) && PlainUnits(units, n);
}

}  // namespace

bool qvDatObject::isPlainText(const qvString& text) { return PlainUnits(text, text.Length()); }

void qvDatObject::checkCodePage(const qvString& text, const qvString& what, qvStreamFile& out) {
  const qvCharConverter* converter = out.CharConverter();
  if (converter == nullptr || text.IsEmpty()) return;
  if (FitsUtf8(*converter, text, text.Length())) return;
  // The converter puts a blank for a character its code page lacks; converting back shows
  // whether every character survived.
  const char16_t* units = text;
  const uint32_t bytes = converter->ConvertToMB(nullptr, 0, units, text.Length());
  std::vector<char> mb(bytes + 4);
  const uint32_t made = converter->ConvertToMB(mb.data(), static_cast<uint32_t>(mb.size()), units, text.Length());
  std::vector<char16_t> back(text.Length() * 2 + 4);
  const uint32_t got =
      converter->ConvertFromMB(back.data(), static_cast<uint32_t>(back.size()), mb.data(), std::min(made, bytes));
  if (got == text.Length() && std::equal(back.begin(), back.begin() + got, units)) return;
  throw qvExFull(qvFormatPos(qvXMLDataMsg::kNotInCodePage) << what << qvString(converter->CodePage()));
}

void qvDatObject::checkText(const qvString& text, const qvString& what, qvStreamFile& out) const {
  for (uint32_t i = 0; i < text.Length(); ++i)
    if (rules_->endsRecord(text[i])) throw qvExFull(qvFormatPos(qvXMLDataMsg::kReaderByte) << what);
  checkCodePage(text, what, out);
}
