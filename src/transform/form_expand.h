// The form and subform statements of a script block: the fields of a compiled form become
// script lines, a field line and a reference to the item of the field's name per field.
#pragma once

#include <string>

#include "transform/context.h"

// page 0: the whole form ("form"), with a page line where the page changes; page n: only
// that page's fields ("subform"). 0 or a result number.
int TransExpandForm(TransContext& c, const std::string& formName, TransScript& script, int page);
