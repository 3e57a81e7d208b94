// The data merge of the HTML form parser: pairs into the chosen form's controls.
#include "lib/data/html_parse.h"

namespace {

// A lookup that misses yields the map's default item, so presence is told by address. An attribute
// that is there with an empty value still counts as present.
int HasAttribute(qvHTMLToken& t, const qvString& name) {
  qvHTMLAttrMap& map = t.GetAttrNameValuePairs();
  return map.Lookup(name) != &map.DefaultItem();
}

qvString Trimmed(const qvString& s) {
  qvString t = s;
  t.Trim();
  t.TrimStart();
  return t;
}

qvHTMLToken NewTag(uint32_t type, const char16_t* name) {
  qvHTMLToken t;
  t.SetType(type);
  t.SetTagName(qvString(name));
  return t;
}

const qvString& Name() {
  static const qvThreadSafeString s(u"name");
  return s;
}
const qvString& Value() {
  static const qvThreadSafeString s(u"value");
  return s;
}
const qvString& Checked() {
  static const qvThreadSafeString s(u"checked");
  return s;
}
const qvString& Selected() {
  static const qvThreadSafeString s(u"selected");
  return s;
}

}  // namespace

// Runs in a fixed order: copy the parameters, choose the form, stamp its controls, merge the
// caller's pairs, merge the parameters, then turn the tokens back into text. The page must be
// tokenized first, since both the form and its controls are found in the token list.
int qvHTMLParse::MergeData(const qvStorage<qvNameValue>& data, qvHTMLChoices* choices) {
  qvStorage<qvNameValue> pairs = data;
  if (choices) choices_ = choices;
  if (paramMap_) {
    parameters_.Clear();
    for (uint32_t i = 0; i < paramMap_->Count(); ++i) parameters_.Insert((*paramMap_)[i]->key, (*paramMap_)[i]->value);
  }
  if (!GetForm()) return 0;
  qvStorage<qvHTMLToken>& tokens = Tokens();
  // FindHTMLElement and InsertNewHTMLElement read the kind back from the tag case, so the stamping
  // has to come before DoMerge.
  for (uint32_t i = formStart_; i < formEnd_; ++i) {
    const int kind = ControlIndex(tokens[i]);
    if (kind >= 0) tokens[i].SetTagCase(static_cast<uint32_t>(kind));
  }
  // Only the first pair named like a parameter is looked at, and the inner loop ends right after a
  // removal, so the shifted indices are not used.
  for (uint32_t p = 0; p < parameters_.Count(); ++p)
    for (uint32_t i = 0; i < pairs.Count(); ++i) {
      if (!(pairs[i].name == parameters_[p]->key)) continue;
      if (pairs[i].name == qvString(u"QVWF_PARM")) pairs.RemoveAt(i);
      break;
    }
  DoMerge(pairs);
  pairs.Clear();
  for (uint32_t p = 0; p < parameters_.Count(); ++p) pairs.Append(qvNameValue{parameters_[p]->key, parameters_[p]->value});
  // The parameters go second, so a control already filled from the caller's pairs is marked
  // updated and is passed over here.
  DoMerge(pairs);

  qvString page(u"");
  for (uint32_t i = 0; i < tokens.Count(); ++i) page += tokens[i].GetText();
  // A parser over the merged page; the code page the page declared stays.
  static_cast<qvHTMLPrep&>(*this) = qvHTMLPrep(page);
  // Token positions and remembered radio values belong to the old token list. The new text is not
  // tokenized yet, and the parameter and choice maps have to be handed in again for another merge.
  parameters_.Clear();
  radioByName_ = 0, controlKind_ = inputType_ = -1;
  current_ = formStart_ = formEnd_ = paramPos_ = 0;
  formName_ = qvString(u"");
  paramMap_ = nullptr;
  choices_ = nullptr;
  radioValues_.Clear();
  return 1;
}

// Both the search and the insertion leave current_, controlKind_ and inputType_ describing one
// control, and UpdateValue then fills that control without knowing which of them chose it.
void qvHTMLParse::DoMerge(const qvStorage<qvNameValue>& data) {
  current_ = formStart_;
  for (uint32_t i = 0; i < data.Count(); ++i) {
    radioByName_ = 0;
    if (!FindHTMLElement(data[i].name, data[i].value)) InsertNewHTMLElement(data[i].name, data[i].value);
    UpdateValue(data[i].name, data[i].value);
  }
}

// Overwrites inputType_ for an input, so a caller that scans with it must set inputType_ again if
// it still matters afterwards.
int qvHTMLParse::IsRadio(uint32_t index) {
  if (ControlIndex(Tokens()[index]) != kInput) return 0;
  SetTypeCase(index);
  return inputType_ == kRadio;
}

