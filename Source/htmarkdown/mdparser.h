// TMDParser: Markdown text to an HTML fragment. Create reads the link
// definitions; Render classifies the lines by their block syntax
// (mdlines.cpp) a window at a time and writes the blocks of each window
// (mdrender.cpp), or walks the lines ReadAllLines classified at once;
// Escape converts the inline syntax of one piece of text (mdinline.cpp).
// The dialect is the program's own: common Markdown markers with its own
// rules for where blocks begin and end.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/enums.h"
#include "base/hugepages.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TStringList;
class TFastString;
class TStream;
class THtObjectList;
class TMDParser;

HT_ENUM(TMDLineType, uint8_t, mlNone, mlHTML, mlBlankLine, mlH1Line, mlH2Line, mlHeader, mlHRuler,
        mlOrderedList, mlList, mlCodeblock, mlTableRow, mlTableHeader)

// A line's texts are views into the parser's own copy of the source text
// (or into text the renderer joined), so reading a large document makes no
// string per line.
struct TMDLine {
  StringView s;  // the text, as classification left it
  TMDLineType LType = mlNone;
  // s holds instead the ASCII bytes of a long paragraph line of a streamed
  // source, never decoded; they are read through Bytes alone.
  bool Narrow = false;
  bool AddLineBreak = false;
  bool IsTableHeader = false;
  // A trailing backslash was taken off as a hard break; a line that ends up
  // written as indented code gets it back.
  bool BackslashBreak = false;
  uint16_t Param = 0;       // heading level, saturating
  uint32_t QuoteLevel = 0;  // quote depth; 32 bits, so no input makes it wrap
  uint32_t Ident = 0;       // one per tab and per run of four spaces at the start
  // The language word after an opening fence, read from the line's text
  // (empty on any other line): a document of many lines holds a record
  // per line, so the record keeps no field that few lines use.
  StringView Lang() const;
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(s.data()), s.size()}; }
  void SetBytes(std::string_view B) {
    s = StringView(reinterpret_cast<const Char*>(B.data()), B.size());
    Narrow = true;
  }
};

// Fenced-code hook: gets the raw code and the fence's language word, and
// answers True when it has replaced Code with finished HTML.
using TMDSyntaxHighlightEvent = std::function<bool(String& Code, const String& Lang)>;

// Takes a streamed conversion's HTML piece by piece, as UTF-8.
using TMDWriteEvent = std::function<void(std::string_view UTF8)>;

class TMDExtension;

// The class reference of an extension, with its virtual constructor.
class TMDExtensionClass : public TClass {
 public:
  using TClass::TClass;
  virtual TMDExtension* Create() const = 0;
};
template <class T>
class TMDExtensionClassOf : public TMDExtensionClass {
 public:
  using TMDExtensionClass::TMDExtensionClass;
  TMDExtension* Create() const override;
};
using CMDExtension = const TMDExtensionClass*;

// A hook called by Render before each line; it may change the line index.
class TMDExtension : public TObject {
  HT_CLASS(TMDExtension, TMDExtensionClass)
 public:
  TMDExtension() = default;
  // The base does nothing and answers False.
  virtual bool ProcessLine(TMDParser* Sender, int32_t& Line);
};

template <class T>
TMDExtension* TMDExtensionClassOf<T>::Create() const {
  return NewObject<T>();
}

// Tag of TMDParser's constructor that reads the caller's text in place.
struct TMDInPlace {};

class TMDParser : public TObject {
  HT_SIMPLE_CLASS(TMDParser)
 public:
  // Keeps AText (pass a temporary to move it in) and reads its link
  // definitions; makes one instance of each registered extension class.
  // With an extension registered (it may move to any line) every line is
  // classified here, as ReadAllLines does; otherwise Render classifies the
  // lines a window at a time, and Lines hold only that window: a one-shot
  // conversion then takes no record per line of the document.
  explicit TMDParser(String AText);
  // The same on the caller's text, read where it lies: it must outlive the
  // parser and stay unchanged. A caller that keeps its text anyway spares
  // the parser's copy, whose pages a fresh process faults in and, for a
  // large text, gives back to the system when the parser goes.
  TMDParser(StringView AText, TMDInPlace);
  // A temporary would be gone before the parser reads it.
  TMDParser(String&& AText, TMDInPlace) = delete;
  TMDParser(const TMDParser&) = delete;
  TMDParser& operator=(const TMDParser&) = delete;
  ~TMDParser() override;

