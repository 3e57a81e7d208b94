// The settings of the XML data import: their defaults, how each is read from the merged
// configuration (in a fixed order, a bad value ending the run before any data is read),
// and the code page table that gives the output code page and the symbol-set name.
//
// The settings are read through a source that answers the text at a configuration path
// (the agent's merged configuration model); a path that is missing or holds an empty text
// leaves the setting as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "lib/core/qvstring.h"

class qvDatJob;

// The text at a dotted configuration path ("config.quillex.useDataGroup"), or a null or
// empty string when the configuration has none.
using qvXMLSettingSource = std::function<qvString(const char* path)>;

class qvXMLImportSettings {
 public:
  // The defaults.
  qvXMLImportSettings();

  // Reads every setting from the source, in order. 29210 (keyword, value) for a bad switch,
  // end text or order; 29229 (value) for an unknown code page. The banner, when there is
  // one and suppressBanner is off, is printed on standard error right after suppressBanner
  // is read (standard output may carry the print agent's output).
  void Load(const qvXMLSettingSource& source);

  // The code page table: the name (any letter case) must be one of the table and known to
  // the process converter; the output code page is then the name as written. 29229 else.
  void SetCodepage(const qvString& name);

  void Banner(const qvString& text) { banner_ = text; }
  void Usage(const qvString& text) { usage_ = text; }
  const qvString& Banner() const { return banner_; }
  const qvString& Usage() const { return usage_; }
  const qvString& RSPFile() const { return rspFile_; }

  int useDataGroup() const { return useDataGroup_; }
  int allFieldsGlobal() const { return allFieldsGlobal_; }
  int useEndGroup() const { return useEndGroup_; }
  const qvString& startGroupPrefix() const { return startGroupPrefix_; }
  const qvString& endGroupPrefix() const { return endGroupPrefix_; }
  // The code page as the settings name it, and the symbol-set name of the ^symbolset line.
  const qvString& outputCodePage() const { return outputCodePage_; }
  const qvString& symbolSetName() const { return symbolSetName_; }
  // The converter name the lines are written with: the Windows code page of the symbol
  // set (the print agent decodes the data by the set the ^symbolset line names, so
  // ISO-8859-1 is written as windows-1252 and so on). A name qvCharConverter::Clone takes.
  const char16_t* converterName() const { return converterName_; }
  const qvString& lineHeightCommand() const { return lineHeightCommand_; }
  int supportsStrike() const { return supportsStrike_; }
  int useFormCommand() const { return useFormCommand_; }
  int suppressBanner() const { return suppressBanner_; }
  int orderIsDocument() const { return orderIsDocument_; }
  int enhancedRichText() const { return enhancedRichText_; }
  const qvString& enhancedRichTextPreamble() const { return enhancedRichTextPreamble_; }
  int richTextSpanPushPop() const { return richTextSpanPushPop_; }
  const qvString& outputFile() const { return outputFile_; }
  const qvString& paragraphEnd() const { return paragraphEnd_; }
  const qvString& lineEnd() const { return lineEnd_; }

  // Whether a form template setting made a job, and the job it describes (null when none).
  int hasJob() const { return hasJob_; }
  std::unique_ptr<qvDatJob> MakeJob() const;
  uint32_t jobCopies() const { return copies_; }
  const qvString& jobTemplate() const { return template_; }
  const qvString& jobOutput() const { return jobOutput_; }
  const qvString& jobLegacyParms() const { return legacyParms_; }

  // What the host (the print agent) says of itself in its "host." arguments, which are no
  // configuration settings. The form it prints when the data names none: each record
  // after the first starts a new copy of it (empty when the host named none).
  void hostForm(const qvString& form) { hostForm_ = form; }
  const qvString& hostForm() const { return hostForm_; }
  // The characters its data reader has in force: command prefix, record terminator,
  // field character and substitution prefix (0: the reader's default).
  void hostReader(char16_t prefix, char16_t terminator, char16_t fieldChar, char16_t varPrefix) {
    hostReader_ = {prefix, terminator, fieldChar, varPrefix};
  }
  struct HostReader {
    char16_t prefix = 0, terminator = 0, fieldChar = 0, varPrefix = 0;
  };
  const HostReader& hostReader() const { return hostReader_; }
  // Whether the host obeys job cards (its default): a card it ignores changes neither its
  // reader nor its form.
  void hostObeysJobCards(bool obeys) { hostObeysJobCards_ = obeys; }
  bool hostObeysJobCards() const { return hostObeysJobCards_; }
  // Whether the data loader was told which elements are records (its record or start
  // node setting); without, the walk may take the name of repeated groups.
  bool recordChosen() const { return recordChosen_; }

 private:
  // The defaults (the agent's Init).
  void Init();

  int useDataGroup_ = 0;
  int allFieldsGlobal_ = 0;
  int useEndGroup_ = 0;
  qvString startGroupPrefix_;
  qvString endGroupPrefix_;
  qvString outputCodePage_;
  qvString symbolSetName_;
  const char16_t* converterName_ = u"UTF-8";
  qvString lineHeightCommand_;
  int supportsStrike_ = 0;
  int useFormCommand_ = 0;
  int suppressBanner_ = 0;
  int orderIsDocument_ = 1;
  int enhancedRichText_ = 0;
  qvString enhancedRichTextPreamble_;
  int richTextSpanPushPop_ = 0;
  qvString outputFile_;
  qvString rspFile_;
  qvString paragraphEnd_;
  qvString lineEnd_;
  int hasJob_ = 0;
  qvString template_;
  uint32_t copies_ = 0;
  qvString jobOutput_;
  qvString legacyParms_;
  qvString hostForm_;
  HostReader hostReader_;
  bool hostObeysJobCards_ = true;
  bool recordChosen_ = false;
  qvString banner_;
  qvString usage_;
};
