// Pass-through mode: instead of merging, the agent forwards its job as a field-nominated
// data stream to its output destination, so that another print agent can run it later
// with the same options.
//
// What is written:
//   ^job<args>\n     the agent's own arguments (the form without its directory), each
//                    after a blank, in double quotes when it holds white space; line
//                    ends inside an argument become blanks so the card stays one line.
//                    Left out: the common -a options (-aii -all -asn -adt -arf -arx),
//                    -z (output location), -t (output file name), -atf (trace file) and
//                    -ajb itself, so the second agent neither writes over the first
//                    one's files nor passes the job through again.
//                    Without a data file " -aapon" ends the card.
//   <data>           every byte of the main data file, unchanged
//   ^eof\n
// The bytes go through WriteOutput like every other output of the agent.
#pragma once

// 0; -2 when the output destination cannot be opened; an error of OpenDataInput; or the
// write error when the output cannot be written.
int PassThroughJob();
