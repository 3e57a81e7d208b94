// qvUrlBinding: which local file stands for a file name or URL.
//
//   C:\data\a.txt            the path itself; the URL is "File:///" and the path
//   File:///C|/data/a.txt    C:/data/a.txt (the URL spelling of a drive letter)
//   File:///tmp/a.xml        /tmp/a.xml (a Linux path keeps its root)
//   http://host/f            a local copy fetched by the thread's protocol
#include "lib/platform/file.h"

#include "lib/platform/protocol.h"

namespace {

constexpr uint16_t kNoProtocol = 16654;

bool BeginsNoCase(const qvString& s, const char16_t* prefix) {
  const qvString p(prefix);
  return s.Length() >= p.Length() && s.Substring(0, p.Length()).CompareNoCase(p) == 0;
}

qvProtocol& ThreadProtocol() {
  qvProtocol* p = qvProtocolForThread();
  if (!p) QvExThrow(kNoProtocol);
  return *p;
}

}  // namespace

qvUrlBinding::~qvUrlBinding() {
  if (temporary_) qvFileId(local_).SafeDelete(1);
}

qvString qvUrlBinding::LocalPathFor(const qvString& text) {
  url_ = text;
  uint32_t at = 0;
  if (!text.FindNoCase(qvString(u"://"), at) && !BeginsNoCase(text, u"File:/")) {
    const char16_t last = text.LastChar();
    if (last == u'\\' || last == u'/') return text;
    local_ = text;
    url_ = qvString(u"File:///") + text;
    return local_;
  }
  if (BeginsNoCase(text, u"File:///")) {
    local_ = text.Substring(8, text.Length() - 8);
    if (local_.Length() > 1 && local_[1] == u'|') local_.Char(u':', 1);
    if (local_.Length() < 2 || local_[1] != u':') local_ = qvString(u"/") + local_;
    return local_;
  }
  const qvString fetched = ThreadProtocol().Get(text);
  local_ = fetched;
  temporary_ = 1;
  return local_;
}

void qvUrlBinding::BindLocalCopy(const qvString& url, const qvString& local) {
  url_ = url;
  local_ = local;
  temporary_ = 1;
}

// Only a copy made for a URL is sent; a local file, however it was named, is already where
// it belongs.
void qvUrlBinding::PutBack() {
  if (!temporary_ || BeginsNoCase(url_, u"File:///")) return;
  ThreadProtocol().Put(local_, url_);
}
