// The HTML parser beside libxml2's HTML parser doing the same work: each
// reads the same pages whole, ours building its document model (the runs of
// text with their formats, the links and the title, as the control keeps
// them), libxml2 building its tree; both freed after each parse. Pages: the
// generated page html_read_bench reads under Wine, and real documents from
// the system's documentation. The two results are checked against each
// other (letters and digits of the body text, links), and the ratio printed.
// The last line gives the generated page's native figure for html_read_bench.
//
//   html_parse_bench [megabytes] [page.html...]
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/html_pages.h"
#include "wrx/html/html_parser.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// What the page says, counted the same way on both sides.
struct Counts {
  long alnum = 0;  // ASCII letters and digits of the body's text
  long links = 0;  // anchors with an address
  long nodes = 0;  // libxml2: elements; ours: runs
};

bool AsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z'); }

long CountAlnum(const unsigned char* p, size_t n) {
  long k = 0;
  for (size_t i = 0; i < n; ++i) k += AsciiAlnum(p[i]);
  return k;
}

// --- ours: the document model ----------------------------------------------

struct ModelRun {
  uint32_t start, length;
  html::RunFormat format;
};

struct DocumentModel {
  std::string text;
  std::vector<ModelRun> runs;
  std::vector<std::string> links;
  std::string title;
};

bool ModelText(void* c, const std::string& run, const html::RunFormat& format) {
  auto& m = *static_cast<DocumentModel*>(c);
  m.runs.push_back({uint32_t(m.text.size()), uint32_t(run.size()), format});
  m.text += run;
  return true;
}

void ModelHostText(void* c, int message, const std::string& text) {
  auto& m = *static_cast<DocumentModel*>(c);
  if (message == 3280) m.links.push_back(text);
  if (message == 3274) m.title = text;
}

// A list item's mark (" 1.\t", " \x95\t") is the reader's own text.
bool ListMark(const char* p, size_t n) { return n >= 3 && p[0] == ' ' && p[n - 1] == '\t'; }

Counts ParseOurs(const std::string& page) {
  DocumentModel model;
  html::HtmlOutput out = html::NullHtmlOutput();
  out.context = &model;
  out.text = ModelText;
  out.hostText = ModelHostText;
  html::FormTable forms;
  html::HtmlParse(reinterpret_cast<const uint8_t*>(page.data()), page.size(), out, html::ReaderSettings(), forms);
  Counts c;
  for (const ModelRun& r : model.runs) {
    const char* p = model.text.data() + r.start;
    if ((r.format.bits & html::kHidden) || ListMark(p, r.length)) continue;
    c.alnum += CountAlnum(reinterpret_cast<const unsigned char*>(p), r.length);
  }
  c.links = long(model.links.size());
  c.nodes = long(model.runs.size());
  return c;
}

// --- libxml2: its tree -----------------------------------------------------

void Walk(xmlNode* node, bool inBody, Counts& c) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      ++c.nodes;
      const char* name = reinterpret_cast<const char*>(node->name);
      if (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 || std::strcmp(name, "head") == 0)
        continue;
      if (std::strcmp(name, "a") == 0 && xmlHasProp(node, BAD_CAST "href")) ++c.links;
      Walk(node->children, inBody || std::strcmp(name, "body") == 0, c);
    } else if (inBody && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
      c.alnum += CountAlnum(node->content, std::strlen(reinterpret_cast<const char*>(node->content)));
    }
  }
}

constexpr int kLibxmlOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

// Parsed and freed: the time of the work. The counts come from a separate parse.
void ParseLibxml(const std::string& page) {
  htmlDocPtr doc = htmlReadMemory(page.data(), int(page.size()), nullptr, "UTF-8", kLibxmlOptions);
  if (doc) xmlFreeDoc(doc);
}

Counts CountLibxml(const std::string& page) {
  Counts c;
  htmlDocPtr doc = htmlReadMemory(page.data(), int(page.size()), nullptr, "UTF-8", kLibxmlOptions);
  if (!doc) return c;
  Walk(xmlDocGetRootElement(doc), false, c);
  xmlFreeDoc(doc);
  return c;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Page {
  std::string name, bytes;
};

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::max(0.1, atof(argv[1])) : 2;
  std::vector<Page> pages;
  char label[64];
  std::snprintf(label, sizeof label, "generated page, %.1f MB", megabytes);
  pages.push_back({label, HtmlBenchPage(size_t(megabytes * 1024 * 1024))});
  std::vector<std::string> paths;
  for (int i = 2; i < argc; ++i) paths.push_back(argv[i]);
  if (paths.empty())
    paths = {"/usr/share/doc/socat/socat.html", "/usr/share/doc/python3/python-policy.html",
             "/usr/share/doc/nettle-dev/nettle.html"};
  for (const std::string& path : paths) {
    std::string bytes = ReadAll(path);
    if (bytes.empty()) {
      std::printf("(%s: not on this machine, passed over)\n", path.c_str());
      continue;
    }
    pages.push_back({path, bytes});
  }
  xmlInitParser();

  double generatedOurs = 0;
  std::printf("%-45s %9s %12s %12s %8s\n", "page", "KB", "libxml2 ms", "ours ms", "ratio");
  for (const Page& page : pages) {
    const Counts theirs = CountLibxml(page.bytes);
    Counts ours = ParseOurs(page.bytes);
    if (BenchPlant()) ours.alnum /= 2;  // half the page's text lost
    // The best of alternating runs, enough to last about a second each.
    const int rounds = std::max(5, int(30e6 / double(page.bytes.size() + 1)));
    double tLibxml = 1e9, tOurs = 1e9;
    for (int r = 0; r < rounds; ++r) {
      auto a = Clock::now();
      ParseLibxml(page.bytes);
      auto b = Clock::now();
      ParseOurs(page.bytes);
      auto c = Clock::now();
      tLibxml = std::min(tLibxml, Seconds(a, b));
      tOurs = std::min(tOurs, Seconds(b, c));
    }
    if (&page == &pages.front()) generatedOurs = tOurs;
    std::printf("%-45s %9.0f %12.3f %12.3f %8.2f\n", page.name.c_str(), page.bytes.size() / 1024.0, tLibxml * 1e3,
                tOurs * 1e3, tOurs / tLibxml);
    std::printf("    letters and digits of the text: libxml2 %ld, ours %ld; links %ld and %ld; libxml2 elements %ld, "
                "our runs %ld\n",
                theirs.alnum, ours.alnum, theirs.links, ours.links, theirs.nodes, ours.nodes);
    // The two read a few things apart (an image's ALT text, an entity ours
    // does not know stays as typed); a parser that loses or invents text
    // differs by far more.
    BenchCheck(theirs.alnum > 0 && std::labs(theirs.alnum - ours.alnum) * 50 <= theirs.alnum,
               "%s: the text differs (%ld against %ld letters and digits)", page.name.c_str(), ours.alnum,
               theirs.alnum);
    BenchCheck(std::labs(theirs.links - ours.links) * 50 <= theirs.links,
               "%s: the links differ (%ld against %ld)", page.name.c_str(), ours.links, theirs.links);
  }
  std::printf("ratio = ours / libxml2 (goal: at most 1)\n");
  std::printf("our parse of the generated page: %.3f ms; under Wine: bench/run.sh html_read_bench %g %.3f\n",
              generatedOurs * 1e3, megabytes, generatedOurs * 1e3);
  xmlCleanupParser();
  return BenchExitCode();
}
