// The PDFs the build tree's print queue writes (scripts/print-queue.sh), read
// back with the machine's own PDF tools. Windows only.
#pragma once
#include <set>
#include <string>

namespace testpdf {

// The directory the queue writes into (a Unix path), or empty when the test
// runs without a print queue.
std::string PrintedDir();

// The PDF files there now (Unix paths).
std::set<std::string> Pdfs();

// The first PDF that is not in `before` once the queue has finished it (jobs
// are asynchronous); empty when none comes within the time.
std::string WaitForNewPdf(const std::set<std::string>& before, unsigned long timeoutMs = 120000);

// What a PDF tool prints about the file: "pdftotext -layout" gives the text
// ("\f" between pages), "pdfinfo" the page count and sizes.
std::string PdfText(const std::string& pdf);
std::string PdfInfo(const std::string& pdf);
// "pdftotext -bbox": every word with its box in points, as XHTML.
std::string PdfBoxes(const std::string& pdf);

// The first page drawn by "pdftoppm" at the resolution (dots per inch):
// width * height * 3 bytes, red, green, blue, top row first; empty when it
// cannot be read.
struct PagePixels {
  int width = 0, height = 0;
  std::string rgb;
};
PagePixels FirstPagePixels(const std::string& pdf, int dpi);

// The Windows name of a Unix path (through the Z: drive).
std::string WindowsPath(const std::string& unixPath);

}  // namespace testpdf
