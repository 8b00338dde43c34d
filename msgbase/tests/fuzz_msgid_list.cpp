// Feeds arbitrary bytes to the message-id file reader, then adds to the lists
// and writes them back. Then adds the bytes' lines as ids and subjects to two
// empty lists, one written straight from its additions and one settled
// through its arrays first: the two files must be the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "msgbase/msgid_list.h"
#include "tests/support/temp_stream.h"

namespace {

std::string SavedAfterAdding(const std::vector<std::string>& lines, bool settleFirst) {
  VirtualArray ids("msgid", sizeof(MsgIdEntry), CompareMsgIdKeys);
  VirtualArray subjects("subject", sizeof(MsgIdEntry), CompareMsgIdKeys);
  MessageIdList list;
  list.msgid = &ids;
  list.subject = &subjects;
  MsgIdListOpen(list, nullptr);
  long number = 0;
  for (const std::string& line : lines) {
    // Repeats with higher, lower and equal numbers, and dates about the expiry.
    ++number;
    const long given = static_cast<long>(line.size() * 7 + static_cast<size_t>(number) % 5) % 23 + 1;
    MsgIdListAdd(list, line.c_str(), line.c_str(), given, number * 86400L * 3);
  }
  if (settleFirst) MsgIdListFindSubject(list, "");
  std::string text;
  FILE* out = testfs::TempStream();
  if (!out) return text;
  MsgIdListSave(list, out);
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* in = testfs::TempStream();
  if (!in) return 0;
  if (size) std::fwrite(data, 1, size, in);  // no bytes may come with no buffer
  std::rewind(in);
  static VirtualArray ids("msgid", sizeof(MsgIdEntry), CompareMsgIdKeys);
  static VirtualArray subjects("subject", sizeof(MsgIdEntry), CompareMsgIdKeys);
  MessageIdList list;
  list.msgid = &ids;
  list.subject = &subjects;
  list.dravenetMailDomain = "dravenet.example";
  MsgIdListOpen(list, in);
  std::fclose(in);
  MsgIdListAdd(list, "<a_b@dravenet.example>", "Re: x", 5, 100);
  MsgIdListFindMessageId(list, "<b>");
  MsgIdListFindSubject(list, "x");
  FILE* out = testfs::TempStream();
  MsgIdListSave(list, out);
  if (out) std::fclose(out);

  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(data[i]);
  }
  if (SavedAfterAdding(lines, false) != SavedAfterAdding(lines, true)) __builtin_trap();
  return 0;
}
