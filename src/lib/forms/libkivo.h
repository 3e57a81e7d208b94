// Every public header of the forms object model (libkivo.so), with the utility library and
// the document model it is built on: a client includes this one.
//
// Left out, as internal to the library and the forms services: the number texts of
// documents (classic_numbers.h), what the loaders count as text (dom_text.h), the
// implementations behind attribute values (kivoattributeimpl.h), the node arrays
// (node_arrays.h) and the path-expression grammar and walk (som_syntax.h, som_walk.h).
#pragma once

#include "lib/core/qvutility.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/forms/forms_ns.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/kivoobject.h"
#include "lib/forms/kivooption.h"
#include "lib/forms/kivoproperty.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"
#include "lib/forms/node_script_ids.h"
#include "lib/forms/proto.h"
#include "lib/forms/som_parser.h"
#include "lib/forms/som_proto_ids.h"
#include "lib/forms/text_node.h"
