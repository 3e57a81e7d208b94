// The Control menu: reload a printer or the job table, start, pause, resume and shut down
// the server, start and stop the e-mail agent. Each works on the current instance and
// first checks that its INI file opens (message 144).
//
//   command           allowed when     otherwise                      writes         says
//   Printer Reload    paused, running  stopped 234                    qvctrlNN.msg   150
//   Job Table Reload  paused, running  stopped 234                    qvctrlNN.msg   154
//   Pause Server      running          stopped 234, paused 239        qvctrlNN.msg   157
//   Resume Server     paused           stopped 234, running 238       qvctrlNN.msg   161
//   Shut Down Server  paused, running  stopped 234                    stopserv.msg   156
//
// The template is the console INI's [QVCNTRLJOB]; shutdown takes the instance INI's own
// section when it has one. After the file the server is kicked.
//
// Start: with [Options] UseLauncher of the console INI, the launcher is handed the
// instance name (or "<name>\QvEmio"); else the instance's programs are started remotely
// or here (remote_control.h).
#pragma once

#include "port/kit/kit.h"

void CmdReloadPrinter(kit::Window w);
void CmdReloadJobTable(kit::Window w);
void CmdStartServer(kit::Window w);
void CmdPauseServer(kit::Window w);
void CmdResumeServer(kit::Window w);
void CmdShutDownServer(kit::Window w);
void CmdStartEmailAgent(kit::Window w);
void CmdStopEmailAgent(kit::Window w);

bool ReloadPrinterEvent(kit::Window w, const kit::Event& e);
// The printers of the instance's JMD into the dialog's list: their number, or -1 after a
// message (151, 152, 153).
int FillPrinterList(kit::Window dialog, int list);
