// Fuzz target of the DOCX converter, two modes chosen by the first byte:
// even, the rest is read as a package; odd, the rest is split at "\n--\n"
// into the document, styles, numbering and relationships texts, stored in a
// valid package with a picture and a header part, so the XML walkers are
// reached behind a readable archive. Only the runtime's exceptions may
// escape (unreadable archives, malformed XML).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/htrtf/ziptestwriter.h"
#include "base/exceptions.h"
#include "htrtf/docxconverter.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

std::string Package(std::string_view Text) {
  static const char* const kParts[] = {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                       "word/_rels/document.xml.rels"};
  std::vector<testzip::Entry> entries;
  for (const char* name : kParts) {
    const size_t cut = Text.find("\n--\n");
    testzip::Entry e;
    e.Name = name;
    e.Data = std::string(Text.substr(0, cut));
    e.Method = 0;
    entries.push_back(e);
    Text = cut == std::string_view::npos ? std::string_view() : Text.substr(cut + 4);
  }
  testzip::Entry picture;
  picture.Name = "word/media/image1.png";
  picture.Data = "\x89PNG\r\n\x1A\n";
  picture.Method = 0;
  entries.push_back(picture);
  testzip::Entry header;
  header.Name = "word/header1.xml";
  header.Data = "<w:hdr><w:p><w:r><w:t>H</w:t></w:r></w:p></w:hdr>";
  header.Method = 0;
  entries.push_back(header);
  return testzip::Zip(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const std::string zip = Data[0] & 1 ? Package(rest) : std::string(rest);
  TDOCXConverter c;
  c.SetOnPrepareImage([](TObject*, TBytes& PictData, String&, int32_t, int32_t, int32_t) { PictData.resize(2); });
  try {
    c.ParseBytes(TBytes(zip.begin(), zip.end()));
  } catch (const Exception&) {
  }
  return 0;
}