  // Writes the HTML into a new OutStream. Call once per parser.
  void Render();
  // Classifies every line of the text into Lines, their room taken once;
  // Render then writes them all.
  void ReadAllLines();
  // The inline conversion of one piece of text.
  String Escape(const String& s);
  // The HTML of a reference to Label (the text itself when Label is empty);
  // empty when the label is not defined.
  String MakeRefLink(const String& Text, const String& Label, bool Image);
  // The stored destination and title of a label (compared without case).
  bool FindLinkDefinition(StringView Label, StringView& Value) const;
  // Some label of Length units is defined.
  bool HasLabelOfLength(size_t Length) const { return FLabelLengths.count(Length) != 0; }
  // The lines held: all of them after ReadAllLines, else the window being
  // rendered.
  int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
  // A streamed conversion is running: its output goes on as it grows.
  bool Streaming() const { return FWrite != nullptr; }
  // A streamed conversion hands its output on from about this many units:
  // its one output chunk holds twice as many, so the text a line adds past
  // the mark (long text is written in pieces of at most this many) seldom
  // takes a second chunk, and the same few pages take the whole output.
  static constexpr int32_t kHandOnUnits = 2048;
  // Hands a streamed conversion's output on when it has grown long, in the
  // middle of a text too; answers whether it did.
  bool HandOnOutput();

  // Markdown as UTF-8 to HTML as UTF-8, handed to Write in pieces: the
  // bytes of StringToUTF8 of what Render writes, with only a window of
  // lines and of output held at a time (a document whose extensions may
  // move to any line is read whole). A fresh process converting a file
  // pays for every page it touches, so nothing is held that need not be.
  static void ConvertUTF8(std::string_view Source, const TMDWriteEvent& Write);
  // The stream's remaining bytes or the file's, as UTF-8, written to Dest.
  static void ConvertStream(TStream& Source, TStream& Dest);
  static void ConvertFile(const String& FileName, TStream& Dest);

  // Adds a class to the process-wide extension list.
  static void RegisterExtenstion(CMDExtension AExtensionClass);

  const TMDSyntaxHighlightEvent& OnSyntaxHighlight() const { return FOnSyntaxHighlight; }
  void SetOnSyntaxHighlight(TMDSyntaxHighlightEvent Value) { FOnSyntaxHighlight = std::move(Value); }

  int32_t LastQuoteLevel = 0;
  bool InHTMLBlock = false;
  bool fEM = false;
  bool fBold = false;
  bool fStrikeout = false;
  TStringList* fLinks;  // lower-cased label "=" destination and title
  // Work of the inline converter: units of text read, units scanned to
  // build its tables of partners, entries passed over while searching
  // them, and one per marker met. It grows with the text, never faster.
  uint64_t InlineSteps = 0;
  // The inline converter's tables of positions, kept from text to text so
  // a document of many short texts does not allocate and free them for
  // each one; a converter nested in another takes the next set (each set
  // on its own, so adding one moves none in use).
  static constexpr size_t kInlineLists = 10;
  std::vector<std::unique_ptr<std::array<std::vector<int>, kInlineLists>>> InlineLists;
  size_t InlineListsUsed = 0;
 private:
  TMDSyntaxHighlightEvent FOnSyntaxHighlight;

 public:
  bool FInTable = false;
  uint8_t FTableAlign[1025] = {};  // per column: 0 none, 1 right, 2 center
  bool FParaOpened = false;
  THtObjectList* FExtensions = nullptr;  // nil when no class is registered
  // a window of lines, or a record per line after ReadAllLines (a large
  // document's then take 2 MB pages)
  std::vector<TMDLine, THugePageAllocator<TMDLine>> Lines;
  TFastString* OutStream = nullptr;

 private:
  // Classification (mdlines.cpp).
  // Reads at most MaxLines lines of Text; answers the units read (line
  // ends included).
  size_t ReadLines(StringView Text, size_t MaxLines = SIZE_MAX);
  void AddLine(StringView ALine);
  // Adds a line that starts with a plain lead (IsPlainLead) outside a
  // fence or raw block: a paragraph line, of units or of ASCII bytes kept
  // as they are.
  template <class V>
  void AddPlainLine(V ALine);
  void ClassifyFenced(TMDLine& L);
  void AddLinkDefinition(StringView Label, StringView Value);
  // Marks the header rows among the lines From to To (excluded); the
  // lines from To on are known.
  void MarkTableHeaders(size_t From, size_t To);
  // Classification back to the state before the first line.
  void RestartLines();
  // The constructors' common part, once FText is set.
  void Start();

