#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docxcheck.h"
#include "htrtf/htrtf.h"

namespace ht {
namespace {

using namespace docxtest;

TEST(DOCXWalker, Paragraphs) {
  Check({
      {"<w:p/>", "\r\n<p>&nbsp;</p>"},
      {"<w:p><w:pPr/></w:p>", "\r\n<p class=\"docpara\">&nbsp;</p>"},
      {"<w:p><w:r><w:t>a &lt; b</w:t></w:r></w:p>", "\r\n<p>a &lt; b</p>"},
      {"<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:cr/></w:r></w:p>", "\r\n<p>a      b<br/><br/></p>"},
      {"<w:p><w:r><w:t xml:space=\"preserve\">  </w:t></w:r></w:p>",
       "\r\n<p><span style=\"white-space: pre-wrap\">&nbsp;&nbsp;</span></p>"},
  });
}

}  // namespace
}  // namespace ht
