// An HTML page of a form made from an HTML template and a field-nominated data file:
// either the template embeds the whole data file as one data string ("%DataString%",
// beside "%FormName%" and "%CodeBase%", found without regard to case), or the data file's
// values are merged into the form's controls by the HTML form parser (qvHTMLParse).
//
// The pairs handed to the parser: (field name, its value as markup) for each field of a
// section; ("QVWF_PARM", the command as type 5 text) for everything else that has to reach
// the page: the opening commands but "^form", globals, fields outside sections and other
// commands. A field whose comment holds "!Signature!" (case regarded) also passes its
// comment command. A data field "QVWF_CHOICE" of "a,*b,c" gives the choice list
// "QVWF_ACTION" = b, a, c.
//
// qvFxHtmlMerge takes the data and the template as 8-bit texts in memory and returns the
// merged page as 8-bit text in the page's own character set.
#pragma once

#include <memory>

#include "lib/core/lookup_map.h"
#include "lib/core/storage.h"
#include "lib/data/html_parse.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/fileid.h"

class qvExFull;
class qvStreamFile;

class qvFxHTML {
 public:
  qvFxHTML(const qvString& html, qvFileId dataFile, const qvString& codeBase, const qvString& formName);
  // Uses dataFile (not owned) and takes its file name as the data file id.
  qvFxHTML(const qvString& html, qvDataFile* dataFile, const qvString& codeBase, const qvString& formName);
  // For MergeHTML: the template is read from templateStream (not owned).
  qvFxHTML(qvDataFile* dataFile, qvStreamFile* templateStream, const qvString& url, const qvString& formName,
           const qvString& codeBaseInsert);
  // A copy shares the data file object and never deletes it; its parser starts afresh (a
  // parser serves one page).
  qvFxHTML(const qvFxHTML& o);
  qvFxHTML& operator=(const qvFxHTML& o);
  ~qvFxHTML();

  const qvString& Template() const { return template_; }
  void Template(const qvString& t) { template_ = t; }
  const qvString& CodeBase() const { return codeBase_; }
  void CodeBase(const qvString& c) { codeBase_ = c; }
  const qvString& CodeBaseInsert() const { return codeBaseInsert_; }
  void CodeBaseInsert(const qvString& c) { codeBaseInsert_ = c; }
  const qvString& FormName() const { return formName_; }
  void FormName(const qvString& n) { formName_ = n; }
  const qvFileId& DataFile() const { return dataFile_; }
  void DataFile(const qvFileId& f);

  // 1 when out holds the page.
  int GenerateHTML(qvString& out, qvLookupMap<qvString, qvString>* embedded, qvHTMLChoices* choices);
  // The merged page as a new 8-bit text (delete[] it), or null.
  char* MergeHTML();

 private:
  void OpenData();
  void CopyFrom(const qvFxHTML& o);
  void SubstHTML(qvString& out) const;
  static int ReplaceMeta(const qvString& meta, const qvString& value, qvString& text);
  void ReadDataFile(qvDataSet* set, qvStorage<qvNameValue>& pairs) const;
  void GetTransaction(qvDataTrans* trans, qvStorage<qvNameValue>& pairs) const;
  void GetSection(qvDataSect* sect, qvStorage<qvNameValue>& pairs) const;

  qvString template_;
  qvString codeBase_;
  qvString formName_;
  qvString dataString_;
  qvString url_;
  qvString codeBaseInsert_;
  qvFileId dataFile_;
  qvDataFile* data_ = nullptr;
  int owned_ = 0;
  qvStreamFile* templateStream_ = nullptr;
  std::unique_ptr<qvHTMLParse> parser_;
};

class qvFxHtmlMerge {
 public:
  qvFxHtmlMerge(const char* data, const char* html, const char16_t* formName, const char16_t* url,
                const char16_t* codeBaseInsert);
  qvFxHtmlMerge(const qvFxHtmlMerge&) = delete;
  // Copies the text pointers and the three texts; drops this object's result and never
  // takes the other's.
  qvFxHtmlMerge& operator=(const qvFxHtmlMerge& o);
  ~qvFxHtmlMerge() = default;

  // The merged page, owned by this object until the next call; null when it failed.
  const char* GenerateHTML();

 private:
  const char* data_;
  const char* html_;
  std::unique_ptr<char[]> result_;
  qvString formName_;
  qvString url_;
  qvString codeBaseInsert_;
};

// The command is a form command ("^form" in its first five characters, case ignored).
int QvFxHtmlIsForm(const qvString& command);
