/*
 * Implements the test client: a message-only window whose procedure routes WM_USER notices to
 * FakeClient::Notice. Notice counts every notice code, then records its text, answers a stop poll,
 * or plays the forwarded driver's part against the in-memory line. The instance pointer is stored
 * in GWLP_USERDATA before the procedure is switched in, so routed notices find their object.
 * TempDir and ReadWholeFile give tests a per-process scratch directory and a whole-file reader.
 */
#include "fake_client.h"

#include <stdio.h>

namespace {
const char kClass[] = "CommkitTestClient";

// The class is registered with DefWindowProcA once per process, and later clients reuse it.
void RegisterOnce() {
  static bool done = false;
  if (done) return;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClass;
  RegisterClassA(&windowClass);
  done = true;
}
}  // namespace

FakeClient::FakeClient() {
  RegisterOnce();
  // The window starts on DefWindowProcA. Procedure is installed only after the pointer is stored,
  // and it still falls back to the default if the pointer is null.
  window = CreateWindowA(kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(this));
  SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(Procedure));
}

FakeClient::~FakeClient() { DestroyWindow(window); }

LRESULT CALLBACK FakeClient::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<FakeClient*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_USER: return self->Notice(UINT(wParam), reinterpret_cast<NoticeBlock*>(lParam), lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT FakeClient::Notice(UINT code, NoticeBlock* block, LPARAM lParam) {
  ++notices[code];
  if (code == kNoticeAskStop) {
    auto* stop = reinterpret_cast<uint32_t*>(lParam);
    // stopAfterPolls counts the current poll, so with 1 the very first poll already answers stop.
    if (stopAfterPolls && uint32_t(notices[code]) >= stopAfterPolls) *stop = 1;
    // The signed difference keeps the comparison right across GetTickCount wrap-around, and a
    // stopAtTick of 0 turns the check off.
    if (stopAtTick && int32_t(GetTickCount() - stopAtTick) >= 0) *stop = 1;
    return 0;
  }
  if (code == kNoticeKeepAlive) return 0;
  if (code == kNoticeRawBlock) {
    rawBlocks.emplace_back(int(block->argument),
                           std::string(reinterpret_cast<const char*>(uintptr_t(block->word0)), block->value));
    return 0;
  }
  if (code == kNoticeLogLine) {
    logLines.emplace_back(reinterpret_cast<const char*>(uintptr_t(block->word0)));
    return 0;
  }
  if (code == 528) {
    statusTexts.emplace_back(reinterpret_cast<const char*>(lParam));
    return 0;
  }
  if (code == 769) {
    progressTexts.emplace_back(reinterpret_cast<const char*>(lParam));
    return 0;
  }
  if (code == 529) {
    block->value = uint16_t(lineChoice);
    return 0;
  }
  // Notices outside the forwarded range, or all of them when handleForwarded is off, are left
  // unanswered, so block->value keeps what the toolbox put there.
  if (code < kNoticeFwdClose || code > kNoticeFwdPurge || !handleForwarded) return 0;
  lastArgument = uint32_t(block->argument);
  lastValue = block->value;
  switch (code) {
    case kNoticeFwdOpen:
    case kNoticeFwdSetup:
      lastSettings = *reinterpret_cast<PortSettings*>(uintptr_t(block->argument));
      block->value = openAnswer ? 1 : 0;
      break;
    case kNoticeFwdProbe: block->value = 1; break;
    case kNoticeFwdModemStatus: block->value = carrier ? 2 : 0; break;
    case kNoticeFwdWrite:
      written.append(reinterpret_cast<const char*>(uintptr_t(block->argument)), block->value);
      break;
    case kNoticeFwdRead: {
      if (readAnswerOverride) {
        block->value = readAnswerOverride;
        break;
      }
      auto* buffer = reinterpret_cast<uint8_t*>(uintptr_t(block->argument));
      // The low 16 bits of value carry the requested size, and the answer puts the count in the
      // high 16 bits: asking for 10 with 3 bytes waiting answers 0x00030000.
      uint32_t maximum = block->value & 0xFFFF, count = 0;
      while (count < maximum && !incoming.empty()) {
        buffer[count++] = incoming.front();
        incoming.pop_front();
      }
      block->value = count << 16;
      break;
    }
    default: break;
  }
  return 0;
}

TempDir::TempDir() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  static int serial;
  char name[MAX_PATH + 40];
  // The process id and a per-process counter keep two directories, from one run or from parallel
  // runs, apart.
  snprintf(name, sizeof name, "%sckt%lu_%d", base, GetCurrentProcessId(), ++serial);
  CreateDirectoryA(name, nullptr);
  path = name;
}

// Only plain files are deleted, so RemoveDirectoryA succeeds only when nothing else is left
// inside.
TempDir::~TempDir() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

// A missing file gives an empty string, which tests read as nothing logged.
std::string ReadWholeFile(const std::string& name) {
  std::string text;
  FILE* file = fopen(name.c_str(), "rb");
  if (!file) return text;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  fclose(file);
  return text;
}
