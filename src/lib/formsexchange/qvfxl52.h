// The forms exchange library qvfxl52: a filled form sent, received, returned and tracked
// as a mail message through the mail model of qvem52.
#pragma once

#include "lib/formsexchange/fx_circ_list.h"
#include "lib/formsexchange/fx_data_file.h"
#include "lib/formsexchange/fx_html.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_message.h"
#include "lib/formsexchange/fx_msg_list.h"
#include "lib/formsexchange/fx_options.h"
#include "lib/formsexchange/fx_text_attach.h"
