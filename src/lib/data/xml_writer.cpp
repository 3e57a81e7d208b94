// Writing a data set as an XML data package (layout in data_xml.h): one token list for the
// whole document, written a line per tag, a field's start tag, value and end tag on one.
#include "lib/data/command_nodes.h"
#include "lib/data/data_set.h"
#include "lib/data/data_words.h"
#include "lib/data/data_xml.h"
#include "lib/platform/stream_file.h"

namespace {

using Tokens = qvPtrArray<qvHTMLToken*>;

// Frees the tokens of a list but the one kept.
class TokenList {
 public:
  explicit TokenList(const qvHTMLToken* kept) : kept_(kept) {}
  // Runs also when a write throws, so a failed save leaks no token. The kept one belongs to the
  // caller; with a null kept, every token is freed.
  ~TokenList() {
    for (uint32_t i = 0; i < list_.Count(); ++i)
      if (list_[i] != kept_) delete list_[i];
  }
  // A copy would delete the same tokens a second time.
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  Tokens& List() { return list_; }

 private:
  Tokens list_;
  const qvHTMLToken* kept_;
};

// The list owns the new token; the pointer returned is for setting attributes on it. Types are
// those the reader switches on: 3 a start tag, 4 an end tag, 5 a processing instruction.
qvHTMLToken* Tag(Tokens& tokens, uint32_t type, const qvString& name) {
  auto* t = new qvHTMLToken();
  t->SetType(type);
  t->SetTagName(name);
  tokens.Append(t);
  return t;
}

const qvString& PackageName(int i) {
  static const qvThreadSafeString names[] = {qvThreadSafeString(u"KPF"), qvThreadSafeString(u"Package"),
                                             qvThreadSafeString(u"Resource"), qvThreadSafeString(u"Link"),
                                             qvThreadSafeString(u"Content")};
  return names[i];
}
// These index the names in PackageName, so both must keep the same order.
enum { kKPF, kPackage, kResource, kLink, kContent };

qvString Prefixed(int i) { return qvDataWords::XmlPackagePrefix() + PackageName(i); }

const qvString& DataElement() {
  static const qvThreadSafeString s(u"kivo:Data");
  return s;
}

// The content type of a form file by its extension.
qvString FormContentType(const qvString& form) {
  // The search resumes behind each dot found, so dot ends on the last one: "a.b.mdf" has dots at 1
  // and 3 and gives "mdf". A name without a dot gets the other form type.
  uint32_t dot = 0, at = 0;
  int found = 0;
  while (form.CharInString(u'.', at, at)) found = 1, dot = at++;
  const qvString extension = found ? form.Substring(dot + 1, UINT32_MAX) : qvString(u"");
  if (extension == qvString(u"mdf")) return qvString(u"application/x-vorlane-mdf");
  if (extension == qvString(u"vtp")) return qvString(u"application/x-vorlane-vtp");
  return qvDataWords::XmlOtherFormType();
}

const qvDataForm* FindForm(qvDataSet* set) {
  qvDataNode* n = set->LookupType(qvDataType::kForm, 1);
  return n ? static_cast<const qvDataForm*>(n) : nullptr;
}

}  // namespace

// Leaves KPF, Package, the second Resource and Content open, so the records land inside Content;
// AddKPFEndTags must follow them. The form's Location stands on the Resource around Link because
// the reader remembers it there and uses it when it meets a Link with a form's content type.
void qvDataXML::AddKPFStartTags(Tokens& tokens, const qvString& formFile) const {
  Tag(tokens, 3, Prefixed(kKPF))->SetAttribute(qvDataWords::XmlPackageNSAttr(), qvDataWords::XmlPackageNS());
  Tag(tokens, 3, Prefixed(kPackage));
  Tag(tokens, 3, Prefixed(kResource))->SetAttribute(qvString(u"Location"), qvHTMLString(formFile).ToHTML(1, 0));
  qvHTMLToken* link = Tag(tokens, 3, Prefixed(kLink));
  link->SetAttribute(qvString(u"ContentType"), FormContentType(formFile));
  // A terminated Link needs no end tag of its own.
  link->SetTerminated(1);
  Tag(tokens, 4, Prefixed(kResource));
  Tag(tokens, 3, Prefixed(kResource))->SetAttribute(qvString(u"Location"), qvString(u"default.xml"));
  qvHTMLToken* content = Tag(tokens, 3, Prefixed(kContent));
  // The reader enters the content only at this type.
  content->SetAttribute(qvString(u"ContentType"), qvString(u"text/xml"));
  content->SetAttribute(qvString(u"Location"), qvString(u"default.xml"));
}

