#include "tests/support/demo.h"

#include <windows.h>

#include <utility>

#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace testdemo {

std::string LayOut(const testfs::TempDir& dir, const DemoPrograms& programs, const std::string& words,
                   std::string* program, std::string* data) {
  *program = dir.Path("program\\");
  *data = dir.Path("data\\");
  // Both out-paths are set before this check, so a caller holds them even when a step fails.
  if (!dir.MakeDir("program") || !dir.MakeDir("data")) return "cannot make the demo's directories";
  const std::pair<const char*, const char*> copies[] = {{programs.pl32, "pl32.exe"},
                                                        {programs.import32, "import32.exe"},
                                                        {programs.term32, "term32.exe"},
                                                        {programs.inet32, "inet32.exe"}};
  // CopyFileA with FALSE overwrites an existing file, so a copy left by an earlier run is
  // replaced.
  for (const auto& [from, name] : copies)
    if (!CopyFileA(testwin::WindowsPath(from).c_str(), (*program + name).c_str(), FALSE))
      return std::string("cannot copy ") + name;
  if (programs.gif2bmp) {
    // One white pixel.
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                         0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                         0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    if (!CopyFileA(testwin::WindowsPath(programs.gif2bmp).c_str(), (*program + "gif2bmp.exe").c_str(), FALSE) ||
        !testfs::WriteWholeFile(*program + "badge.gif", std::string(reinterpret_cast<const char*>(kGif), sizeof kGif)))
      return "cannot lay out the GIF converter and its picture";
  }
  // Path keeps the trailing separator that *data ends with.
  if (!testfs::WriteWholeFile(*program + "fenwold.ini", "[Fenwold]\r\nPath=" + *data + "\r\n"))
    return "cannot write fenwold.ini";
  if (!dir.Write("words.txt", words)) return "cannot write the word list";
  // No separator before a closing quote: it would escape the quote.
  std::string bare = data->substr(0, data->size() - 1);
  // The three arguments are quoted so that paths with spaces reach mkdemo whole.
  std::string line = "mkdemo.exe \"" + bare + "\" \"" + *program + "import32.exe\" \"" + dir.Path("words.txt") + "\"";
  const testproc::Exit exit = testproc::Run(testwin::WindowsPath(programs.mkdemo).c_str(), line, bare.c_str());
  // A process that never started reports Run's own error rather than an exit code.
  if (!exit.started) return exit.error;
  // Any nonzero exit is a failure, reported with its code, for example "mkdemo ended with 2".
  return exit.code == 0 ? std::string() : "mkdemo ended with " + std::to_string(exit.code);
}

}  // namespace testdemo
