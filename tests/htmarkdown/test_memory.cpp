// The memory a conversion allocates. A one-shot conversion (opening or
// pasting a document) pays for every fresh page it touches, so beyond its
// output it may hold only a small record per line: no copy of a line, a
// paragraph's converted text or a code block on the way. Counted with a
// replacement of operator new, at two sizes of each document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/asan.h"
#include "base/hugepages.h"
#include "helpers.h"
#include "htmarkdown/mdtext.h"
#include "support/alloc_counter.h"

namespace ht {
namespace {

String Times(StringView Unit, size_t N) {
  String s;
  for (size_t i = 0; i < N; ++i) s.append(Unit);
  return s;
}

// A README-like block: a heading, short paragraphs with inline markup, a
// list, a fenced example and a table.
String ReadmeBlock(size_t I) {
  const String n = UTF8ToString(std::to_string(I));
  return u"## Part " + n + u"\n\nThe *engine* reads **each** line of `input" + n +
         u"` and writes [markup](https://example.org/" + n + u") for it.\nA second line of the same\nparagraph ends here.\n\n"
         u"- first item with ~~old~~ text\n- second item\n    - nested item " + n +
         u"\n\n```cpp\nint main() { return a < b && c > d; }\n```\n\n"
         u"| Option | Value |\n|:---|---:|\n| `opt` | " + n + u" |\n\n> a quoted line\n\n";
}

struct TDoc {
  const char* Name;
  String (*Make)(size_t Units);
  // Memory beyond the output and the line records, per byte of input: the
  // text of one joined paragraph (built by doubling) where a document is one
  // paragraph with markers, next to nothing otherwise.
  double PerInputByte;
};

const TDoc kDocs[] = {
    {"readme", [](size_t U) {
       String s;
       for (size_t i = 0; i < U; ++i) s += ReadmeBlock(i);
       return s;
     }, 0.25},
    {"short lines", [](size_t U) { return Times(u"x\n\n- a\n> q\n", U * 40); }, 0.25},
    {"fenced code", [](size_t U) { return u"```\n" + Times(u"if (a < b && c > d) return \"x\";\n", U * 10) + u"```\n"; },
     0.25},
    {"one paragraph", [](size_t U) { return Times(u"one *more* line of a [long](u) paragraph\n", U * 10); }, 2.5},
    // without markers: written while it is joined, never held whole
    {"one plain paragraph", [](size_t U) { return Times(u"one more line of a long plain paragraph\n", U * 10); },
     0.25},
};

// The bytes the output's buffers take from the heap (a chunk of 2 MB or
// more is mapped apart, never counted).
size_t OutputBytes(const TFastString& Out) {
  size_t n = 0;
  for (const TFastStringChunk* c = Out.FirstChunk(); c; c = c->Next)
    if (static_cast<size_t>(c->Size) * sizeof(Char) < kHugePageBytes) n += static_cast<size_t>(c->Size) * sizeof(Char);
  return n;
}

TEST(MdMemory, BeyondTheOutputOnlyARecordPerLine) {
  for (const TDoc& d : kDocs) {
    for (size_t units : {400u, 1600u}) {
      SCOPED_TRACE(std::string(d.Name) + " x" + std::to_string(units));
      String text = d.Make(units);
      const size_t inputBytes = text.size() * sizeof(Char);
      const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
      size_t peak, output;
      {
        htest::TAllocCount count;
        TMDParser p(std::move(text));
        p.Render();
        peak = count.Peak();
        output = OutputBytes(*p.OutStream);
      }
      const double allowed = static_cast<double>(lines) * 64 + d.PerInputByte * static_cast<double>(inputBytes);
      EXPECT_LE(static_cast<double>(peak - output), allowed) << "input bytes " << inputBytes << ", lines " << lines;
    }
  }
}

// A parser on the caller's text reads it where it lies: it takes no copy
// (for a large text, fresh pages that a one-shot conversion writes once and
// gives back), and writes the HTML that a parser of its own copy writes,
// short texts and definitions read before the lines included.
TEST(MdMemory, TextReadInPlaceIsNotCopied) {
  std::vector<std::pair<std::string, String>> texts;
  for (const TDoc& d : kDocs) texts.emplace_back(d.Name, d.Make(1600));
  texts.emplace_back("references", Times(u"See [the manual] and [b].\n\n", 4000) + u"[the manual]: /m \"T\"\n[b]: /b\n");
  for (const char16_t* s : {u"", u"a", u"*x*\n", u"[a]\n\n[a]: /u\n", u"```\ncode\n"}) texts.emplace_back("short", s);
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name + " " + std::to_string(text.size()));
    String inPlace;
    {
      htest::TAllocCount count;
      TMDParser p(text, TMDInPlace());
      EXPECT_LE(count.Bytes(), 4096 + text.size() * sizeof(Char) / 8);
      p.Render();
      inPlace = p.OutStream->AsString();
    }
    TMDParser own(text);
    own.Render();
    EXPECT_EQ(StringToUTF8(inPlace), StringToUTF8(own.OutStream->AsString()));
  }
}