void qvDataXML::AddKPFEndTags(Tokens& tokens) const {
  // Innermost first, the reverse of the order in which AddKPFStartTags opened them.
  for (int i : {kContent, kResource, kPackage, kKPF}) Tag(tokens, 4, Prefixed(i));
}

void qvDataXML::SaveXmlFile(qvStreamFile* stream, qvDataSet* set, qvDataFileType type) {
  // A root token kept from an earlier read is used again and stays with rootToken_, so the list
  // must not free it.
  TokenList list(rootToken_.get());
  Tokens& tokens = list.List();
  qvHTMLToken* decl = Tag(tokens, 5, qvDataWords::XmlDeclName());
  decl->SetAttribute(qvDataWords::XmlEncodingAttr(), qvString(u"UTF-8"));
  decl->SetAttribute(qvDataWords::XmlStandaloneAttr(), qvString(u"yes"));
  // OpenXmlFile looks for "ZB47V250_01" to set kDataFileXMLOneSubform, after which the first
  // structured element of each record makes no section. Changing this text changes how the file is
  // read back.
  Tag(tokens, 5, qvDataWords::XmlGeneratorName())
      ->SetAttribute(qvDataWords::XmlGeneratorAttr(), qvString(type == kDataFileXML ? u"ZB46" : u"ZB47V250_01"));
  const qvDataForm* form = FindForm(set);
  // Without a form name the data element stands alone, with no package around it.
  const int framed = form && !form->FormName().IsEmpty();
  if (framed) AddKPFStartTags(tokens, form->FormName());
  qvHTMLToken* data = rootToken_.get();
  if (!data) {
    data = Tag(tokens, 3, DataElement());
  } else {
    // The token itself goes in, not a copy, so an attribute set on it below is still there after
    // the save.
    tokens.Append(data);
  }
  // The records' elements use the data prefix: the data element always declares it.
  if (data->GetTagName() == DataElement() || data->GetAttributeValue(qvDataWords::XmlDataNSAttr()).IsEmpty())
    data->SetAttribute(qvDataWords::XmlDataNSAttr(), qvDataWords::XmlDataNS());
  for (uint32_t i = 0; i < set->Children().Count(); ++i) set->Children()[i]->AddTokens(tokens);
  // Named from the token, since a kept root may be called something other than the default data
  // element.
  Tag(tokens, 4, data->GetTagName());
  if (framed) AddKPFEndTags(tokens);

  qvString line;
  for (uint32_t i = 0; i < tokens.Count(); ++i) {
    qvHTMLToken* t = tokens[i];
    const uint32_t kind = t->GetType();
    if (kind == 5 && t->GetTagName() == qvDataWords::XmlDeclName()) {
      qvString markup = t->GetText();
      uint32_t blank = 0;
      qvString version = qvDataWords::XmlVersionText();
      // The blank keeps the version apart from the attribute that follows it.
      if (version.LastChar() != u' ') version += u' ';
      // XML wants the version ahead of the encoding, so it goes in at the first blank, right
      // behind the target name and before the attributes set above.
      if (markup.CharInString(u' ', blank, 0)) markup.Replace(qvString(u" ") + version, blank, 1);
      line += markup;
    } else {
      line += t->GetText();
    }
    // A start tag with text behind it waits in line, and text never ends a line: start tag, value
    // and end tag go out together when the end tag comes. A start tag followed by another tag is
    // written at once.
    const int nextIsText = i + 1 < tokens.Count() && tokens[i + 1]->GetType() == 2;
    if (kind == 4 || kind == 5 || (kind == 3 && !nextIsText)) {
      stream->Write(line, 1);
      line = qvString(u"");
    }
  }
  if (!line.IsEmpty()) stream->Write(line, 1);
}
