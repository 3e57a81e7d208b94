// The data file of the job that runs now, as its tasks get it. The server opens and checks
// the file once (collector_file.h) and reads its card from that descriptor; the tasks get
// the very same file: @DataFile (and the first step's @InFile) name a symbolic link of the
// data file's own name in "<state dir>/qvserver/<server>.datafile/", a directory of the server's
// own that nobody else may write, to the server's descriptor ("/proc/<pid>/fd/<n>"). A task
// runs as the server's user, who may open that; it never opens the name in the collector,
// which its submitter may have turned into a link to another file (another submitter's
// job, a device, a pipe) a moment after the server's check. The link goes and the
// descriptor is closed once the job's disposal (and its error job) is done.
#pragma once

#include <memory>
#include <string>

#include "qvserver/collector_file.h"

// Keeps the file whose card was read last (ReadJobCardLine): the next job runs on it.
void JobFileKeep(std::unique_ptr<CollectorFile> file);
// Hands the kept file, the collector's name, to the job: @DataFile becomes its link. ""
// when it was handed over or there is none (a file refused unread: @DataFile is then
// empty, so no task reads anything by that name), else why the link cannot be made.
std::string JobFileHandOver(const std::string& name);
// The link goes and the descriptor is closed.
void JobFileRelease();
// Links a stopped server left behind lead nowhere (its descriptors went with it): removed
// before the first job.
void JobFileRemoveLeftovers();
