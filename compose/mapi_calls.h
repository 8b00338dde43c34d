// The calls, records and numbers of the system's simple messaging interface
// as this program and our stand-in library use them, declared here from the
// interface's published description. Windows only.
#pragma once
#include <windows.h>

#include <cstdint>

namespace mapi {

using Session = ULONG_PTR;

struct RecipDesc {
  ULONG reserved;
  ULONG recipClass;
  LPSTR name;
  LPSTR address;
  ULONG entryIdSize;
  LPVOID entryId;
};

struct FileDesc {
  ULONG reserved;
  ULONG flags;
  ULONG position;
  LPSTR pathName;
  LPSTR fileName;
  LPVOID fileType;
};

struct Message {
  ULONG reserved;
  LPSTR subject;
  LPSTR noteText;
  LPSTR messageType;
  LPSTR dateReceived;
  LPSTR conversationId;
  ULONG flags;
  RecipDesc* originator;
  ULONG recipCount;
  RecipDesc* recips;
  ULONG fileCount;
  FileDesc* files;
};

constexpr ULONG kLogonUi = 0x1;
constexpr ULONG kNewSession = 0x2;
constexpr ULONG kUnread = 0x1;  // Message::flags
constexpr ULONG kEnvelopeOnly = 0x40;
constexpr ULONG kPeek = 0x80;
constexpr ULONG kSuppressAttach = 0x800;

constexpr ULONG kSuccess = 0;
constexpr ULONG kFailure = 2;
constexpr ULONG kLoginFailure = 3;
constexpr ULONG kInsufficientMemory = 5;
constexpr ULONG kNoMessages = 16;
constexpr ULONG kInvalidMessage = 17;
constexpr ULONG kInvalidSession = 19;

using LogonFn = ULONG(WINAPI*)(ULONG_PTR uiParam, LPSTR profile, LPSTR password, ULONG flags, ULONG reserved,
                               Session* session);
using LogoffFn = ULONG(WINAPI*)(Session session, ULONG_PTR uiParam, ULONG flags, ULONG reserved);
using FindNextFn = ULONG(WINAPI*)(Session session, ULONG_PTR uiParam, LPSTR messageType, LPSTR seedId, ULONG flags,
                                  ULONG reserved, LPSTR messageId);
using ReadMailFn = ULONG(WINAPI*)(Session session, ULONG_PTR uiParam, LPSTR messageId, ULONG flags, ULONG reserved,
                                  Message** message);
using FreeBufferFn = ULONG(WINAPI*)(LPVOID memory);
// Bound but never called: only their presence is checked.
using OtherFn = FARPROC;

// The twelve names, in the order they are bound.
constexpr const char* kFunctionNames[12] = {
    "MAPILogon",    "MAPILogoff",     "MAPISendMail", "MAPISendDocuments", "MAPIFindNext", "MAPIReadMail",
    "MAPISaveMail", "MAPIDeleteMail", "MAPIFreeBuffer", "MAPIAddress",     "MAPIDetails",  "MAPIResolveName"};

}  // namespace mapi
