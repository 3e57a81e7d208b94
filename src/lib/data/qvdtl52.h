// The data services library: every public header.
#pragma once

#include "lib/data/command_nodes.h"
#include "lib/data/data_application.h"
#include "lib/data/data_field.h"
#include "lib/data/data_file.h"
#include "lib/data/data_ids.h"
#include "lib/data/data_node.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_sect.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_trans.h"
#include "lib/data/field_names.h"
#include "lib/data/html.h"