// A String conversion without extensions reads its lines a window at a
// time: what it holds beyond its output is the same for a document of 1,000
// lines and one of 16,000 (a record per line would be 32 bytes a line, 480
// KB more). Definitions are read before the first line is written, so a
// reference may come before its definition.
TEST(MdMemory, StringConversionHoldsAWindowOfLines) {
  const struct {
    const char* Name;
    String (*Unit)(size_t I);
  } docs[] = {
      {"readme", ReadmeBlock},
      {"short blocks", [](size_t) { return String(u"x\n\n- a\n> q\n"); }},
      {"plain paragraph", [](size_t) { return String(u"one more line of a long plain paragraph\n"); }},
      {"quotes", [](size_t) { return String(u"> a *quoted* line\n>\n"); }},
      {"references first", [](size_t I) { return I == 0 ? String(u"See [the manual].\n\n") : String(u"A `line`.\n\n"); }},
  };
  for (const auto& d : docs) {
    SCOPED_TRACE(d.Name);
    size_t beyond[2], lines[2];
    for (int k = 0; k < 2; ++k) {
      String text;
      lines[k] = 0;
      for (size_t i = 0; lines[k] < (k ? 16000u : 1000u); ++i) {
        const String unit = d.Unit(i);
        lines[k] += static_cast<size_t>(std::count(unit.begin(), unit.end(), u'\n'));
        text += unit;
      }
      text += u"\n[the manual]: https://example.org/manual\n";
      htest::TAllocCount count;
      TMDParser p(std::move(text));
      p.Render();
      beyond[k] = count.Peak() - OutputBytes(*p.OutStream);
      if (std::string(d.Name) == "references first") {
        EXPECT_NE(p.OutStream->AsString().find(u"<a href=\"https://example.org/manual\">the manual</a>"), String::npos);
      }
    }
    EXPECT_GE(lines[1], lines[0] + 15000);
    EXPECT_LT(beyond[1], beyond[0] + 64 * 1024) << "beyond the output: " << beyond[0] << " then " << beyond[1];
  }
}

// The line records are taken once, as many as the text has line ends and
// one: the line ends are counted sixteen units a step, in lanes summed
// every few thousand steps, and a count off by one either way takes a
// second, larger block of records. Line ends fall at every place of a
// step, in the tails after the steps, and past the first sum.
TEST(MdMemory, LineRecordsTakenOnce) {
  std::vector<String> texts = {u"", u"a", u"\n", u"a\r\nb\r\n", Times(u"\n", 70000), Times(u"ab\n", 40000) + u"tail"};
  for (size_t n : {7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 25u, 31u, 32u, 33u})
    for (size_t at = 0; at < n; ++at) {
      String t(n, u'x');
      t[at] = u'\n';
      t[n - 1 - at / 2] = u'\n';
      texts.push_back(t);
    }
  for (const String& t : texts) {
    const size_t ends = static_cast<size_t>(std::count(t.begin(), t.end(), u'\n'));
    TMDParser p(t);
    p.ReadAllLines();
    EXPECT_EQ(p.Lines.capacity(), ends + 1) << "length " << t.size() << ", line ends " << ends;
  }
}

