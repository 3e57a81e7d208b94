// The markup sink and the reader base. Every markup reader plays what it reads into a
// qvTextMkBase (text runs, attribute changes, paragraph marks, indents, scoped blocks);
// every markup writer is one. qvTextMkIn holds the sink (not owned) and forwards to it.
#pragma once

#include "lib/core/qvstring.h"

class qvTextAttr;

class qvTextMkBase {
 public:
  qvTextMkBase() = default;
  qvTextMkBase(const qvTextMkBase&) {}
  qvTextMkBase& operator=(const qvTextMkBase&) { return *this; }
  virtual ~qvTextMkBase() = default;

  virtual void Text(const qvString& text) = 0;
  virtual void Attr(const qvTextAttr& attr) = 0;
  virtual void Indent() = 0;
  virtual void Outdent() {}
  virtual void Para() = 0;
  virtual void OpenScopedBlock() {}
  virtual void CloseScopedBlock() {}
  // Nonzero: the sink wants the first paragraph mark of a translation too.
  virtual int IssueFirstPara() const { return 0; }
  // The attribute in force at the sink, or none.
  virtual const qvTextAttr* AttributePtr() const { return nullptr; }
};

class qvTextMkIn {
 public:
  qvTextMkIn() = default;
  qvTextMkIn(const qvTextMkIn&) = default;
  qvTextMkIn& operator=(const qvTextMkIn&) = default;

  virtual void Translate() = 0;
  virtual ~qvTextMkIn() = default;
  virtual void OpenScopedBlock() {
    if (sink_) sink_->OpenScopedBlock();
  }
  virtual void CloseScopedBlock() {
    if (sink_) sink_->CloseScopedBlock();
  }

  void Setup(qvTextMkBase* sink) { sink_ = sink; }
  qvTextMkBase* Posn() const { return sink_; }

 protected:
  void Text(const qvString& text) {
    if (sink_) sink_->Text(text);
  }
  void Attr(const qvTextAttr& attr) {
    if (sink_) sink_->Attr(attr);
  }
  void Indent() {
    if (sink_) sink_->Indent();
  }
  void Outdent() {
    if (sink_) sink_->Outdent();
  }
  // The first paragraph mark reaches only a sink that asks for it.
  void Para() {
    if (sink_ && (sink_->IssueFirstPara() || !firstPara_)) sink_->Para();
    firstPara_ = 0;
  }
  void FirstPara(int on) { firstPara_ = on; }

 private:
  qvTextMkBase* sink_ = nullptr;
  int firstPara_ = 1;
};
