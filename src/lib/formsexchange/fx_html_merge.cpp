// The in-memory front end of the HTML form merge.
#include <cstring>

#include "lib/formsexchange/fx_html.h"
#include "lib/platform/memory_stream.h"

// Merges form data from memory into an HTML page from memory; the merge object keeps only the two
// raw pointers, so both buffers must stay valid until GenerateHTML has run.
int QvFxHtmlIsForm(const qvString& command) {
  return command.Length() >= 5 && command.Substring(0, 5) == qvString(u"^form");
}

qvFxHtmlMerge::qvFxHtmlMerge(const char* data, const char* html, const char16_t* formName, const char16_t* url,
                             const char16_t* codeBaseInsert)
    : data_(data), html_(html), formName_(formName ? formName : u""), url_(url ? url : u""),
      codeBaseInsert_(codeBaseInsert ? codeBaseInsert : u"") {}

qvFxHtmlMerge& qvFxHtmlMerge::operator=(const qvFxHtmlMerge& o) {
  if (this != &o) {
    data_ = o.data_;
    html_ = o.html_;
    formName_ = o.formName_;
    url_ = o.url_;
    codeBaseInsert_ = o.codeBaseInsert_;
    // The source's result is not taken over; GenerateHTML has to run again on the target.
    result_.reset();
  }
  return *this;
}

const char* qvFxHtmlMerge::GenerateHTML() {
  result_.reset();
  if (!data_ || !html_) return nullptr;
  qvFixedMemoryStreamFile dataStream(data_);
  qvDataFile data(&dataStream, nullptr);
  qvFixedMemoryStreamFile page(html_);
  qvFxHTML merge(&data, &page, url_, formName_, codeBaseInsert_);
  // result_ owns the merged text, so the returned pointer holds until this object's next
  // GenerateHTML, assignment or destruction.
  result_.reset(merge.MergeHTML());
  return result_.get();
}