// A streamed conversion of one long text (a paragraph of many lines, one
// long line) holds the text once as UTF-16, its room taken at once, and
// hands the output on while converting it: room grown by doubling, or the
// text's whole output held, each take as much again.
TEST(MdMemory, StreamedLongTextHeldOnce) {
  const std::string unit = "one *more* part of a [long](u) text";
  const struct {
    const char* Name;
    std::string Source;
  } cases[] = {
      {"paragraph of many lines", StringToUTF8(Times(UTF8ToString(unit + "\n"), 40000))},
      {"one line", StringToUTF8(Times(UTF8ToString(unit + " "), 40000)) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    htest::TAllocCount count;
    size_t out = 0;
    TMDParser::ConvertUTF8(c.Source, [&](std::string_view S) { out += S.size(); });
    EXPECT_GT(out, c.Source.size());
    // the text as UTF-16 (two bytes a byte) and the inline converter's
    // tables of partners (an int per bracket or parenthesis)
    EXPECT_LT(count.Peak(), c.Source.size() * 3 + (256u << 10));
  }
}

// A long line of ASCII text, most of a one-shot conversion of such a
// document, is converted from the source's bytes: decoded, it would take
// two bytes a byte, fresh pages in a new process. The peak stays put when
// the line grows fourfold, in each way such a line is written (a paragraph
// of its own, after other blocks, a heading by its
// underline, with a hard break). A line joined to others is widened with
// them into the paragraph's one text.
TEST(MdMemory, LongAsciiLineNotDecoded) {
  const struct {
    const char* Name;
    std::string Before, Unit, After;
  } cases[] = {
      {"stars", "", "*", "\n"},
      {"parentheses", "", "(", "\n"},
      {"backticks", "", "`", "\n"},
      {"words", "", "word ", "\n"},
      {"markers and text", "short line\n\n", "a ** ~ ^ _ & ! ", "\n\nnext\n"},
      {"after a list and a fence", "- item\n\n```\ncode\n```\n", "text ", "\n"},
      {"heading", "", "title ", "\n=====\n"},
      {"hard break, CR LF", "", "x ", "  \r\nnext line\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    size_t peaks[2];
    for (int k = 0; k < 2; ++k) {
      const size_t n = k == 0 ? 50000 : 200000;
      std::string source = c.Before + "x ";
      while (source.size() < c.Before.size() + n) source += c.Unit;
      source += c.After;
      htest::TAllocCount count;
      size_t out = 0;
      TMDParser::ConvertUTF8(source, [&](std::string_view S) { out += S.size(); });
      peaks[k] = count.Peak();
      EXPECT_GT(out, n);
    }
    EXPECT_LT(peaks[1], peaks[0] + (16u << 10)) << "peaks " << peaks[0] << " and " << peaks[1];
    // a few pages: the output's chunk, its bytes on the way out and the
    // lines before decoded; an output piece of more than a chunk takes a
    // larger one
    EXPECT_LT(peaks[1], 40u << 10);
  }
}

// The streamed conversion holds a window of lines and of output (of a
// plain paragraph too): its peak stays the same when the document grows
// eightfold (the String interface's grows with the document: its input and
// output are held whole).
TEST(MdMemory, StreamedConversionHoldsAWindow) {
  for (const TDoc& d : kDocs) {
    if (std::string(d.Name) == "fenced code" || std::string(d.Name) == "one paragraph") continue;  // one block each
    size_t peaks[2], outputs[2];
    for (int k = 0; k < 2; ++k) {
      const std::string source = StringToUTF8(d.Make(k == 0 ? 400u : 3200u));
      htest::TAllocCount count;
      size_t out = 0;
      TMDParser::ConvertUTF8(source, [&](std::string_view S) { out += S.size(); });
      peaks[k] = count.Peak();
      outputs[k] = out;
    }
    SCOPED_TRACE(std::string(d.Name) + ", peaks " + std::to_string(peaks[0]) + " and " + std::to_string(peaks[1]));
    EXPECT_GT(outputs[1], outputs[0] * 7);
    EXPECT_LT(peaks[1], peaks[0] + peaks[0] / 4);
    EXPECT_LT(peaks[1], 1u << 20);
  }
}

// A streamed conversion takes its buffers (the output's room, its bytes on
// the way out, the line records, the decoded pieces) once, not once per
// piece of source or of output: each take past the first lands on fresh
// pages as often as not in a new process. A document eight times as long
// takes far fewer than one allocation more per four pieces of source
// (freeing the output's chunk at each hand-on took four or more per piece).
TEST(MdMemory, StreamedConversionTakesItsBuffersOnce) {
  for (const TDoc& d : kDocs) {
    if (std::string(d.Name) == "fenced code" || std::string(d.Name) == "one paragraph") continue;  // one block each
    size_t calls[2], bytes[2];
    for (int k = 0; k < 2; ++k) {
      const std::string source = StringToUTF8(d.Make(k == 0 ? 400u : 3200u));
      htest::TAllocCount count;
      size_t out = 0;
      TMDParser::ConvertUTF8(source, [&](std::string_view S) { out += S.size(); });
      calls[k] = count.Calls();
      bytes[k] = source.size();
      EXPECT_GT(out, source.size());
    }
    EXPECT_LT(calls[1], calls[0] + (bytes[1] - bytes[0]) / (4 * 4096))
        << d.Name << ": " << calls[0] << " then " << calls[1] << " allocations";
  }
}

// A String conversion of a small text (a paste, a short file) takes room
// for about its output: a chunk of 128 KB lay at the top of the heap, which
// gave it back when the chunk was freed, so each such conversion faulted
// its pages in anew. The peak is that of the whole conversion, the output
// and the window of line records included.
TEST(MdMemory, SmallTextTakesRoomForItsOutput) {
  const struct {
    const char* Name;
    String Unit;
  } docs[] = {
      {"readme", ReadmeBlock(3)},
      {"short blocks", u"x\n\n- a\n> q\n"},
      {"plain paragraph", u"one more line of a long plain paragraph\n"},
  };
  for (const auto& d : docs) {
    for (size_t units : {100u, 1000u, 5000u}) {
      SCOPED_TRACE(std::string(d.Name) + ", " + std::to_string(units) + " units");
      String text;
      while (text.size() < units) text += d.Unit;
      size_t peak, output;
      {
        htest::TAllocCount count;
        TMDParser p(std::move(text));
        p.Render();
        peak = count.Peak();
        output = static_cast<size_t>(p.OutStream->TotalLength()) * sizeof(Char);
      }
      EXPECT_LT(peak, output + (48u << 10)) << "output bytes " << output;
    }
  }
}

// What a String conversion asks of 2 MB pages: the bytes asked in all (the
// file's bytes decoded, converted, the HTML taken as one String) and for
// the conversion alone (the parser made and Render). Counted as the code
// asks, not as the kernel serves: whether a page fault per 2 MB or per 4 KB
// follows depends on the machine (the cold figures in bench/ show it).
struct TLargePageRun {
  size_t Asked = 0, RenderAsked = 0;
  size_t Units = 0;  // of the HTML
};

TLargePageRun LargePagesOfStringConversion(const std::string& Source) {
  TLargePageRun r;
  const size_t before = HugePageBytesAsked();
  String html;
  {
    String text = UTF8ToString(Source);
    const size_t renderBefore = HugePageBytesAsked();
    TMDParser p(std::move(text));
    p.Render();
    r.RenderAsked = HugePageBytesAsked() - renderBefore;
    html = p.OutStream->AsString();
  }
  r.Asked = HugePageBytesAsked() - before;
  r.Units = html.size();
  return r;
}

// Whether angle brackets hold a tag is asked of every "<" in a line's
// start and in text: the element names are looked up without an
// allocation, also when a name is long or upper case (each folded to
// lower case in a String of its own, or a set of the names built on
// first use, takes the heap). Names of either case, a custom element's
// hyphen, and names one unit off a known one.
TEST(MdMemory, RawTagTakesNoAllocation) {
  const struct {
    StringView Inner;
    bool Tag;
  } cases[] = {
      {u"div", true},          {u"DIV class=x", true},  {u"/BlockQuote", true}, {u"FIGCAPTION/", true},
      {u"h6", true},           {u"h7", false},          {u"a href=x", true},    {u"ab", false},
      {u"tt", true},           {u"ttt", false},         {u"wbr", true},         {u"blockquotes", false},
      {u"textareas", false},   {u"my-element", true},   {u"Long-Custom-Element-Name", true},
      {u"1div", false},        {u"", false},            {u"!-- note --", true}, {u"div\tid=x", true},
      {u"spa", false},         {u"zzz", false},
  };
  htest::TAllocCount count;
  for (const auto& c : cases) EXPECT_EQ(IsRawTag(c.Inner), c.Tag) << StringToUTF8(String(c.Inner));
  EXPECT_EQ(count.Calls(), 0u);
}

// Many short texts (list items of a change log, each with links, a
// reference, a note, code, emphasis and a tag) take no allocation each:
// the inline converter's tables of partners keep their room from text to
// text, and a reference is written straight into the output. Tables made
// per text take several allocations per item; what the streamed
// conversion takes per piece of its source is far fewer.
TEST(MdMemory, ShortTextsTakeNoAllocationEach) {
  const std::string item =
      "* \\[[`f333d0be5f`](https://example.org/c/f333)] - **deps**: a ~~b~~ `c` x^2^ <b>t</b> (p) "
      "[#6234](https://example.org/pull/6234) [ref] [^n]\n";
  const std::string definition = "\n[ref]: https://example.org/ref \"Title\"\n";
  // the tables of element names and entities are made on first use
  Md(UTF8ToString(item + definition));
  constexpr size_t kItems = 400, kMore = 1200;
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "String");
    size_t calls[2];
    for (int k = 0; k < 2; ++k) {
      std::string source;
      for (size_t i = 0; i < (k ? kItems + kMore : kItems); ++i) source += item;
      source += definition;
      if (streamed) {
        htest::TAllocCount count;
        size_t out = 0;
        TMDParser::ConvertUTF8(source, [&](std::string_view S) { out += S.size(); });
        calls[k] = count.Calls();
      } else {
        String text = UTF8ToString(source);
        htest::TAllocCount count;
        TMDParser p(std::move(text));
        p.Render();
        calls[k] = count.Calls();
      }
    }
    EXPECT_LT(calls[1], calls[0] + kMore / 2) << calls[0] << " then " << calls[1];
  }
}

