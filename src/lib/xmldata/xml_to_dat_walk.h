// The walk of a loaded data model into field-nominated data. Record by record the walk
// builds a tree of writers (groups for data groups and for "vorlane" processing
// instructions, values for data values, the job card from a QV_JOB_CARD value), writes it
// and deletes it, so memory follows the largest record, not the file. Before the first
// record's content it writes the job card line, the ^symbolset line and, for enhanced rich
// text, the preamble; a data model without records writes nothing at all.
//
// Every record after the first starts a new copy of the job's form with a ^form line, as
// a data file of several copies does, so that records do not print over one another: the
// form the job card names, else the one the host prints (hostForm). Records that open with
// ^form of their own (useFormCommand) need none, nor does a job without a form.
#pragma once

#include <memory>
#include <vector>

#include "lib/formsvc/data/data_model.h"
#include "lib/platform/stream_file.h"
#include "lib/xmldata/dat_group.h"
#include "lib/xmldata/dat_job.h"
#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/import_settings.h"

class qvXMLToDatWalker {
 public:
  // The settings must outlive the walker; the job they describe is made now.
  explicit qvXMLToDatWalker(const qvXMLImportSettings& settings);
  qvXMLToDatWalker(const qvXMLToDatWalker&) = delete;
  qvXMLToDatWalker& operator=(const qvXMLToDatWalker&) = delete;
  ~qvXMLToDatWalker();

  // Writes the whole translation of data to out, whose character converter becomes one
  // for the settings' code page. Errors of the data model and of the writers pass on.
  void Translate(qvStreamFile* out, const KivoDataModel& data);

  // The job: from the template setting, or made by the first job card field; null when
  // neither.
  const qvDatJob* job() const { return job_.get(); }
  // Where the writers' warnings go: a message id and its text.
  void warnings(std::function<void(uint16_t id, const qvString& text)> sink) { richStyle_.warn = std::move(sink); }

  // The name the last translation took as the record, when the settings named none and
  // the document element's groups repeated under it; null otherwise.
  const qvString& recordTaken() const { return recordTaken_; }
  const qvString& recordParent() const { return recordParent_; }  // the element they were under

 private:
  void ProcessNode(const KivoNode& node, qvStreamFile* out, int isRecord, uint32_t depth);
  // One record's lines; the first is preceded by the job, symbol-set and preamble lines,
  // each later one by a new copy of the form.
  void TranslateRecord(const KivoNode& record, qvStreamFile* out, int first);
  // The groups of element that share the one name more than one of them has, in
  // document order, with that name; none when no name repeats. 29257 when two do.
  static std::vector<KivoNode> RepeatedGroups(const KivoNode& element, qvString& name);
  void CleanupStack();
  void printTree(KivoNode /*node*/, int /*depth*/) {}
  void appendToTop(qvDatObject* child);
  qvDatGroup* makeGroup(const qvString& name, int isForm) const;

  const qvXMLImportSettings& settings_;
  std::vector<std::unique_ptr<qvDatTrans>> records_;
  // The open groups, innermost last; they belong to their parents.
  std::vector<qvDatGroup*> groups_;
  std::unique_ptr<qvDatJob> job_;
  qvDatLineRules rules_;
  // In-line commands are on at the agent: a rich value has been written in this run.
  int inlineOn_ = 0;
  // The ^form argument that starts each record after the first; empty: none.
  qvString copyForm_;
  // What every rich value of the run is written with (the settings').
  qvDatRichStyle richStyle_;
  qvString recordTaken_;
  qvString recordParent_;
};
