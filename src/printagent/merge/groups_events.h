// Groups and events. The action of a group or an event is the value of a GROUP-scope
// variable: "<group>" for ^group, "<target><suffix>" for an event, where the target is
// the current group or a field name:
//
//   1 field entry    !OnEntry     field        only from state 0, sets 1
//   2 overflow       !OnOverflow  field        only from state 1, sets 2
//   3 bottom         !OnBOF       group, field
//   4 top of form    !OnTOF       group, field
//   5 not on form    !FldNotAvail group, field
//   6 group exit     !onExit      group
//   7 used again     !FldUsed     group, field
//   8 group entry    !OnEntry     group
//   9 field exit     !onExit      field        only from state 1, sets 9
//   10, 11, 12       !DuplexFront, !DuplexBack, !Simplex   group
//
// Raising an event substitutes its action and puts it in front of the deferred-command
// buffer. The event run list holds the names of the events whose actions are queued and
// not yet run, so that an action cannot queue itself again; it is emptied together with
// the buffer. Nothing fires while in-line text commands are off.
#pragma once

#include <string>

// ^group and \group. 0, or -99 when the action cannot be substituted.
int GroupCommand(const char* name);
// The result of the call's last EventEnter (non-zero: an action was queued), else 0.
int FireEvent(int event, const char* field, const char* extra);
// False when FireEvent fires nothing whatever it is given (events need ITCReformat 1).
bool EventsMayFire();
// Non-zero when name was added to the run list; 0 when it is there already.
int EventEnter(const char* name);
int HasEventVar(const std::string& name, const char* suffix);
int HasFldUsedEvent(const char* field);
int HasFldNotAvailEvent(const char* field);
// The data-group switch: item "END" leaves group name for next; another item with an
// action enters group name. 0 or -99.
int DataGroupSwitch(const char* item, const char* name, const char* next);
// The current group ("QVDEFGROUP" until a group is entered).
const std::string& CurrentGroupName();
// Empties the event run list (the deferred-command runner, when the buffer is consumed).
void FreeEventRunList();
// Forgets the current group, the last event field name and the run list (job end).
void ResetGroupsAndEvents();
