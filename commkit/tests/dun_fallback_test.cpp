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