// Searches by name first, then by the value of a radio button. A result of 0 makes DoMerge insert
// a hidden input.
int qvHTMLParse::FindHTMLElement(const qvString& name, const qvString& value) {
  qvStorage<qvHTMLToken>& tokens = Tokens();
  // Only controls: another element that has a name (an anchor, the form) is no field.
  for (uint32_t i = formStart_; i < formEnd_; ++i) {
    qvHTMLToken& t = tokens[i];
    // Skipping updated controls lets repeated names fill successive controls: the second pair
    // called "a" goes to the second control called "a".
    if (t.Updated() || ControlIndex(t) < 0) continue;
    const qvString& own = t.GetAttributeValue(Name());
    if (own.IsEmpty() || !(own == name)) continue;
    controlKind_ = static_cast<int>(t.GetTagCase());
    if (controlKind_ == kInput) SetTypeCase(i);
    if (controlKind_ == kInput && inputType_ == kRadio) {
      // Remembered so that, after color=red, a later pair named "red" is not mistaken for a button
      // addressed by its value.
      radioValues_.Append(value);
      radioByName_ = 1;
    }
    current_ = i;
    return 1;
  }
  if (RadioButtonProcessed(name)) return 0;
  for (uint32_t i = formStart_; i < formEnd_; ++i) {
    if (tokens[i].Updated() || !IsRadio(i) || !(tokens[i].GetAttributeValue(Value()) == name)) continue;
    radioByName_ = 0;
    controlKind_ = kInput;
    // inputType_ is already kRadio here, set by the IsRadio call that let this token through.
    current_ = i;
    return 1;
  }
  return 0;
}

int qvHTMLParse::RadioButtonProcessed(const qvString& name) const {
  for (uint32_t i = 0; i < radioValues_.Count(); ++i)
    if (radioValues_[i] == name) return 1;
  return 0;
}

// Keeps formEnd_ one past the form's last token. paramPos_ follows its token when something is put
// at or before it: with formStart_ 5 and paramPos_ 7, inserting at 7 moves paramPos_ to 8.
void qvHTMLParse::InsertToken(uint32_t at, const qvHTMLToken& token) {
  Tokens().InsertAt(at, token);
  ++formEnd_;
  if (at <= paramPos_ && at > formStart_) ++paramPos_;
}

void qvHTMLParse::RemoveToken(uint32_t at) {
  Tokens().RemoveAt(at);
  --formEnd_;
}

void qvHTMLParse::InsertNewHTMLElement(const qvString& name, const qvString&) {
  qvHTMLToken input = NewTag(3, u"input");
  input.SetTagCase(kInput);
  input.SetAttribute(qvString(u"type"), qvString(u"hidden"));
  input.SetAttribute(Name(), name);
  controlKind_ = kInput;
  inputType_ = kHidden;
  static const qvThreadSafeString params(u"QVWF_");
  uint32_t at;
  // With formStart_ and paramPos_ both 5, QVWF_FORMNAME goes to 6 and paramPos_ becomes 6. The
  // next "QVWF_" name goes to 7, so these inputs keep the order of their pairs.
  if (name == qvString(u"QVWF_FORMNAME")) {
    current_ = formStart_;
    at = formStart_ + 1;
    Tokens().InsertAt(at, input), ++formEnd_, ++paramPos_;
  } else if (name.Length() >= params.Length() && name.Substring(0, params.Length()) == params) {
    at = paramPos_ + 1;
    Tokens().InsertAt(at, input), ++formEnd_, ++paramPos_;
  } else {
    const uint32_t kind = Tokens()[current_].GetTagCase();
    // After the start tag of a textarea or select the input would land inside its content, so it
    // goes in front. A further unmatched pair then follows this input, still ahead of that
    // element.
    const int before = current_ != formStart_ && (kind == kTextArea || kind == kSelect);
    at = before ? current_ : current_ + 1;
    InsertToken(at, input);
  }
  current_ = at;
}

// Acts on the control at current_, and the closing mark applies to input types left unchanged as
// well, so a later pair of the same name moves on.
void qvHTMLParse::UpdateValue(const qvString& name, const qvString& value) {
  qvStorage<qvHTMLToken>& tokens = Tokens();
  if (controlKind_ == kInput) {
    qvHTMLToken& t = tokens[current_];
    switch (inputType_) {
      case kText:
      case kHidden: t.SetAttribute(Value(), value); break;
      case kPassword: t.SetAttribute(Value(), qvString(u"")); break;
      case kCheckbox:
        if (Trimmed(value).IsEmpty()) t.RemoveAttribute(Checked());
        else t.SetAttribute(Checked(), qvString(u""));
        break;
      case kRadio: FindAndUpdateRadioButton(name, value); break;
      default: break;
    }
  } else if (controlKind_ == kTextArea) {
    // An empty textarea is a start tag directly followed by its end tag, so there is no text token
    // to fill until one is inserted.
    if (current_ + 1 < tokens.Count() && tokens[current_ + 1].GetType() == 4 &&
        tokens[current_ + 1].GetTagName() == qvString(u"textarea")) {
      qvHTMLToken text;
      text.SetType(2);
      text.SetText(qvString(u""));
      InsertToken(current_ + 1, text);
    }
    if (current_ + 1 < tokens.Count() && tokens[current_ + 1].GetType() == 2) {
      tokens[current_ + 1].SetText(value);
      tokens[current_ + 1].Updated(1);
    }
  } else if (controlKind_ == kSelect) {
    UpdateSelect(name, value);
  }
  tokens[current_].Updated(1);
}

