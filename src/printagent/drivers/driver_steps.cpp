#include "printagent/drivers/fax_commands.h"
#include "printagent/drivers/page_command.h"
#include "printagent/drivers/page_start.h"
#include "printagent/merge/datastream_steps.h"

namespace drivers {

void PlugDriverSteps(FormStepTable& steps) {
  steps.ParsePageOptions = ParsePageOptions;
  steps.DoPageCommand = DoPageCommand;
  steps.PlaceSubform = PlaceSubform;
  steps.EmitPageStart = EmitPageStart;
  steps.AddFaxCommand = AddFaxCommand;
}

}  // namespace drivers
