// Reading back what the print queue wrote.
#include "tests/support/printed_pdf.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/process.h"

namespace testpdf {

namespace {

// Runs a program of the machine (not a Windows one) to its end; its exit code,
// or -1 when it did not start.
long RunUnix(const std::string& arguments) {
  PROCESS_INFORMATION pi{};
  // Wine starts a program of the machine by its path on the Z: drive.
  if (!testproc::Launch(nullptr, arguments, CREATE_NO_WINDOW, nullptr, &pi).empty()) return -1;
  WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return long(code);
}

std::string ReadFileText(const std::string& windowsPath) {
  std::string text;
  if (FILE* f = fopen(windowsPath.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

// A tool's output through a file beside the PDF.
std::string ToolOutput(const std::string& tool, const std::string& pdf) {
  const std::string out = pdf + "." + tool.substr(tool.rfind('/') + 1, tool.find(' ') == std::string::npos ? std::string::npos : tool.find(' ') - tool.rfind('/') - 1) + ".txt";
  DeleteFileA(WindowsPath(out).c_str());
  // The command goes through a script: the starter passes no quoting or
  // redirection on, and its process ends before the program's, so the result
  // is renamed into place once whole.
  const std::string script = out + ".sh";
  FILE* f = fopen(WindowsPath(script).c_str(), "wb");
  if (!f) return std::string();
  // pdftotext writes to standard output when told "-".
  const char* toOutput = tool.find("pdftotext") != std::string::npos ? " -" : "";
  fprintf(f, "%s '%s'%s > '%s.part' && mv '%s.part' '%s'\n", tool.c_str(), pdf.c_str(), toOutput, out.c_str(),
          out.c_str(), out.c_str());
  fclose(f);
  std::string text;
  if (RunUnix("Z:\\bin\\sh " + script) >= 0) {
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(WindowsPath(out).c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 60000)
      Sleep(100);
    text = ReadFileText(WindowsPath(out));
  }
  DeleteFileA(WindowsPath(script).c_str());
  DeleteFileA(WindowsPath(out).c_str());
  return text;
}

}  // namespace

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string PrintedDir() {
  const char* dir = getenv("PELMORA_PRINTED");
  return dir ? dir : "";
}

std::set<std::string> Pdfs() {
  std::set<std::string> found;
  const std::string dir = PrintedDir();
  if (dir.empty()) return found;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((WindowsPath(dir) + "\\*.pdf").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.insert(dir + "/" + data.cFileName);
  while (FindNextFileA(h, &data));
  FindClose(h);
  return found;
}

std::string WaitForNewPdf(const std::set<std::string>& before, unsigned long timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (const std::string& pdf : Pdfs()) {
      if (before.count(pdf)) continue;
      // The writer renames nothing: a file is whole once its end marker is in.
      const std::string bytes = ReadFileText(WindowsPath(pdf));
      if (bytes.find("%%EOF") != std::string::npos) return pdf;
    }
    if (GetTickCount() - start >= timeoutMs) return std::string();
    Sleep(200);
  }
}

std::string PdfText(const std::string& pdf) { return ToolOutput("/usr/bin/pdftotext -layout", pdf); }
std::string PdfInfo(const std::string& pdf) { return ToolOutput("/usr/bin/pdfinfo", pdf); }
std::string PdfBoxes(const std::string& pdf) { return ToolOutput("/usr/bin/pdftotext -bbox", pdf); }

PagePixels FirstPagePixels(const std::string& pdf, int dpi) {
  PagePixels page;
  // Without a file root the tool writes the page to its output as a PPM.
  const std::string ppm =
      ToolOutput("/usr/bin/pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile", pdf);
  int width = 0, height = 0, depth = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &used) != 3 || depth != 255) return page;
  const size_t bytes = size_t(width) * size_t(height) * 3, start = size_t(used) + 1;  // one blank after the header
  if (width <= 0 || height <= 0 || ppm.size() < start + bytes) return page;
  page.width = width;
  page.height = height;
  page.rgb = ppm.substr(start, bytes);
  return page;
}

}  // namespace testpdf
