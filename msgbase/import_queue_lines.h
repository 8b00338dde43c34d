// What the import queue dialogs show and accept: the queue's list lines, the
// line the selection moves to after a delete, the add dialog's OK rule and
// which directories it offers as services. Portable.
#pragma once
#include <string>
#include <vector>

#include "core/virtual_array.h"

constexpr const char kQueueEmptyLine[] = "* Empty *";
constexpr const char kQueueErrorLine[] = "* Queue Error! *";

// The list of the "Queue" dialog: "path\t[service]" per entry of the loaded
// queue, "* Empty *" without entries; a queue that could not be read shows
// only "* Queue Error! *", so nothing stale is offered for deleting.
std::vector<std::string> ImportQueueLines(VirtualArray& queue, bool readOk);
// A line that names an entry (not one of the "*" lines), and its path.
bool QueueLineDeletable(const std::string& line);
std::string QueueLinePath(const std::string& line);
// The line selected after deleting line `index` from a list now `count` long.
int QueueSelectionAfterDelete(int index, int count);

// OK of "AddQueue" is enabled only while all three fields hold something.
bool AddQueueComplete(const char* service, const char* mailFolder, const char* fileName);
// Whether a directory of the data directory may be a service in the list:
// not beginning with "." or "%", and without ".". The caller also asks
// whether it holds the service's configuration file.
bool AddQueueServiceName(const char* name);
