// The job card: "^job" followed by the card text of a job card field as it stands, or by
// the form name and the -c (copies) and -z (output) options and the legacy parameters.
#pragma once

#include <cstdint>

#include "lib/xmldata/dat_object.h"

class qvDatJob : public qvDatObject {
 public:
  explicit qvDatJob(const qvString& formName) : formName_(formName) {}
  ~qvDatJob() override = default;

  void output(qvStreamFile& out) override;
  void name(qvString& out) override { formName_ = out; }
  qvString name() const { return formName_; }

  void outputName(const qvString& text) { outputName_ = text; }
  void legacyParms(const qvString& text) { legacyParms_ = text; }
  void copies(uint32_t n) { copies_ = n; }
  void jobCardFieldData(const qvString& text) { cardData_ = text; }
  qvString outputName() const { return outputName_; }
  qvString legacyParms() const { return legacyParms_; }
  uint32_t copies() const { return copies_; }
  qvString jobCardFieldData() const { return cardData_; }

  // The argument of the ^job line.
  qvString cardText() const;
  // The form the card names, as the card writes it (quotes kept, so the agent splits it
  // as it split the card): its first word that is no switch; empty when it names none.
  qvString cardForm() const;

 private:
  qvString formName_;
  qvString outputName_;
  qvString cardData_;
  qvString legacyParms_;
  uint32_t copies_ = 0;
};
