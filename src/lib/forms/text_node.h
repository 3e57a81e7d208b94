// Text and rich text nodes: nodes whose value is text. A text node ("#text") normally
// stands for a DOM text node; a rich text node ("htmlText") for an element whose subtree is
// markup. Both use prototypes: while their own content is empty they show the content of
// their by-reference prototype. Scripts read and write the content as "value".
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/forms/proto.h"

class KivoTextNodeImpl : public KivoProtoableNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7069;

  KivoTextNodeImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model)
      : KivoProtoableNodeImpl(parent, node, model) {}

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoProtoableNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  const qvString& getClassName() const override;
  // A deep copy of a node over a DOM text takes the text too.
  KivoNode clone(int deep) override;

  // The node's text, or its prototype's while its own is empty.
  qvString getValue() const;
  // Sets the DOM node's value (an element refuses with 30215), makes a made-up node real
  // and drops the by-reference prototype.
  void setValue(const qvString& text);

 private:
  // Every node value of the subtree, depth first, in document order.
  void getValuesFromDom(qvString& out, const qvDomNode& node) const;
};

class KivoRichTextNodeImpl : public KivoProtoableNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x706a;

  KivoRichTextNodeImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model)
      : KivoProtoableNodeImpl(parent, node, model) {}

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoProtoableNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  const qvString& getClassName() const override;

  // Without markup the subtree's texts joined; with markup the XML of the element, after the
  // declaration a save writes.
  qvString getValue(int markup) const;
  void setValue(const qvString& text);

 private:
  void getValuesFromDom(qvString& out, const qvDomNode& node, int markup) const;
};

class KivoTextNode : public KivoProtoableNode {
 public:
  KivoTextNode() = default;
  KivoTextNode(const KivoTextNode&) = default;
  KivoTextNode& operator=(const KivoTextNode&) = default;
  // A null wrapper gives the null node; anything but a text node raises 16985.
  explicit KivoTextNode(const qvObjWrap& object);
  ~KivoTextNode() override = default;

  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;
  qvString getValue() const { return textImpl()->getValue(); }
  operator qvString() const { return getValue(); }  // NOLINT: a text node reads as its text
  void setValue(const qvString& text) const { textImpl()->setValue(text); }
  KivoTextNodeImpl* textImpl() const { return static_cast<KivoTextNodeImpl*>(nodeImpl()); }

 protected:
  explicit KivoTextNode(KivoTextNodeImpl* impl) : KivoProtoableNode(impl) {}
};

class KivoRichTextNode : public KivoProtoableNode {
 public:
  KivoRichTextNode() = default;
  KivoRichTextNode(const KivoRichTextNode&) = default;
  KivoRichTextNode& operator=(const KivoRichTextNode&) = default;
  // A null wrapper gives the null node; anything but a rich text node raises 16985.
  explicit KivoRichTextNode(const qvObjWrap& object);
  ~KivoRichTextNode() override = default;

  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;
  qvString getValue(int markup) const { return richImpl()->getValue(markup); }
  operator qvString() const { return getValue(0); }  // NOLINT: a rich text node reads as its text
  void setValue(const qvString& text) const { richImpl()->setValue(text); }
  KivoRichTextNodeImpl* richImpl() const { return static_cast<KivoRichTextNodeImpl*>(nodeImpl()); }

 protected:
  explicit KivoRichTextNode(KivoRichTextNodeImpl* impl) : KivoProtoableNode(impl) {}
};
