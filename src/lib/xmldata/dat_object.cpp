#include "lib/xmldata/dat_object.h"

#include <algorithm>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/xmldata/xmldata_ids.h"

void qvDatObject::output(qvStreamFile& /*out*/) {}

void qvDatObject::writeCommand(const char16_t& prefix, const qvString& word, const qvString& argument,
                               qvStreamFile& out) {
  qvString line;
  line += prefix;
  line += word;
  line += u' ';
  line += argument;
  out.Write(line, 1);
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
  child.depth_ = depth_ + 1;
  child.output(out);
}

void qvDatObject::checkCodePage(const qvString& text, const qvString& what, qvStreamFile& out) {
  const qvCharConverter* converter = out.CharConverter();
  if (converter == nullptr || text.IsEmpty()) return;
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
