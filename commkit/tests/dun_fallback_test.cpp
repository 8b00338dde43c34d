// Dial-up networking where the system's library lacks the property
// functions: they come from the helper library beside it (both ours).
#include <gtest/gtest.h>

#include <string>

#include "fake_client.h"
#include "port/dun.h"

namespace {
TEST(DialUpFallback, ThePropertyFunctionsComeFromTheHelperLibrary) {
  TempDir dir;
  std::string book = dir.File("book.txt");
  FILE* file = fopen(book.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("Dravenet|5551234|Office modem|alice|secret\n", file);
  fclose(file);
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", book.c_str());
  SetEnvironmentVariableA("RAS_STANDIN_LOG", dir.File("ras.log").c_str());

  // Without the helper library the binding is incomplete: every call fails
  // quietly, no box, no error on the port, and the next call tries again.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string helper = std::string(self).substr(0, std::string(self).find_last_of('\\') + 1) + "rnaph.dll";
  ASSERT_TRUE(MoveFileA(helper.c_str(), (helper + ".away").c_str()));
  {
    FakeClient client;
    PortObject* port = PortCreate(client.window);
    EXPECT_EQ(DunDial(port, "Dravenet"), 0);
    EXPECT_EQ(PortGetError(port), 0);
    EXPECT_EQ(DunEntryPhone("Dravenet"), nullptr);
    EXPECT_EQ(DunEntryNames(), nullptr);
    EXPECT_EQ(DunSetDialParams("Dravenet", "bob", "pw", "5558888"), 0);
    PortDestroy(port);
  }
  EXPECT_EQ(GetModuleHandleA("rasapi32.dll"), nullptr);
  ASSERT_TRUE(MoveFileA((helper + ".away").c_str(), helper.c_str()));
  EXPECT_EQ(ReadWholeFile(dir.File("ras.log")).find("RasDialA"), std::string::npos);

  char* phone = DunEntryPhone("Dravenet");
  ASSERT_NE(phone, nullptr);
  EXPECT_STREQ(phone, "5551234");
  void* block = phone;
  ZrtMemFree(&block);
  EXPECT_NE(GetModuleHandleA("rnaph.dll"), nullptr);

  EXPECT_EQ(DunSetDialParams("Dravenet", "bob", "pw", "5558888"), 1);
  EXPECT_NE(ReadWholeFile(book).find("Dravenet|5558888|Office modem|bob|pw"), std::string::npos);

  FakeClient client;
  PortObject* port = PortCreate(client.window);
  EXPECT_EQ(DunDial(port, "Dravenet"), 1) << PortGetError(port);
  EXPECT_NE(ReadWholeFile(dir.File("ras.log")).find("RasDialA Dravenet 5558888 bob"), std::string::npos);
  EXPECT_EQ(DunHangUp(port), 1);
  PortDestroy(port);
}
}  // namespace
