// A fresh demo as scripts/make-demo.sh lays it out, for tests that run the
// real program on it: program\ with pl32.exe, the import program and our
// engines beside its fenwold.ini, and data\ made by mkdemo. Windows only.
#pragma once
#include <string>

#include "tests/support/files.h"

namespace testdemo {

// The build's programs, as their targets name them.
struct DemoPrograms {
  const char* pl32;
  const char* mkdemo;
  const char* import32;
  const char* term32;
  const char* inet32;
  // When set, the GIF converter and a small GIF lie beside the program, as in
  // the shipped demo: mkdemo then attaches the GIF to its first mail.
  const char* gif2bmp = nullptr;
};

// Lays the demo out in dir; program and data get the two directories (each
// ending with a separator). words is the spelling word list mkdemo packs. An
// empty result is success, else it says which step failed.
std::string LayOut(const testfs::TempDir& dir, const DemoPrograms& programs, const std::string& words,
                   std::string* program, std::string* data);

}  // namespace testdemo
