// Code pages of the data: the job card's " -ass" option and the symbol-set command.
//
//   -ass  code page  name           -ass    code page  name
//   0     none       "Roman8"       30, 37  950        ACP_950
//   2     850        OEMCP_850      35, 36  936        ACP_936
//   5     1252       ACP_1252       107     65000      UTF-7
//   10    932        ACP_932        108     65001      UTF-8
//   20    949        ACP_949
//
// Names come from the default converter's platform names; "Roman8" is resolved by the
// converter's own names (HP Roman-8).
#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_words.h"

namespace {

struct AssOption {
  uint32_t number;
  int codePage;
};
constexpr AssOption kAssOptions[] = {{2, 850},  {5, 1252},  {10, 932},  {20, 949},    {30, 950},
                                     {37, 950}, {35, 936}, {36, 936}, {107, 65000}, {108, 65001}};

}  // namespace

qvDataJobCardNode& qvDataJobCardNode::operator=(const qvDataJobCardNode& o) {
  qvDataNode::operator=(o);
  text_ = o.text_;
  return *this;
}

qvDataNode* qvDataJobCardNode::CmdCard(qvDataStreamFile& stream, const qvString&) {
  qvString text;
  stream.ReadToNextCommand(text, 0);
  return new qvDataJobCardNode(text);
}

int qvDataJobCardNode::CodePage(qvString& name) const {
  name = qvString(u"");
  uint32_t at = 0;
  if (!text_.FindNoCase(qvString(u" -ass"), at, 0)) return 0;
  uint32_t end = at + 5;
  while (end < text_.Length() && text_[end] >= u'0' && text_[end] <= u'9') ++end;
  const qvString digits = text_.Substring(at + 5, end - at - 5);
  uint32_t number = 0;
  if (!digits.IsEmpty() && (digits.Length() > 9 || !digits.Number(&number, 10)))
    QvExThrow(qvFormat(qvDataMsg::kUnknownCodePage) << digits);
  if (number == 0) {
    name = qvString(u"Roman8");
    return 1;
  }
  for (const AssOption& o : kAssOptions) {
    if (o.number != number) continue;
    name = qvCharConverter::Default()->PlatformName(o.codePage);
    return 1;
  }
  QvExThrow(qvFormat(qvDataMsg::kUnknownCodePage) << digits);
}

qvDataSymbolSet::qvDataSymbolSet() {
  const qvCharConverter* d = qvCharConverter::Default();
  converter_.reset(d->Clone(d->CodePage()));
}

qvDataSymbolSet::qvDataSymbolSet(const qvString& codePage) { CodePage(codePage); }

qvDataSymbolSet::qvDataSymbolSet(const qvRegObj&) { qvObj::Register(this); }

qvDataSymbolSet::qvDataSymbolSet(const qvDataSymbolSet& o) : qvDataNode() { *this = o; }

qvDataSymbolSet& qvDataSymbolSet::operator=(const qvDataSymbolSet& o) {
  if (this == &o) return *this;
  qvDataNode::operator=(o);
  converter_.reset(o.converter_ ? o.converter_->Clone(o.converter_->CodePage()) : nullptr);
  implied_ = o.implied_;
  return *this;
}

void qvDataSymbolSet::CodePage(const qvString& name) {
  const qvCharConverter* d = qvCharConverter::Default();
  const qvString resolved = d->CodePageName(name);
  if (resolved.IsEmpty()) QvExThrow(qvFormat(qvDataMsg::kUnknownCodePage) << name);
  converter_.reset(d->Clone(resolved));
}

qvString qvDataSymbolSet::CodePage() const {
  return converter_ ? qvString(converter_->CodePage()) : qvString(qvCharConverter::Default()->CodePage());
}

qvDataNode* qvDataSymbolSet::CmdSymbolSet(qvDataStreamFile& stream, const qvString&) {
  qvString name;
  stream.Read(name);
  name.Trim();
  auto* node = new qvDataSymbolSet(name);
  // UTF-16 text (its byte-order mark chose the converter) stays UTF-16 whatever the line
  // names: the bytes can be nothing else.
  const qvCharConverter* current = stream.CharConverter();
  if (!current || !qvCharConverter::IsUTF16CodePage(current->CodePageNum())) stream.CharConverter(node->Converter());
  return node;
}

void qvDataSymbolSet::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  if (implied_) return;  // the output's converter is this set's already (PrepareOutput)
  const qvString name = CodePage();
  stream.WriteCommandName(qvDataWords::SymbolSet() + qvString(u" "));
  stream.WriteNL(name.CompareCase(u"UTF-8") == 0 ? qvString(u"UTF8") : name);
  if (type != kDataFileLikeImplicit && converter_) stream.CharConverter(converter_.get());
}
