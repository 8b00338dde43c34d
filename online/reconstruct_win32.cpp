// Reconstruct Service: asks for the service and queues its catch-up.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/side_folder.h"
#include "online/reconstruct.h"
#include "online/reconstruct_service.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"

namespace {

bool Holds(void* context, long number) { return static_cast<CFolder*>(context)->HasMessage(number); }

// The service's folders a catch-up covers, each with its side reader open
// when pointers are reset (readers stays alive for the script's holds).
// Quorl leaves out the folders flagged 0x0800 and the library folders too;
// Dravenet's set-high takes every forum section whatever its flags.
std::vector<CatchUpFolder> ServiceFolders(const std::string& service, bool quorl, bool withReaders,
                                          std::vector<CFolder*>* readers) {
  // The records are taken first: the windows answer while the readers open,
  // and a re-read of the folder list then must not move them.
  std::vector<ConfRec> records;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || !sameservice(rec->name, service.c_str())) continue;
    std::string name = rec->name;
    if (ismailfolder(rec->name) || isnewsfolder(rec->name) || name.find(":actions/") != std::string::npos) continue;
    if (quorl && ((rec->flags & 0x800) || IsDvnLibraryFolder(rec->name))) continue;
    records.push_back(*rec);
  }
  std::vector<CatchUpFolder> folders;
  for (const ConfRec& rec : records) {
    std::string name = rec.name;
    CatchUpFolder folder;
    folder.name = name.substr(name.find(':') + 1);
    folder.first = rec.first;
    folder.last = rec.last;
    folder.holds = nullptr;
    if (withReaders) {
      // A folder whose index cannot be read is not taken to lack every
      // message: asking for them all again would fetch duplicates.
      CFolder* reader = new CFolder;
      if (reader->Open(rec.name) && reader->HasIndex()) {
        folder.holds = Holds;
        folder.context = reader;
      }
      readers->push_back(reader);
      PumpMessages();
    }
    folders.push_back(folder);
  }
  return folders;
}

void QuorlCatchUp(const std::string& service) {
  int answer = askyesnocancel("Reset pointers in all folders ?");
  if (answer == IDCANCEL) return;
  g_ui.setStatusText("Please Wait...");
  std::vector<CFolder*> readers;
  std::string script =
      QuorlCatchUpScript(ServiceFolders(service, true, answer == IDYES, &readers), answer == IDYES, PumpMessages);
  for (CFolder* reader : readers) delete reader;
  const std::string path = DataDirPath({"point.bsc"});
  // The script goes in whole or not at all: a cut one would leave folders
  // unreconstructed while "recon" runs as if it were complete.
  bool written = WriteFileSafely(path.c_str(), [&](FILE* file) {
    return std::fwrite(script.data(), 1, script.size(), file) == script.size();
  });
  g_ui.setStatusText("");
  if (!written) {
    DeleteFileA(path.c_str());
    WarnBoxF("Can't open '%s'", path.c_str());
    return;
  }
  int queued = AddFolderScriptCmd(service.c_str(), "c/t", "recon");
  if (queued != 2) {
    // Nothing will read the script: it goes. A service whose commands lack
    // "recon" says so; any other failure has told its reason already.
    DeleteFileA(path.c_str());
    if (queued == 0) msgnote("Sorry, your script does not support this command");
    return;
  }
  msgnote("Your message base will be reconstructed when you next connect to the service");
}

void DravenetSetHigh(const std::string& service) {
  std::string actions = DravenetSetHighActions(g_app.userName, ServiceFolders(service, false, false, nullptr));
  if (actions.empty()) return;
  const std::string path = DataDirPath({service.c_str(), (service + ".bsc").c_str()});
  FILE* file = fopen_alock(path.c_str(), 0);
  if (!file) {
    WarnBoxF("Can't open '%s'", path.c_str());
    return;
  }
  bool ok = std::fwrite(actions.data(), 1, actions.size(), file) == actions.size() && std::fflush(file) == 0;
  fileclose(file);
  if (!ok) WarnBoxF("Unable to write to the outbasket!");
}

}  // namespace

void ReconstructService(int) {
  std::string service = g_schedulerHooks.selectService("Reconstruct Service");
  if (service.empty()) return;
  service = LowerText1252(service);
  if (service == "dvn")
    DravenetSetHigh(service);
  else if (service == "quorl")
    QuorlCatchUp(service);
  else
    msgnote("Sorry, your script does not support this command");
}
