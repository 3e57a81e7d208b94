// Reading an XML data package into the data node tree (layout in data_xml.h), and the
// embedded data string of an XML file that carries a whole data stream.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_field.h"
#include "lib/data/data_file.h"
#include "lib/data/data_sect.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_words.h"
#include "lib/data/data_xml.h"
#include "lib/data/xml_value_code.h"
#include "lib/platform/stream_file.h"

namespace {

// The package frame takes five elements and the data element one; the records and
// sections inside it nest no deeper than a data file's parser allows (100). A deeper
// package is refused before any node is made, so no walk of the tree meets it.
constexpr size_t kMaxElementDepth = 128;

[[noreturn]] void Nesting(const qvString& what) { QvExThrow(qvFormat(qvDataMsg::kXmlNesting) << what); }

qvString Trimmed(const qvString& s) {
  qvString t = s;
  t.Trim();
  t.TrimStart();
  return t;
}

const qvString& RecordElement() {
  static const qvThreadSafeString s(u"kivo:DataGroup");
  return s;
}

int IsFormType(const qvString& type) {
  return type == qvString(u"application/x-vorlane-mdf") || type == qvString(u"application/x-vorlane-vtp") ||
         type == qvDataWords::XmlOtherFormType();
}

// "QV_PAGE_" in front of a name that goes on with no letter comes off (case ignored).
qvString SectionName(const qvString& element) {
  static const qvThreadSafeString prefix(u"QV_PAGE_");
  const uint32_t n = prefix.Length();
  if (qvDataFile::UseOriginalNames() || element.Length() <= n || !(element.Substring(0, n) == prefix)) return element;
  if (element.IsAlpha(n, 1)) return element;
  return element.Substring(n, UINT32_MAX);
}

// The open elements while reading: a section for a structured element, none (a
// placeholder) for a leaf element, so that every end tag pops one entry.
class SectionStack {
 public:
  int IsEmpty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  qvDataSect* Top() const { return entries_.empty() ? nullptr : entries_.back(); }
  int TopIsSection() const { return !entries_.empty() && entries_.back(); }
  qvDataSect* At(size_t fromTop) const { return entries_[entries_.size() - 1 - fromTop]; }
  void Push(qvDataSect* s) { entries_.push_back(s); }
  void Clear() { entries_.clear(); }
  qvDataSect* Pop(const qvString& what) {
    if (entries_.empty()) Nesting(what);
    qvDataSect* s = entries_.back();
    entries_.pop_back();
    return s;
  }
  // Where a new node goes: the innermost open section, else the record.
  qvIntDataNode* Holder(qvIntDataNode* record) const {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i]) return entries_[i];
    return record;
  }

 private:
  std::vector<qvDataSect*> entries_;
};

template <class Node>
Node* Made(Node* n, qvDataSet* set) {
  n->qvDataObj::DataApplication(set->qvDataObj::DataApplication());
  return n;
}

// The converter of the encoding the XML declaration at the start of text names, when it is
// another than the one the text was read in (current); none when it names none, UTF-8 or
// UTF-16 (which a byte-order mark decides). A name no code page answers to is a fatal
// error of the document: it is refused, named.
std::unique_ptr<qvCharConverter> DeclaredConverter(const qvString& text, const qvCharConverter* current) {
  uint32_t start = text.Length() > 0 && text[0] == 0xFEFF ? 1 : 0;
  uint32_t end = 0;
  if (text.Length() < start + 5 || !(text.Substring(start, 5) == qvString(u"<?xml")) ||
      !text.FindCase(qvString(u"?>"), end, start))
    return nullptr;
  const qvString declaration = text.Substring(start, end - start);
  uint32_t at = 0;
  if (!declaration.FindCase(qvString(u"encoding"), at, 0)) return nullptr;
  at += 8;
  auto skipBlanks = [&] {
    while (at < declaration.Length() && (declaration[at] == u' ' || declaration[at] == u'\t' ||
                                         declaration[at] == u'\r' || declaration[at] == u'\n'))
      ++at;
  };
  skipBlanks();
  if (at >= declaration.Length() || declaration[at] != u'=') return nullptr;
  ++at;
  skipBlanks();
  if (at >= declaration.Length() || (declaration[at] != u'"' && declaration[at] != u'\'')) return nullptr;
  const char16_t quote = declaration[at++];
  uint32_t close = at;
  while (close < declaration.Length() && declaration[close] != quote) ++close;
  const qvString name = declaration.Substring(at, close - at);
  if (name.IsEmpty()) return nullptr;
  const qvCharConverter* system = qvCharConverter::Default();
  const qvString platform = system->CodePageName(name);
  if (platform.IsEmpty()) QvExThrow(qvFormat(qvDataMsg::kXmlUnknownEncoding) << name);
  std::unique_ptr<qvCharConverter> declared(system->Clone(platform));
  const int cp = declared->CodePageNum();
  if (qvCharConverter::IsUTF8CodePage(cp) || qvCharConverter::IsUTF16CodePage(cp)) return nullptr;
  if (current && current->CodePageNum() == cp) return nullptr;
  return declared;
}

}  // namespace

