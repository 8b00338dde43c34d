#include "tests/support/frame_steps.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/browser_state.h"
#include "core/appstate.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"

namespace framescript {

std::string ImportIntoDemo(const char* import32Exe, const std::string& data, const char* service,
                           const std::string& fileName, const std::string& text) {
  if (!testfs::WriteWholeFile(data + fileName, text)) return "writing " + data + fileName;
  // The queue lies in the data directory the program state names.
  lstrcpynA(g_app.dataDir, data.c_str(), sizeof g_app.dataDir);
  const bool queued = QueueImport(service, (data + fileName).c_str(), "messages", 0);
  g_app.dataDir[0] = 0;
  if (!queued) return "queueing " + fileName + " for " + service;
  const testproc::Exit exit = testproc::Run(import32Exe, "import32.exe \"" + data + "\"");
  if (!exit.started) return exit.error;
  return "";
}

void OpenFolder(const char* name) {
  SwitchTopic(name);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, name) == 0; },
                        30000))
      << name;
  Turns(5);
}

}  // namespace framescript
