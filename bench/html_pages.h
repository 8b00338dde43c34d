// The generated page both HTML benchmarks read (paragraphs, links, lists,
// entities), so the native parse and the read under Wine time the same bytes.
#pragma once
#include <cstddef>
#include <string>

inline std::string HtmlBenchPage(size_t bytes) {
  std::string page = "<html><head><title>Bench</title></head><body>\n";
  for (int n = 0; page.size() < bytes; ++n) {
    page += "<h2>Section " + std::to_string(n) +
            "</h2>\n<p>Some text with <b>bold</b> and <i>italic</i> words, "
            "an entity &eacute; &amp; &lt;, and <a href=\"page" +
            std::to_string(n) + ".html\">a link</a>.\n";
    page += "<ul><li>first item<li>second item with &quot;quotes&quot;</ul>\n<ol><li>one<li>two</ol>\n";
  }
  return page + "<p>THE LAST PARAGRAPH</body></html>\n";
}
