/*
 * Joins command text to either end of the job's one optional buffer; a null text counts as empty
 * and still gives an unset buffer a value.
 */
#include "printagent/merge/deferred.h"

#include <string>

#include "printagent/merge/jobstate.h"

int AppendDeferredCommands(const char* text) {
  OptText& buffer = Job().deferredText;
  const std::string add = text != nullptr ? text : "";
  if (!buffer) buffer = add;
  else buffer->append(add);
  return 1;
}

int PrependDeferredCommands(const char* text) {
  OptText& buffer = Job().deferredText;
  std::string add = text != nullptr ? text : "";
  if (buffer) add += *buffer;
  buffer = std::move(add);
  return 1;
}

bool HasDeferredCommands() { return !IsUnsetText(Job().deferredText); }