  // Rendering (mdrender.cpp): Render is BeginRender, RenderLines up to
  // the last line and EndRender; a streamed conversion renders each window
  // of lines up to the last one whose neighbours are known.
  void BeginRender(int32_t ADelta);
  void RenderLines(int32_t Limit);
  void RenderLine(int32_t& Index);
  TMDLineType EnterBlocks(const TMDLine& L);
  void WritePlainJoined(const TMDLine& L);
  void RenderListItem(const TMDLine& L, TMDLineType Kind);
  void EndRender();
  void CloseLists();
  void CloseTable();
  void CloseCode();
  void OpenParagraph();
  void CloseParagraph();
  void RenderFenced(int32_t& Index);
  // Escape of S appended to OutStream.
  void WriteEscaped(StringView S);
  void WriteEscaped(std::string_view S);
  // Room for the text of a line joined with those before it: one buffer
  // reused line after line, or a lasting one per line when extensions may
  // read lines again.
  String& JoinedText();
  void ReserveJoined(size_t N);
  void RenderTableRow(const TMDLine& L);
  void ReadTableAlign(const TMDLine& L);

  // A fence is open while lines are read: lines keep their text up to the
  // next fence line. A fence opened inside a quote still loses the quote
  // markers of its lines.
  // The streamed conversion (mdstream.cpp).
  void StreamLines(std::string_view Source, const TMDWriteEvent& Write);
  template <class T>
  void ReadDefinitions(std::basic_string_view<T> Source, size_t Last);
  // The definitions of the parser's own text, before its lines are read.
  void ReadTextDefinitions();
  // Render's reading and writing of the lines without ReadAllLines: a
  // window of lines read, those whose neighbours are known written and
  // dropped, then the next window.
  void RenderInWindows();
  int32_t SafeLimit() const;
  void DropRenderedLines();
  // Hands the output written so far to FWrite and clears it.
  void FlushOutput();

  bool FLinesRead = false;  // Lines hold every line (ReadAllLines)
  bool FInFence = false;
  bool FFenceInQuote = false;
  Char FFenceChar = 0;
  size_t FFenceLength = 0;
  // Label -> index of its line in fLinks (the first definition wins), and
  // the lengths of the defined labels, so most bracketed texts are known
  // undefined without folding or hashing them.
  std::unordered_map<String, int> FLinkIndex;
  std::unordered_set<size_t> FLabelLengths;
  // The parser's own copy of the source text, when it keeps one; the
  // source text the lines point into (that copy or the caller's); the
  // texts of joined lines.
  String FOwnText;
  StringView FText;
  std::deque<String> FJoined;
  // A streamed conversion's decoded pieces of the source (lines point into
  // them) and the line of the open fence.
  std::deque<String> FChunks;
  std::vector<String> FSpareChunks;  // dropped pieces, their room kept
  int32_t FFenceLine = 0;
  // The renderer's state between windows: the next line, the open quote
  // depth, the closing tags of the open lists, indented code, and the text
  // of lines joined so far into the next one.
  int32_t FRenderAt = 0;
  uint32_t FQuoteDepth = 0;
  std::vector<StringView> FListTags;
  bool FInCode = false;
  bool FHasPending = false;
  String FPending;
  // Of a long paragraph written as it is joined: the units of FPending
  // known to hold no marker, whether one was met (nothing more is written
  // early then), and whether its blocks are open.
  size_t FPlainJoined = 0;
  bool FJoinedMarked = false;
  bool FJoinedOpen = false;
  // Joined text holds at most this many units: a long paragraph's buffer
  // is reserved once instead of growing by doubling, each step a fresh
  // mapping whose pages are touched again.
  size_t FJoinBound = 0;
  // A streamed conversion's receiver, and its output bytes on the way.
  const TMDWriteEvent* FWrite = nullptr;
  std::unique_ptr<char[]> FWriteBytes;
};

}  // namespace ht
