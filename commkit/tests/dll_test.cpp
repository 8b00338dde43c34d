// commkit.dll as a client sees it: loaded by name, every export found by its
// ordinal, WEP also by name, and calls made through the ordinals alone.
#include <gtest/gtest.h>

#include <string.h>

#include <iterator>

#include "commkit.h"
#include "exports.h"

namespace {
// Each test gets the DLL freshly loaded by name; the ASSERT in SetUp ends the test at once if the
// load fails, and TearDown releases the handle afterwards.
struct Library : ::testing::Test {
  HMODULE dll = nullptr;
  void SetUp() override {
    dll = LoadLibraryA("commkit.dll");
    ASSERT_NE(dll, nullptr);
  }
  void TearDown() override { FreeLibrary(dll); }
  // Resolves an export by ordinal alone: MAKEINTRESOURCEA turns the number into a pseudo-name, and
  // an ordinal the DLL lacks comes back as a null pointer of type Fn.
  template <class Fn>
  Fn At(int ordinal) {
    // Through void*: GetProcAddress gives every export as FARPROC.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))));
  }
};

struct Row {
  int ordinal;
  const char* name;
};
// Each entry that COMMKIT_EXPORTS lists becomes one row holding its ordinal and stringized name;
// the byte count is dropped.
#define COMMKIT_ROW(ordinal, name, bytes) {ordinal, #name},
const Row kRows[] = {COMMKIT_EXPORTS(COMMKIT_ROW)};
#undef COMMKIT_ROW

// Answers the notices a forwarded port sends its client window: open and probe get value 1, and a
// read gets two bytes plus value 2u << 16, which is 0x20000.
LRESULT AnswerLine(WPARAM code, NoticeBlock* block) {
  if (code == kNoticeFwdOpen || code == kNoticeFwdProbe) block->value = 1;
  if (code == kNoticeFwdRead) {
    // The buffer address travels as an integer in argument; only the two characters are copied,
    // with no terminator.
    memcpy(reinterpret_cast<void*>(uintptr_t(block->argument)), "OK", 2);
    block->value = 2u << 16;
  }
  return 0;
}

LRESULT CALLBACK EchoLine(HWND window, UINT message, WPARAM code, LPARAM lParam) {
  switch (message) {
    // The DLL's notices arrive as WM_USER with the NoticeBlock pointer in lParam and the notice
    // code in wParam.
    case WM_USER: return AnswerLine(code, reinterpret_cast<NoticeBlock*>(lParam));
    default: return DefWindowProcA(window, message, code, lParam);
  }
}
}  // namespace

TEST_F(Library, EveryOrdinalOfTheTableResolvesAndNoOther) {
  for (const Row& row : kRows)
    EXPECT_NE(GetProcAddress(dll, MAKEINTRESOURCEA(row.ordinal)), nullptr) << row.ordinal << " " << row.name;
  // Ordinals in the gaps of the table must resolve to nothing.
  for (int missing : {17, 45, 63, 89, 108, 137, 143, 165, 229, 1161})
    EXPECT_EQ(At<FARPROC>(missing), nullptr) << missing;
  // Only WEP has a name.
  auto wep = reinterpret_cast<int(ZRTAPI*)(int)>(reinterpret_cast<void*>(GetProcAddress(dll, "WEP")));
  ASSERT_NE(wep, nullptr);
  // The named WEP and ordinal 1 must be the same function.
  EXPECT_EQ(wep, At<decltype(wep)>(1));
  EXPECT_EQ(wep(0), 1);
  EXPECT_EQ(GetProcAddress(dll, "PortOpen"), nullptr);
  EXPECT_EQ(GetProcAddress(dll, "StrDup"), nullptr);
}

TEST_F(Library, CallsByOrdinal) {
  auto strDup = At<char*(ZRTAPI*)(const char*)>(62);
  auto memFree = At<void(ZRTAPI*)(void**)>(61);
  auto loadStr = At<int(ZRTAPI*)(unsigned, char*, int)>(1160);
  auto versionText = At<char*(ZRTAPI*)()>(75);
  char* copy = strDup("abc");
  EXPECT_STREQ(copy, "abc");
  // memFree takes the address of the pointer and clears it, which the next check relies on.
  memFree(reinterpret_cast<void**>(&copy));
  EXPECT_EQ(copy, nullptr);
  char text[80];
  // The return value 21 is the length of the loaded text.
  EXPECT_EQ(loadStr(620, text, sizeof text), 21);
  EXPECT_STREQ(text, "Winsock error: #10024");
  char* version = versionText();
  EXPECT_STREQ(version, "Dravenet Connection Toolbox, Apr  9 1997 11:09:36");
  memFree(reinterpret_cast<void**>(&version));

  // A forwarded port through the ordinals, with this test as its client.
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = EchoLine;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "CommkitDllTestClient";
  RegisterClassA(&windowClass);
  // HWND_MESSAGE makes a hidden message-only window, which is enough to receive the port's
  // notices.
  HWND client = CreateWindowA(windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
  auto create = At<PortObject*(ZRTAPI*)(HWND)>(2);
  auto destroy = At<void(ZRTAPI*)(PortObject*)>(3);
  auto setForwarded = At<void(ZRTAPI*)(PortObject*, int)>(83);
  auto open =
      At<int(ZRTAPI*)(PortObject*, const char*, int32_t, int32_t, const char*, int32_t, int32_t, int32_t, const char*)>(
          8);
  auto waitChar = At<uint16_t(ZRTAPI*)(PortObject*, int16_t)>(19);
  auto getError = At<uint16_t(ZRTAPI*)(PortObject*)>(84);
  auto errorText = At<char*(ZRTAPI*)(PortObject*)>(71);
  PortObject* port = create(client);
  ASSERT_NE(port, nullptr);
  // Without forwarding, COM9 is refused: open returns 0 and the error code and text describe the
  // bad name.
  EXPECT_EQ(open(port, "COM9", 9600, 8, "None", 0, 0, 0, nullptr), 0);
  EXPECT_EQ(getError(port), 513);
  char* why = errorText(port);
  EXPECT_STREQ(why, "Invalid port name: COM9");
  memFree(reinterpret_cast<void**>(&why));
  // Once forwarded, open succeeds through EchoLine's answers, and each waitChar returns one byte
  // of the "OK" it supplied.
  setForwarded(port, 1);
  ASSERT_EQ(open(port, "COM3", 9600, 8, "None", 0, 0, 0, nullptr), 1);
  EXPECT_EQ(waitChar(port, 0), 'O');
  EXPECT_EQ(waitChar(port, 0), 'K');
  destroy(port);
  DestroyWindow(client);
}

// The index of the host service requests, written out from the ranges the
// toolbox documents rather than taken from the export table, so an ordinal
// that was never built shows here.
TEST_F(Library, EveryOrdinalOfTheServiceRequestRangesIsExported) {
  // Each pair is an inclusive range, so {1011, 1011} checks one ordinal.
  const int ranges[][2] = {{240, 256}, {260, 280},   {290, 347},   {350, 372},   {380, 413},
                           {415, 418}, {420, 423},   {520, 532},   {850, 873},   {1011, 1011},
                           {1020, 1041}, {1050, 1055}, {1075, 1075}, {1090, 1113}, {1153, 1156}};
  // EXPECT rather than ASSERT, so every missing ordinal is reported, not just the first.
  for (const auto& range : ranges)
    for (int ordinal = range[0]; ordinal <= range[1]; ++ordinal) EXPECT_NE(At<FARPROC>(ordinal), nullptr) << ordinal;
}