std::unique_ptr<qvFileId> qvDataXML::PreParseXmlFile(qvDataStreamFile* stream) {
  embedded_ = parsed_ = temporary_ = 0;
  tags_.clear();
  qvStreamFile* file = stream->File();
  qvString text;
  if (file) {
    file->Position(qvFilePosition(0, qvFilePosition::kStart));
    file->ReadFile(text, qvHTMLPrep::kReadChunk);
    // Read again in the encoding the declaration names (its ASCII reads alike in both).
    if (const std::unique_ptr<qvCharConverter> declared = DeclaredConverter(text, file->CharConverter())) {
      file->CharConverter(declared.get());
      file->Position(qvFilePosition(0, qvFilePosition::kStart));
      text = qvString(u"");
      file->ReadFile(text, qvHTMLPrep::kReadChunk);
    }
  }
  qvHTMLPrep prep(text);
  prep.Tokenize();
  tokens_ = prep.GetListOfTokens();
  qvHTMLToken* embedded = nullptr;
  for (uint32_t i = 0; i < tokens_.Count(); ++i) {
    tags_.push_back(std::make_unique<qvDataXMLTag>(&tokens_[i]));
    if (tokens_[i].GetType() == 3 && tokens_[i].GetTagName() == qvDataWords::XmlDataStringElement() &&
        tokens_[i].GetAttributeValue(qvString(u"NAME")) == qvString(u"DataString")) {
      embedded = &tokens_[i];
      break;
    }
  }
  std::unique_ptr<qvFileId> result;
  if (embedded) {
    embedded_ = 1;
    qvString data = qvHTMLString::String(embedded->GetAttributeValue(qvDataWords::XmlDataStringValue()), 1);
    data.Trim();
    tags_.clear();
    // A new file of its own name, created exclusively; gone again if it cannot be written.
    result = std::make_unique<qvTempFileId>();
    try {
      qvStreamFile out;
      out.Open(qvString(*result), qvFileMode::WriteText());
      out.CharConverter(qvCharConverter::Default());
      out.Write(data, 1);
      out.Close();
    } catch (...) {
      try {
        result->Delete(1);
      } catch (...) {
      }
      throw;
    }
    temporary_ = 1;
  }
  parsed_ = 1;
  return result;
}

void qvDataXML::BuildTokens() {
  std::vector<qvDataXMLTag*> open;
  const qvString& separator = qvDataWords::Kind5Separator();
  for (const std::unique_ptr<qvDataXMLTag>& tag : tags_) {
    switch (tag->Type()) {
      case 4:
        if (open.empty()) Nesting(qvString(u"</") + tag->TagName() + qvString(u">"));
        open.pop_back();
        break;
      case 2: {
        const qvString text = tag->Token()->GetText();
        const qvString trimmed = Trimmed(text);
        if (trimmed.IsEmpty() || trimmed.CompareCase(separator) == 0) break;
        // A document type declaration (and its internal subset, whose entities would stand
        // in the values) is not read: refused as such, not as data out of place.
        if (open.empty() && trimmed.Length() >= 9 && trimmed.Substring(0, 9) == qvString(u"<!DOCTYPE"))
          QvExThrow(qvFormat(qvDataMsg::kXmlDoctype) << trimmed.Substring(0, 40));
        if (open.empty()) Nesting(trimmed.Substring(0, 40));
        open.back()->Text(text);
        tag->ParentName(open.back()->TagName());
        break;
      }
      case 3:
        if (!open.empty()) open.back()->HasSubTag(1);
        if (tag->Terminated()) break;
        if (open.size() >= kMaxElementDepth)
          QvExThrow(qvFormat(qvDataMsg::kXmlTooDeep) << int32_t{kMaxElementDepth} << tag->TagName());
        open.push_back(tag.get());
        break;
      default: break;
    }
  }
  if (!open.empty()) Nesting(qvString(u"<") + open.back()->TagName() + qvString(u">"));
}

