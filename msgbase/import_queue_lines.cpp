/*
 * Builds the Queue dialog's lines from the loaded queue and applies the dialogs' small rules:
 * deletability, path, selection after a delete, add checks.
 */
#include "msgbase/import_queue_lines.h"

#include <cstring>

#include "msgbase/import_queue_file.h"

std::vector<std::string> ImportQueueLines(VirtualArray& queue, bool readOk) {
  if (!readOk) return {kQueueErrorLine};
  std::vector<std::string> lines;
  for (int i = 0; i < queue.Count(); ++i) {
    auto* e = static_cast<const ImportQueueEntry*>(queue.At(i));
    // A null or pathless entry ends the list, so no entry after it is shown.
    if (!e || !e->path[0]) break;
    // strnlen bounds the copy, because a field may fill its array with no terminator.
    std::string line(e->path, strnlen(e->path, sizeof e->path));
    line += "\t[";
    line.append(e->service, strnlen(e->service, sizeof e->service));
    line += "]";
    lines.push_back(line);
  }
  if (lines.empty()) lines.push_back(kQueueEmptyLine);
  return lines;
}

bool QueueLineDeletable(const std::string& line) { return !line.empty() && line[0] != '*'; }

std::string QueueLinePath(const std::string& line) { return line.substr(0, line.find('\t')); }

int QueueSelectionAfterDelete(int index, int count) {
  if (count <= 0) return 0;
  // Deleting the last of 4 lines leaves count 3, so index 3 becomes 2.
  return index < count ? index : count - 1;
}

bool AddQueueComplete(const char* service, const char* mailFolder, const char* fileName) {
  return service && service[0] && mailFolder && mailFolder[0] && fileName && fileName[0];
}

bool AddQueueServiceName(const char* name) {
  return name && name[0] && name[0] != '.' && name[0] != '%' && !std::strchr(name, '.');
}
