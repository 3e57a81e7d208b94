// qvDataXML: data files of types 6 and 7 (XML data packages), read into the data node tree
// and written back, on the library's own tokenizer (html.h). No document type is read and
// no entity beyond the five named ones and numeric references is resolved, so a package
// never makes the reader open anything outside it.
//
// A package (the frame is left out when the data set names no form: a bare data element):
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <?kivo generator="ZB46"?>                      ZB47V250_01 for type 7
//   <kpf:KPF xmlns:kpf="PACKAGE-NS">
//   <kpf:Package>
//   <kpf:Resource Location="FORM">                  the form name, entity-escaped
//   <kpf:Link ContentType="TYPE"/>                  application/x-vorlane-mdf | -vtp | 20601
//   </kpf:Resource>
//   <kpf:Resource Location="default.xml">
//   <kpf:Content ContentType="text/xml" Location="default.xml">
//   <kivo:Data xmlns:kivo="DATA-NS">                or the data element last read
//   <kivo:DataGroup>                                one a record
//   <SECTION ATTR="v">                              a section: its attributes are fields
//   <FIELD>value</FIELD>                            one line: start tag, value, end tag
//   <?vorlane ^Dat ^page NAME?>                     a page section
//   <!--comment-->
//   </SECTION>
//   </kivo:DataGroup>
//   </kivo:Data>
//   </kpf:Content>
//   </kpf:Resource>
//   </kpf:Package>
//   </kpf:KPF>
//
// Reading: a leaf element directly inside a record is a global, inside a section a field;
// an element with attributes or sub-elements is a section ("QV_PAGE_N" names section N);
// a value marked as markup (kivo:Markup) is kept as its markup. An XML file whose
// <PARAM NAME="DataString" VALUE="..."> carries a whole field-nominated data stream is
// not read as XML: PreParseXmlFile writes that stream to a new temporary file (created
// exclusively) for the data file to parse and delete.
//
// Nesting errors (text outside every element, an end tag with nothing open, elements
// left open, a markup value without its end or its section) raise 20553.
#pragma once

#include <memory>
#include <vector>

#include "lib/core/storage.h"
#include "lib/data/data_node.h"
#include "lib/data/html.h"
#include "lib/platform/fileid.h"

class qvDataSet;
class qvDataStreamFile;
class qvStreamFile;

class qvDataXMLTag {
 public:
  explicit qvDataXMLTag(qvHTMLToken* token) : token_(token) {}
  qvDataXMLTag(const qvDataXMLTag&) = default;
  qvDataXMLTag& operator=(const qvDataXMLTag&) = default;

  qvString TagName() const { return token_->GetTagName(); }
  uint32_t Type() const { return token_->GetType(); }
  int HasSubTag() const { return hasSub_; }
  void HasSubTag(int on) { hasSub_ = on; }
  const qvString& Text() const { return text_; }
  void Text(const qvString& t) { text_ = t; }
  const qvString& ParentName() const { return parent_; }
  void ParentName(const qvString& n) { parent_ = n; }
  const qvString& TokenText() const { return token_->GetText(); }
  uint32_t AttrCount() const { return token_->GetAttrNameValuePairs().Count(); }
  const qvString& Attr(uint32_t i) const { return token_->GetAttrNameValuePairs()[i]->key; }
  const qvString& Value(uint32_t i) const { return token_->GetAttrNameValuePairs()[i]->value; }
  int Terminated() const { return token_->GetTerminated(); }
  qvHTMLToken* Token() const { return token_; }

 private:
  int hasSub_ = 0;
  qvString text_{u""};
  qvString parent_{u""};
  qvHTMLToken* token_;
};

class qvDataXML {
 public:
  qvDataXML();
  // A copy has its own copy of the root and no tags.
  qvDataXML(const qvDataXML& o);
  qvDataXML& operator=(const qvDataXML& o);
  ~qvDataXML();

  // Tokenizes the whole file behind the stream. A new temporary file (the caller's, to
  // parse and delete) when the document carries an embedded data string; else none.
  std::unique_ptr<qvFileId> PreParseXmlFile(qvDataStreamFile* stream);
  // The document tokenized last, into the set: records, sections, fields, globals,
  // comments, page sections and the form. Nothing when the document was embedded data.
  void OpenXmlFile(qvDataSet* set);
  // The set as a package of type 6 or 7.
  void SaveXmlFile(qvStreamFile* stream, qvDataSet* set, qvDataFileType type);

  int Embedded() const { return embedded_; }
  int Parsed() const { return parsed_; }
  void Parsed(int on) { parsed_ = on; }
  int IsTemp() const { return temporary_; }
  qvDataFileType FileType() const { return fileType_; }
  void Empty() { tags_.clear(); }

 private:
  void BuildTokens();
  void DeleteRoot();
  void TakeRoot(const qvDataXMLTag& tag);
  void AddKPFStartTags(qvPtrArray<qvHTMLToken*>& tokens, const qvString& formFile) const;
  void AddKPFEndTags(qvPtrArray<qvHTMLToken*>& tokens) const;

  std::vector<std::unique_ptr<qvDataXMLTag>> tags_;
  qvStorage<qvHTMLToken> tokens_{256};
  int embedded_ = 0;
  int parsed_ = 0;
  int temporary_ = 0;
  qvDataFileType fileType_ = kDataFileXML;
  std::unique_ptr<qvHTMLToken> rootToken_;
  std::unique_ptr<qvDataXMLTag> root_;
};
