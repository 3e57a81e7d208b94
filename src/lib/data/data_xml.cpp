// qvDataXML: construction, copies and the data element kept from the document last read.
#include "lib/data/data_xml.h"

qvDataXML::qvDataXML() = default;

qvDataXML::qvDataXML(const qvDataXML& o) {
  if (o.root_) TakeRoot(*o.root_);
}

qvDataXML& qvDataXML::operator=(const qvDataXML& o) {
  if (this == &o) return *this;
  embedded_ = o.embedded_, parsed_ = o.parsed_, temporary_ = o.temporary_;
  fileType_ = o.fileType_;
  tags_.clear();
  tokens_ = o.tokens_;
  DeleteRoot();
  if (o.root_) TakeRoot(*o.root_);
  return *this;
}

qvDataXML::~qvDataXML() = default;

// The tag goes first, since it holds a bare pointer to the token.
void qvDataXML::DeleteRoot() {
  root_.reset();
  rootToken_.reset();
}

// A tag does not own its token, so the copy gets a new one with the same name and attributes.
// Moving the unique_ptr leaves the token's address unchanged, which keeps the new root's pointer
// valid.
void qvDataXML::TakeRoot(const qvDataXMLTag& tag) {
  auto token = std::make_unique<qvHTMLToken>();
  token->SetType(3);
  token->SetTagName(tag.TagName());
  token->SetAttrNameValuePairs(tag.Token()->GetAttrNameValuePairs());
  auto root = std::make_unique<qvDataXMLTag>(token.get());
  root->Text(tag.Text());
  rootToken_ = std::move(token);
  root_ = std::move(root);
}
