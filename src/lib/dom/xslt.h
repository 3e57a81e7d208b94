// XSLT through libxslt. The stylesheet is parsed and compiled once; each process() runs it
// over the whole input stream and writes the result and a line end.
//
// Security: writing files, making directories and the network are refused; stylesheets and
// documents may be read only from local files inside the stylesheet's directory (or the
// directory a preference names). Every refusal or failure raises 30408 with the processor's
// code and its collected messages.
#pragma once

#include <memory>

#include "lib/core/qvstring.h"

class qvStreamFile;

class qvXSLTranslator {
 public:
  qvXSLTranslator(qvStreamFile& stylesheet, const qvString& base);
  ~qvXSLTranslator();
  qvXSLTranslator(const qvXSLTranslator&) = delete;
  qvXSLTranslator& operator=(const qvXSLTranslator&) = delete;

  void process(qvStreamFile& input, qvStreamFile& output);
  // The base URI relative names resolve against ("file://" + directory + "/").
  const qvString& base() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};
