// qvHTMLParse: an HTML form page filled with data. The page is tokenized (html.h), one of
// its forms is chosen, and name/value pairs are merged into its controls; the merged page
// is the parser's text again, every tag regenerated, text and comments as read.
//
//   control                     what a pair (name, value) does to it
//   input text | hidden         value := the value
//   input password              value := "" (a password is never filled)
//   input checkbox              checked when the value is not blank, else unchecked
//   input radio, by group name  the button whose value equals the value (case ignored) is
//                               checked, the others of the group unchecked
//   input radio, by value       a pair named after a button's value checks that button
//                               (unchecks it for an empty value), its group is unchecked
//   textarea                    its text := the value (a text is made in an empty one)
//   select                      the option whose value (or text) equals the value is
//                               selected; with a choice list for the name the options are
//                               replaced by the list first
//   no control of that name     a hidden input (name, type, value) after the control filled
//                               last; "QVWF_FORMNAME" right after the form's start tag and
//                               other "QVWF_" names after it, in their order
//
// The form chosen: the form named after the form name; else the form holding a control
// "QVWF_FORMNAME" of that value; else, with parameters, the first form holding a control
// named after one; else the first form. Only that form's controls are filled. Values are
// used as given: the caller passes text that is already safe as markup.
//
// A page that declares its character set in a meta element is read again in it, and the
// merged page keeps that code page (CodePage) so that it is written in it.
#pragma once

#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/storage.h"
#include "lib/data/html.h"
#include "lib/platform/fileid.h"

class qvStreamFile;

struct qvNameValue {
  qvString name;
  qvString value;
};

using qvHTMLChoices = qvLookupMap<qvString, qvStorage<qvString>>;

class qvHTMLParse : public qvHTMLPrep {
 public:
  qvHTMLParse();
  explicit qvHTMLParse(const qvString& html);
  // One parser serves one page.
  qvHTMLParse(const qvHTMLParse&) = delete;
  qvHTMLParse& operator=(const qvHTMLParse&) = delete;
  ~qvHTMLParse() override = default;

  // Reads the whole page (not tokenized yet), following its declared character set.
  int ReadFile(const qvFileId& file);
  int ReadFile(qvStreamFile& stream);
  // 1 when the page carries its data as a PARAM named "DataString". Tokenize first.
  int HasEmbeddedData(const qvString& formName, qvLookupMap<qvString, qvString>* parameters);
  // 1 after merging, 0 when the page has no form (it stays as it was).
  int MergeData(const qvStorage<qvNameValue>& data, qvHTMLChoices* choices);
  // The controls of the form: their names (a radio button's value unless radioByName)
  // and types. 0 when the page has no form.
  int GetFields(const qvFileId& file, qvStorage<qvString>& names, qvStorage<qvString>& types,
                const qvString* formName, int radioByName);
  void SetURL(const qvString& url);
  void AddCodeBase(const qvString& url);
  const qvString& CodePage() const { return codePage_; }

 private:
  enum Kind { kInput = 0, kTextArea = 1, kSelect = 2 };
  enum InputType { kOther = -1, kText = 0, kPassword = 1, kHidden = 2, kCheckbox = 3, kRadio = 4 };

  qvStorage<qvHTMLToken>& Tokens() { return GetListOfTokens(); }
  int GetForm();
  void SetTypeCase(uint32_t index);
  int ControlIndex(const qvHTMLToken& t) const;
  void DoMerge(const qvStorage<qvNameValue>& data);
  int FindHTMLElement(const qvString& name, const qvString& value);
  void UpdateValue(const qvString& name, const qvString& value);
  void UpdateSelect(const qvString& name, const qvString& value);
  void InsertNewHTMLElement(const qvString& name, const qvString& value);
  void InsertToken(uint32_t at, const qvHTMLToken& token);
  void RemoveToken(uint32_t at);
  int RadioButtonProcessed(const qvString& name) const;
  void FindAndUpdateRadioButton(const qvString& name, const qvString& value);
  int IsRadio(uint32_t index);

  qvLookupMap<qvString, qvString> parameters_;
  int radioByName_ = 0;
  int controlKind_ = -1;
  int inputType_ = -1;
  uint32_t current_ = 0;
  uint32_t formStart_ = 0;
  uint32_t formEnd_ = 0;
  uint32_t paramPos_ = 0;
  qvString formName_{u""};
  qvLookupMap<qvString, qvString>* paramMap_ = nullptr;
  qvHTMLChoices* choices_ = nullptr;
  qvStorage<qvString> radioValues_;
  qvString codePage_;
};
