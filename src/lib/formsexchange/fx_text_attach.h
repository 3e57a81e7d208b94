// A mail attachment whose content is a text held in memory; its original file is "Text".
#pragma once

#include "lib/email/qvem52.h"

class qvFxTextAttach : public qvEmAttach {
 public:
  explicit qvFxTextAttach(const qvString& text);
  qvFxTextAttach(const qvFxTextAttach& o) = default;
  qvFxTextAttach& operator=(const qvFxTextAttach& o) = default;
  ~qvFxTextAttach() override = default;

  const qvString& Text() const { return text_; }
  // The text becomes the current file's bytes, each through the process converter.
  void Load();
  // The text one byte a character (its low 8 bits).
  void SaveFromDoc(const qvFileId& file) const override;
  qvEmAttach* Clone() const override { return new qvFxTextAttach(*this); }
  qvString Key() const override { return qvString(u"txt"); }

 private:
  qvString text_;
};
