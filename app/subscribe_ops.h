// The subscription subsystem's operations (the subscribe, file, library list
// and resume windows), as the shell and the browser reach them. Subscribe
// builds the table (SubscribeOperations) and start-up installs it whole.
#pragma once
#include <windows.h>

#include "app/command_state.h"

#define PELMORA_SUBSCRIBE_OPERATIONS(X)                                              \
  X(void, QueueFileDownload, (const char* folder, const char* file), (folder, file)) \
  X(void, QueueFileUpload, (const char* folder, const char* file), (folder, file))   \
  X(void, QueueFileErase, (const char* folder, const char* file), (folder, file))    \
  X(void, OpenSubscribeWindow, (), ())                                               \
  X(void, MarkSelForJoining, (), ())                                                 \
  X(void, OpenResumesWindow, (), ())                                                 \
  X(void, ShowResume, (), ())                                                        \
  X(void, MarkFolderForInfo, (), ())                                                 \
  X(void, RequestLibraryList, (const char* service, int how), (service, how))        \
  X(void, OpenModerateFileList, (const char* service), (service))

#define PELMORA_SUBSCRIBE_QUERIES(X) X(void, loadModeratedList, (int flag), void())

struct SubscribeOps {
  PELMORA_SUBSCRIBE_OPERATIONS(PELMORA_OPS_MEMBER)
  PELMORA_SUBSCRIBE_QUERIES(PELMORA_OPS_MEMBER)
};
extern SubscribeOps g_subscribeOps;
extern const SubscribeOps kDefaultSubscribeOps;

#define SUBSCRIBE_OP_SET(name) (g_subscribeOps.name != kDefaultSubscribeOps.name)
