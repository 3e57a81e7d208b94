// qvTextMkText: the plain-text sink. What a reader or a text stream plays into it becomes
// plain text in the caller's string: the text runs as they are, two LF characters for each
// paragraph mark. Attributes, indents, fields and embedded objects are not text; the sink
// asks not to be sent attributes at all.
#pragma once

#include "lib/core/qvstring.h"
#include "lib/richtext/markup_out.h"

class qvTextMkText : public qvTextMkOut {
 public:
  // Keeps the reference and empties the target; the target outlives the sink.
  explicit qvTextMkText(qvString& target);
  qvTextMkText(const qvTextMkText&) = delete;
  qvTextMkText& operator=(const qvTextMkText&) = delete;
  ~qvTextMkText() override;

  void Text(const qvString& text) override;
  void Para() override;
  int SuppressAttributes() const override { return 1; }

 private:
  qvString& target_;
};
