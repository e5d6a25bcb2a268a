// The streamed conversion (UTF-8 in, UTF-8 pieces out, a window of lines at
// a time) against the whole one: byte for byte the same on documents whose
// blocks cross the windows' edges, each shape that makes a line wait for
// later ones among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stream.h"
#include "helpers.h"

namespace ht {
namespace {

std::string Times(const std::string& Unit, size_t N) {
  std::string s;
  s.reserve(Unit.size() * N);
  for (size_t i = 0; i < N; ++i) s += Unit;
  return s;
}

std::string Numbered(const std::string& Before, size_t N, const std::string& After) {
  std::string s;
  for (size_t i = 0; i < N; ++i) s += Before + std::to_string(i) + After;
  return s;
}

// Every line classified before any is written.
std::string Whole(const std::string& Source) {
  TMDParser p(UTF8ToString(Source));
  p.ReadAllLines();
  p.Render();
  return StringToUTF8(p.OutStream->AsString());
}

// The String interface as a caller uses it: its lines read a window at a
// time.
std::string InWindows(const std::string& Source) {
  TMDParser p(UTF8ToString(Source));
  p.Render();
  return StringToUTF8(p.OutStream->AsString());
}

struct TStreamCase {
  const char* Name;
  std::string Source;
  // No block of it waits for most of the document.
  bool Windowed = true;
};

// References used before their definitions, each definition after a
// state the first reading of the lines must carry over: a raw block, a
// fence opened inside a quote by a lazy line and closed there, an
// underline, a fence of tildes that a backtick line does not close, a
// fence that an indented line closes (three spaces) or does not (four),
// blank and indented lines in a fence, a fence's run of characters at the
// end of a code line (it closes nothing), two backticks (no fence). The
// lines inside fences and raw blocks define nothing; a definition indented
// by two spaces counts, one past a tab does not.
std::string Definitions(size_t N, bool UsesFirst = false) {
  std::string uses, s;
  for (size_t i = 0; i < N; ++i) {
    const std::string n = std::to_string(i);
    (UsesFirst ? uses : s) += "use [d" + n + "] [f" + n + "] [h" + n + "] [q" + n + "] [t" + n + "] [u" + n + "] [i" + n +
                              "] [k" + n + "] [v" + n + "] [w" + n + "] [m" + n + "] [b" + n + "]\n\n";
    s += "```\nx ```\n[m" + n + "]: /in-fence\n```  \n``\n[b" + n + "]: /after-two-ticks\n\n<div>\n[h" + n +
         "]: /in-html\ntext\n\n> quote\n```x\n[f" + n + "]: /in-fence\n> ```\n[d" + n +
         "]: /after-fence\nTitle\n=====\n[q" + n + "]: /after-underline\n~~~~\n```\n[t" + n +
         "]: /in-tildes\n~~~~~\n[u" + n + "]: /u \"after the fence\"\n\n  ```\n    ```\n   \n  [v" + n +
         "]: /in-fence\n\t```\n   ```\n  [i" + n + "]: /indented\n\t[k" + n + "]: /past-a-tab\n   ~~~\n   [w" +
         n + "]: /in-tildes\n ~~~\n\n";
  }
  return uses + s;
}

// Each well past the size of the decoded pieces (8 KB), so its blocks
// meet the pieces' edges at many places.
std::vector<TStreamCase> Cases() {
  return {
      {"readme", Numbered("## Part ", 3000,
                          "\n\nThe *engine* reads **each** line of `x` and [links][ref] it.\nA second line "
                          "joins\nthe paragraph.\n\n- item ~~old~~\n- item\n    - nested\n\n> quoted\n> more\n\n"
                          "Title\n=====\n\nSub\n---\n\n<div>raw\nblock</div>\n\n") +
                      "[ref]: https://example.org/ \"defined last\"\n"},
      // a table whose rows run over many pieces, and a run of rows that
      // the separator at its end makes header rows
      {"long tables", "| a | b |\n|:--|--:|\n" + Numbered("| x", 4000, " | *y* |\n") + "\nafter\n\n" +
                          Numbered("| h", 4000, " |\n") + "|---|\n| d |\n",
       false},
      // a fence longer than a piece, with lines that would merge or close
      // outside one, and a fence left open at the end
      {"long fences", "```\n" + Times("a line\n===\n---\n``\n", 3000) + "```\ntext\n===\n~~~~ x\n" +
                          Times("~~~\n", 20000), false},
      // one paragraph of many lines, and a list item of many lines
      {"joined lines", Times("one *more* line of a long paragraph  \n", 3000) + "\n- item\n" +
                           Times("continued line\n", 5000), false},
      {"line ends and code", Times("a\r\nb\rc\n\r\n    code\\\n\tcode\n", 8000)},
      // multibyte characters, four-byte ones, and bytes that are no UTF-8
      {"characters", Times("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 **\xE2\x82\xAC** \xC3 \xE2\x82 \xFF\n\xE2\x82\n\n", 6000)},
      // text in other scripts with words of ASCII between, the edges of the
      // two- and three-byte forms, and forms no character has: overlong
      // ones, surrogates, a code point past the last, a sequence cut short
      // by a blank, a line end or the end of the source
      {"other scripts", Times("\xD0\xB6\xD0\xB8\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC ok `\xD0\xBA\xD0\xBE\xD0\xB4` *\xD0\xB0*"
                              " \xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF \xE0\x80\xAF \xED\xA0\x80 \xC0\xAF\xC1\xBF"
                              " \xF4\x90\x80\x80 \xE2\x82 x\xD0\n", 5000) + "\xE6\x97"},
      {"definitions after each state", Definitions(600)},
      // every reference far before its definition
      {"definitions after the text", Definitions(600, true)},
      {"no definitions", Times("# Head #\n\npara [not a ref] <b>tag</b> & x\n\n", 4000)},
      // one text far longer than the output handed on at a time: its output
      // goes on in the middle of it, with tags open across the cuts, tags
      // taken back and characters of two units at every offset
      {"one long text", "**" + Times("word \xC3\xA9 \xF0\x9F\x98\x80 *x* `c` [l](u) ~~s~~ **** a_b ", 6000) + "end**\n" +
                            Times("x\xF0\x9F\x98\x80", 40000) + "\n\n" + Times("*a* **b ****", 12000) + "**\n"},
  };
}

TEST(MdStream, SameBytesAsTheWholeConversion) {
  for (const TStreamCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    ASSERT_GT(c.Source.size(), 100000u);
    std::string streamed;
    size_t pieces = 0, largest = 0;
    TMDParser::ConvertUTF8(c.Source, [&](std::string_view S) {
      streamed += S;
      ++pieces;
      largest = std::max(largest, S.size());
    });
    const std::string whole = Whole(c.Source);
    EXPECT_EQ(streamed.size(), whole.size());
    EXPECT_TRUE(streamed == whole);
    // the output goes out while the source is read, not all at the end
    EXPECT_GT(pieces, 1u);
    if (c.Windowed) {
      EXPECT_LT(largest, whole.size() / 4);
    }
  }
}

// The String interface's windows of lines write what reading every line
// first writes, on the same documents.
TEST(MdStream, StringConversionInWindowsAsWhole) {
  for (const TStreamCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string windowed = InWindows(c.Source), whole = Whole(c.Source);
    EXPECT_EQ(windowed.size(), whole.size());
    EXPECT_TRUE(windowed == whole);
  }
}

TEST(MdStream, StreamsAndFilesAndSmallInputs) {
  // the small ones are read in one piece
  for (const char* small : {"", "x", "a\n===\n", "[a]\n\n[a]: /u", "```\ncode", "| a |\n|---|\n| b |"}) {
    SCOPED_TRACE(small);
    std::string out;
    TMDParser::ConvertUTF8(small, [&](std::string_view S) { out += S; });
    EXPECT_EQ(out, Whole(small));
  }
  const std::string source = Cases()[0].Source;
  TMemoryStream in, out;
  in.WriteBuffer(source.data(), static_cast<int64_t>(source.size()));
  in.SetPosition(0);
  TMDParser::ConvertStream(in, out);
  EXPECT_TRUE(std::string(out.Bytes().begin(), out.Bytes().end()) == Whole(source));

  const String file = UTF8ToString(::testing::TempDir()) + u"md_stream_case.md";
  in.SaveToFile(file);
  TMemoryStream fromFile;
  TMDParser::ConvertFile(file, fromFile);
  EXPECT_TRUE(std::string(fromFile.Bytes().begin(), fromFile.Bytes().end()) == Whole(source));
}

// A long line is read from the source's bytes when it can only be a
// paragraph line of ASCII text; one that starts or continues a block of
// another kind, or holds other characters, is decoded. Either way the
// bytes are those of the whole conversion, every inline form among them.
TEST(MdStream, LongLinesInEveryPlace) {
  const std::string inlines =
      "*a* **b** `c` ``d`` [l](u \"t\") ![i](p) [r] [r][] ![r] [^n] <b>x</b> <www.x.org> <a b> &amp; & ~~s~~ "
      "H~2~O x^2^ \\* a_b_c __u__ ** ~~ > < ( ) [ ] ";
  const struct {
    const char* Name;
    std::string Before, Lead, Unit, After;
  } cases[] = {
      {"a paragraph", "", "x ", inlines, "\n\n[r]: /ref \"T\"\n"},
      {"punctuation first", "", "(", inlines, "\n"},
      {"no line end", "", "x ", "word ", ""},
      {"CR line ends", "a\r\r", "x ", inlines, "\rnext\r"},
      {"joined to the lines around it", "first\n", "x ", inlines, "\nlast\n"},
      {"lazy line of a quote", "> q\n", "x ", inlines, "\n"},
      {"underlined", "", "x ", inlines, "\n===\n"},
      {"underlined, level two", "\n", "x ", inlines, "\n---\n"},
      {"hard break by a backslash", "", "x ", inlines, "\\\nnext\n"},
      {"hard break by blanks", "", "x ", inlines, "  \n\n"},
      {"a non-ASCII character", "", "x ", inlines, "\xC3\xA9\n"},
      {"in a fence", "```\n", "x ", inlines, "\n```\n"},
      {"in an open fence", "~~~\n", "x ", inlines, "\n"},
      {"in a raw block", "<div>\n", "x ", inlines, "\n</div>\n"},
      {"indented", "", "    x ", inlines, "\n"},
      {"after indented code", "    code\n", "x ", inlines, "\n"},
      {"list item", "", "- ", inlines, "\n"},
      {"ordered item", "", "12. ", inlines, "\n"},
      {"heading", "", "## ", inlines, "\n"},
      {"quote", "", "> ", inlines, "\n"},
      {"table row", "| a |\n|---|\n", "| ", inlines, "|\n"},
      {"definition", "[r]\n", "[r]: /u ", inlines, "\n"},
      {"rule", "", "*", "*", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string source = c.Before + c.Lead;
    while (source.size() < 20000) source += c.Unit;
    source += c.After;
    std::string streamed;
    TMDParser::ConvertUTF8(source, [&](std::string_view S) { streamed += S; });
    const std::string whole = Whole(source);
    EXPECT_EQ(streamed.size(), whole.size());
    EXPECT_TRUE(streamed == whole);
  }
}

// A long paragraph of plain lines is written while its lines are joined:
// the same bytes as the paragraph given as one line, whatever blocks it
// ends or starts first and wherever its first marker comes, through both
// conversions; markers still act across the lines.
TEST(MdStream, LongParagraphWrittenWhileJoined) {
  const std::string plain = "word \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 a>b_c";
  const struct {
    const char* Name;
    // Blocks before; the start of each line of the paragraph (a quote
    // marker); its first, middle and last line's own text; what follows.
    std::string Before, Prefix, First, Middle, Last, After;
    const char* Shows;  // in the output: the case did what it names
  } cases[] = {
      {"top level", "", "", "", "", "*em* **end**", "\nnext\n", "<em>em</em>"},
      {"a marker in the first line", "", "", "*a* [l](u) ", "", "*b*", "", "<em>a</em>"},
      {"a marker in the middle", "", "", "", "x *y* `c` \\* &amp; <b>", "z", "", "<code>c</code>"},
      {"open early, closed in the middle", "", "", "**open ", "close** >x", "end", "", "close</strong>"},
      {"after a list", "- item\n\n", "", "", "", "_x_", "", "</ul>"},
      {"in a quote", "", "> ", "", "", "`code` > q", "\n\nafter\n", "<blockquote>"},
      {"back from a nested quote", "> > inner\n", "> ", "", "", "~~s~~", "", "</blockquote>"},
      {"lazy lines of a quote", "> first\n", "", "", "", "last  ", "\n- x\n", "<br/>"},
      {"after indented code", "    code\n\n", "", "", "", "[l](u)", "", "</code></pre>"},
  };
  auto both = [](const std::string& Source) {
    std::string streamed;
    TMDParser::ConvertUTF8(Source, [&](std::string_view S) { streamed += S; });
    EXPECT_TRUE(streamed == Whole(Source));
    return streamed;
  };
  constexpr int kLines = 3000;  // about 90,000 units
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string lines = c.Before + c.Prefix + c.First + plain + "\n";
    std::string line = c.Before + c.Prefix + c.First + plain;
    for (int i = 1; i < kLines; ++i) {
      const std::string text = i == kLines / 2 && !c.Middle.empty() ? c.Middle : plain;
      lines += c.Prefix + text + "\n";
      line += " " + text;
    }
    lines += c.Prefix + c.Last + c.After;
    line += " " + c.Last + c.After;
    const std::string out = both(lines);
    EXPECT_GT(out.size(), plain.size() * kLines);
    EXPECT_TRUE(out == both(line));
    EXPECT_NE(out.find(c.Shows), std::string::npos);
  }
}

}  // namespace
}  // namespace ht