// A one-shot String conversion of a large document asks for 2 MB pages for
// its large buffers (the decoded text, the line records, the output, the
// HTML taken whole): a fault per 2 MB instead of per 4 KB where the system
// gives such pages.
TEST(MdMemory, LargeBuffersOfAStringConversionAskForLargePages) {
  std::string source;
  for (size_t i = 0; source.size() < (6u << 20); ++i) source += StringToUTF8(ReadmeBlock(i));
  const TLargePageRun run = LargePagesOfStringConversion(source);
  EXPECT_GT(run.Units, source.size());
  // the decoded text and the HTML twice (the output and the String), two
  // bytes a unit; only whole 2 MB blocks of an advised buffer count
  const size_t buffers = (source.size() + 2 * run.Units) * sizeof(Char);
  EXPECT_GT(run.Asked, buffers * 3 / 4) << "asked " << run.Asked << " for " << buffers;
  // and not far more than they need
  EXPECT_LT(run.Asked, buffers * 2) << "asked " << run.Asked << " for " << buffers;
}

// The HTML of a document of tens or hundreds of KB, held whole, takes a
// 2 MB page too: a fault for it instead of one per 4 KB written (a dozen
// cost a fresh process about as much as mapping and clearing the large
// page). The conversion alone is counted, for documents whose HTML is
// mostly text, mostly tags, and of many short lines, of 40 KB and of
// 300 KB; a document of a few KB keeps the usual heap.
TEST(MdMemory, HtmlOfTensOfKBOrMoreAsksForALargePage) {
  const struct {
    const char* Name;
    std::string Unit;
  } docs[] = {
      {"readme", StringToUTF8(ReadmeBlock(7))},
      {"plain paragraph", "one more line of a long plain paragraph\n"},
      {"short blocks", "x\n\n- a\n> q\n"},
  };
  for (const auto& d : docs) {
    for (size_t bytes : {40u << 10, 300u << 10}) {
      SCOPED_TRACE(std::string(d.Name) + ", " + std::to_string(bytes >> 10) + " KB");
      std::string source;
      while (source.size() < bytes) source += d.Unit;
      const TLargePageRun run = LargePagesOfStringConversion(source);
      EXPECT_GE(run.RenderAsked, run.Units * sizeof(Char));
      EXPECT_LE(run.RenderAsked, RoomForHugePages(run.Units * sizeof(Char)) + kHugePageBytes);
    }
  }
  const TLargePageRun small = LargePagesOfStringConversion(StringToUTF8(ReadmeBlock(1)));
  EXPECT_EQ(small.Asked, 0u);
}

}  // namespace
}  // namespace ht