void qvHTMLParse::UpdateSelect(const qvString& name, const qvString& value) {
  qvStorage<qvHTMLToken>& tokens = Tokens();
  // Ends at the select's end tag, or at the form's end if there is none.
  uint32_t end = current_ + 1;
  while (end < formEnd_ && !(tokens[end].GetType() == 4 && tokens[end].GetTagName() == qvString(u"select"))) ++end;
  qvHTMLChoices::Item* list = choices_ ? choices_->Lookup(name) : nullptr;
  if (list && list != &choices_->DefaultItem()) {
    // The tokens slide down after each removal, so the index stays put. With current_ 10 and end
    // 14, three removals at 11 take out 11 to 13 and leave the end tag.
    for (uint32_t n = end - current_ - 1; n > 0; --n) RemoveToken(current_ + 1);
    qvString wanted = value;
    // Walking the list backwards while inserting at one fixed position leaves the options in list
    // order.
    for (uint32_t c = list->value.Count(); c-- > 0;) {
      qvHTMLToken option = NewTag(3, u"option"), text, close = NewTag(4, u"option");
      text.SetType(2);
      text.SetText(list->value[c]);
      // Emptying wanted limits the selection to one option. Because of the backward walk, the list
      // A, B, B with value B selects the last B.
      if (list->value[c] == wanted && !wanted.IsEmpty()) {
        option.SetAttribute(Selected(), qvString(u""));
        wanted = qvString(u"");
      }
      for (qvHTMLToken* t : {&option, &text, &close}) t->Updated(1);
      InsertToken(current_ + 1, close);
      InsertToken(current_ + 1, text);
      InsertToken(current_ + 1, option);
    }
    return;
  }
  const qvString want = Trimmed(value);
  for (uint32_t i = current_; i < end; ++i) {
    qvHTMLToken& t = tokens[i];
    t.Updated(1);
    if (!(t.GetType() == 3 && t.GetTagName() == qvString(u"option"))) continue;
    // A value attribute decides even when it is empty; the option's text counts only when there is
    // no such attribute.
    if (HasAttribute(t, Value())) {
      if (Trimmed(t.GetAttributeValue(Value())) == want) t.SetAttribute(Selected(), qvString(u""));
      else t.RemoveAttribute(Selected());
    } else if (i + 1 < end && tokens[i + 1].GetType() == 2) {
      if (Trimmed(tokens[i + 1].GetText()) == want) t.SetAttribute(Selected(), qvString(u""));
      else t.RemoveAttribute(Selected());
    }
  }
}

void qvHTMLParse::FindAndUpdateRadioButton(const qvString&, const qvString& value) {
  qvStorage<qvHTMLToken>& tokens = Tokens();
  const qvString group = tokens[current_].GetAttributeValue(Name());
  if (!radioByName_) {
    // A blank value unchecks just this button and leaves the rest of its group alone.
    if (Trimmed(value).IsEmpty()) {
      tokens[current_].RemoveAttribute(Checked());
      return;
    }
    tokens[current_].SetAttribute(Checked(), qvString(u""));
    tokens[current_].Updated(1);
    // The other buttons lose their check but are not marked updated, so a later pair can still
    // address them by value.
    for (uint32_t i = formStart_; i < formEnd_; ++i)
      if (i != current_ && !tokens[i].Updated() && IsRadio(i) && tokens[i].GetAttributeValue(Name()) == group)
        tokens[i].RemoveAttribute(Checked());
    // The scan above went through IsRadio, which changed inputType_.
    inputType_ = kRadio;
    return;
  }
  for (uint32_t i = formStart_; i < formEnd_; ++i) {
    if (tokens[i].Updated() || !IsRadio(i) || !(tokens[i].GetAttributeValue(Name()) == group)) continue;
    if (tokens[i].GetAttributeValue(Value()) == value) tokens[i].SetAttribute(Checked(), qvString(u""));
    else tokens[i].RemoveAttribute(Checked());
    tokens[i].Updated(1);
    // Each button's value is recorded, checked or not, so later pairs named after one of them do
    // not reach the group by value.
    radioValues_.Append(tokens[i].GetAttributeValue(Value()));
  }
  inputType_ = kRadio;
}