void qvDataXML::OpenXmlFile(qvDataSet* set) {
  if (embedded_) return;
  DeleteRoot();
  BuildTokens();
  SectionStack stack;
  auto record = std::unique_ptr<qvDataTrans>(Made(new qvDataTrans(qvString(u"1")), set));
  int package = 0, prefixed = 0, formFound = 0, inContent = 0, contentEnded = 0, depth = 0;
  int skipNextPop = 0, recordStarted = 0, armed = 0;
  const qvDataXMLTag* pending = nullptr;
  qvString location(u"");
  size_t testIndex = 0;
  const qvString prefix = qvDataWords::XmlPackagePrefix();
  auto packageName = [&](const char16_t* local) { return prefixed ? prefix + qvString(local) : qvString(local); };

  for (size_t i = 0; i < tags_.size(); ++i) {
    qvDataXMLTag& tag = *tags_[i];
    qvHTMLToken& token = *tag.Token();
    const uint32_t type = tag.Type();
    const qvString name = tag.TagName();
    if (!package && i == testIndex) {
      if (type == 2 || type == 5) {
        ++testIndex;
      } else if (name == prefix + qvString(u"KPF")) {
        package = prefixed = 1;
      } else if (name == qvString(u"KPF")) {
        package = 1;
      }
    }
    switch (type) {
      case 4: {
        if (package) {
          if (!inContent || contentEnded) break;
          if (name == packageName(u"Content") && (prefixed || --depth == 0)) {
            contentEnded = 1;
            break;
          }
        }
        if ((root_ && name == root_->TagName()) || name == RecordElement()) break;
        if (skipNextPop) skipNextPop = 0;
        else stack.Pop(qvString(u"</") + name + qvString(u">"));
        break;
      }
      case 5: {
        const qvString data = token.GetPI();
        if (name.CompareCase(u"vorlane") == 0 && data.Length() >= 10 && data.Substring(0, 10) == qvString(u"^Dat ^Page")) {
          qvDataSect* sect = Made(new qvDataSect(data.Length() > 11 ? data.Substring(11, UINT32_MAX) : qvString(u"")), set);
          std::unique_ptr<qvDataSect> hold(sect);
          if (!stack.IsEmpty()) stack.Pop(name);
          stack.Holder(record.get())->appendNode(hold.release());
          stack.Push(sect);
        } else if (name.CompareCase(u"kivo") == 0 && token.GetAttributeValue(qvString(u"generator")) == qvString(u"ZB47V250_01")) {
          fileType_ = kDataFileXMLOneSubform;
        }
        break;
      }
      case 1: {
        const qvString& markup = token.GetText();
        const qvString body = markup.Length() >= 7 ? markup.Substring(4, markup.Length() - 7) : qvString(u"");
        if (stack.IsEmpty()) {
          set->appendNode(Made(new qvDataComment(body), set));
        } else if (stack.TopIsSection()) {
          stack.Top()->appendNode(Made(new qvDataComment(body), set));
        } else if (stack.Size() > 1) {
          // Inside a leaf element: the comment of the field that element made.
          if (qvDataSect* below = stack.At(1)) {
            const qvDataNodeList& children = below->Children();
            for (uint32_t c = children.Count(); c-- > 0;)
              if (children[c]->IsField()) {
                static_cast<qvDataFieldNode*>(children[c])->Comment(body);
                break;
              }
          }
        } else {
          record->appendNode(Made(new qvDataComment(body), set));
        }
        break;
      }
      case 3: {
        if (package) {
          if (contentEnded) break;
          if (!formFound || !inContent) {
            if (name == packageName(u"Resource")) {
              location = token.GetAttributeValue(qvString(u"Location"));
              break;
            }
            if (!formFound && name == packageName(u"Link") && IsFormType(token.GetAttributeValue(qvString(u"ContentType")))) {
              auto* form = new qvDataForm(qvHTMLString::String(location, 0));
              form->InOriginalFile(1);  // the package names it: type 4 writes it again
              set->appendNode(Made(form, set));
              location = qvString(u"");
              formFound = 1;
              break;
            }
            if (!inContent) {
              if (name == packageName(u"Content") && token.GetAttributeValue(qvString(u"ContentType")) == qvString(u"text/xml")) {
                inContent = 1;
                if (!prefixed) ++depth;
                location = qvString(u"");
              }
              break;
            }
          }
          if (!prefixed && name == qvString(u"Content")) ++depth;
        }
        if (!root_) {
          TakeRoot(tag);
          break;
        }
        if (name == RecordElement()) {
          // The sections of one record never hold the next: a page section is still open.
          stack.Clear();
          if (recordStarted) {
            set->Append(record.release());
            record.reset(Made(new qvDataTrans(qvString(u"1")), set));
          }
          recordStarted = 1;
          if (fileType_ == kDataFileXMLOneSubform) armed = 1;
          break;
        }
        if (token.GetAttributeValue(qvDataWords::XmlMarkupAttr()) == qvDataWords::MarkupMarker() ||
            name == qvDataWords::XmlMarkupElement()) {
          qvString value = token.GetText();
          if (!token.GetTerminated()) {
            size_t end = i + 1;
            while (end < tags_.size() && !(tags_[end]->Type() == 4 && tags_[end]->TagName() == name))
              value += tags_[end++]->Token()->GetText();
            if (end == tags_.size()) Nesting(qvString(u"<") + name + qvString(u">"));
            value += tags_[end]->Token()->GetText();
            i = end;
          }
          if (!stack.TopIsSection()) Nesting(qvString(u"<") + name + qvString(u">"));
          std::unique_ptr<qvDataSect> sect(stack.Pop(name));
          if (qvIntDataNode* parent = sect->Parent()) parent->removeNode(sect.get());
          sect->Parent(nullptr);
          auto* field = Made(new qvDataFieldNode(sect->Name()), set);
          field->FieldData(value);
          stack.Holder(record.get())->appendNode(field);
          skipNextPop = 1;
          break;
        }
        // A leaf whose only attribute says that its value is encoded is a field.
        const int coded = tag.AttrCount() == 1 && !tag.HasSubTag() && tag.Attr(0) == qvDataXmlCodeAttr() &&
                          tag.Value(0) == qvDataXmlCodeName();
        const qvString leafValue = coded ? qvDataXmlDecodeValue(Trimmed(tag.Text()), name)
                                         : qvHTMLString::String(tag.Text(), 0);
        const int structured = !coded && (tag.AttrCount() > 0 || tag.HasSubTag());
        int pushed = 0;
        if (structured) {
          if (armed) {
            armed = 0;
            if (!Trimmed(tag.Text()).IsEmpty()) pending = &tag;
            if (!tag.Terminated()) stack.Push(nullptr);
            break;
          }
          qvDataSect* sect = Made(new qvDataSect(SectionName(name)), set);
          std::unique_ptr<qvDataSect> hold(sect);
          stack.Holder(record.get())->appendNode(hold.release());
          stack.Push(sect);
          pushed = 1;
        } else if (stack.IsEmpty()) {
          auto* global = Made(new qvDataGlobal(name), set);
          global->FieldData(leafValue);
          record->Append(global);
        } else {
          // Named as a field read from a data stream is: a reserved word legalized.
          auto* field = Made(new qvDataFieldNode(), set);
          field->NameAsRead(name);
          field->FieldData(leafValue);
          stack.Holder(record.get())->appendNode(field);
        }
        for (uint32_t a = 0; !coded && a < tag.AttrCount(); ++a) {
          auto* field = Made(new qvDataFieldNode(tag.Attr(a)), set);
          field->FieldData(qvHTMLString::String(tag.Value(a), 0));
          field->IsXMLAttribute(1);
          stack.Holder(record.get())->appendNode(field);
        }
        if (tag.Terminated()) {
          if (pushed) stack.Pop(name);
        } else if (!pushed) {
          stack.Push(nullptr);
        }
        break;
      }
      case 2: {
        const qvString& parentName = tag.ParentName();
        const qvString text = token.GetText();
        int make = 0;
        if (pending && pending->Text() == text && pending->TagName().CompareCase(parentName) == 0 && stack.TopIsSection()) {
          make = 1;
          pending = nullptr;
        } else {
          make = !text.IsEmpty() && stack.TopIsSection() && stack.Top()->Name().CompareCase(parentName) == 0;
        }
        if (!make) break;
        auto* field = Made(new qvDataFieldNode(parentName), set);
        field->FieldData(qvHTMLString::String(Trimmed(text), 0));
        stack.Top()->appendNode(field);
        break;
      }
      default: break;
    }
  }
  set->Append(record.release());
  tags_.clear();
}
