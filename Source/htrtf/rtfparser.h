// The RTF converter: one pass over the tokens turns an RTF document into one
// HTML string, a style block followed by a body "div" of paragraphs. A stack
// of group states carries the character and paragraph formatting; text
// collects into runs, runs into paragraph pieces, and each paragraph is
// written as it ends, unless it waits in a short window for what follows
// (the next item of its list, the end of its table); notes wait for the
// end of the body.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/ustring.h"
#include "base/utf8writer.h"
#include "htdictionary/dictionary.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/stylesets.h"
#include "htrtf/rtftokenizer.h"
#include "htutils/faststring.h"
#include "htutils/lists.h"

namespace ht {

class TStream;
class IHtImageConverter;
struct TRTFPicture;

// Called once per picture before it is written: the handler may replace the
// picture's bytes and its kind (a file extension such as ".png").
using TRTFPrepareImageEvent = std::function<void(TObject* Sender, TBytes& PictData, String& Ext,
                                                 int32_t Width, int32_t Height, int32_t MappingMode)>;

// Receives the streamed output, UTF-8, a piece at a time.
using TRTFWriteEvent = std::function<void(std::string_view UTF8)>;

// Paragraph or cell border; sides 0 top, 1 right, 2 bottom, 3 left.
struct TRTFBorder {
  int32_t BorderIndex = 0;     // side the next border words apply to
  int32_t BorderWidth[4] = {};  // pixels; 0: no border
  uint32_t BorderColor[4] = {};  // ARGB; 0: not given
  StringView BorderStyle[4];  // a CSS keyword (static text)

  // Widths to 0; index, colours and style words stay.
  void Clear();
  // Widths, colours and style words; not the index.
  void Assign(const TRTFBorder& Source);
  // The side's colour, opaque black when none was given.
  uint32_t BRColor(int32_t Index) const;
  // "border-top" ... "border-left" for every side with a width: always a
  // solid line of the side's colour.
  void ApplyBorderStyle(TCSSStyleSet& Style) const;
};

// The formatting of one group.
class TRTFState : public TObject {
 public:
  // Copies the formatting; group name, paragraph-end flags, HasPard and
  // ListText start empty.
  void Assign(const TRTFState& Source);

  TCSSStyleSet Para;  // paragraph CSS
  TCSSStyleSet Span;  // character CSS
  int32_t CodePage = 0;
  String GroupName;
  bool Deleted = false;  // revision-deleted: the group's text is dropped
  bool HasPard = false;
  TRTFBorder Border;
  bool InTable = false;
  bool IsCellEnd = false;
  bool IsRowEnd = false;
  bool IsNested = false;
  bool IsLastRow = false;
  int32_t ListID = 0;
  int32_t ListLevel = 0;
  // The paragraph's outline level, -1 for none: 0 to 5 make a heading.
  int32_t OutlineLevel = -1;
  String ListText;
  // Complex-script emphasis ("ab", "ai"): it shows on right-to-left runs.
  bool CSBold = false;
  bool CSItalic = false;
  // The font size before "up" or "dn" raised or lowered the text: a
  // smaller size makes the shift a superscript or subscript.
  String ShiftBaseSize;
};

// The saved states of the open groups.
class TRTFStack : public TObject {
 public:
  TRTFStack() : FL(false) {}
  ~TRTFStack() override;
  TRTFStack(const TRTFStack&) = delete;
  TRTFStack& operator=(const TRTFStack&) = delete;

  // Saves Value and replaces it by a new state assigned from it.
  void Push(TRTFState*& Value);
  // Frees Value and makes the saved top state current again.
  void Pop(TRTFState*& Value);
  int32_t Count() const { return FL.Count(); }
  TRTFState* Top() const;

 private:
  THtObjectList FL;  // not owning; the destructor frees what is left
};

// One level of a list definition.
struct TRTFListLevel {
  int32_t LevelStart = 1;  // the "levelstartat" number
  int32_t ListStyleType = 0;  // the "levelnfc" number
  int32_t Align = 0;
  int32_t LevelFollowText = 0;
  int32_t LevelPicture = 0;
  // The "leveltext" label without its length: a character below 9 stands
  // for the number of that level, the rest is written as it is.
  String Text;
};
using PRTFListLevel = TRTFListLevel*;

// A list definition of the "listtable".
class TRTFListStyle : public TObject {
 public:
  // Level Value, the last level for a Value beyond them (the first for a
  // negative one); none when the list has no levels.
  PRTFListLevel Level(int32_t Value);

  int32_t ListID = 0;
  int32_t ListTemplateID = 0;
  bool IsOneLevel = false;
  int32_t ListStyleId = 0;
  std::vector<TRTFListLevel> Levels;
};

// List definitions by ListID; the first of an id stays.
class TRTFListTable : public THtIdObjectDictionary {
 public:
  TRTFListTable() : THtIdObjectDictionary(16, true) {}
  TRTFListStyle* Find(int32_t Id) { return static_cast<TRTFListStyle*>(FindId(Id)); }
};

// What an "ls" number of the paragraphs refers to.
class TRTFListOverride : public TObject {
 public:
  int32_t ID = 0;
  TRTFListStyle* Style = nullptr;  // not owned; none when no list has its id
};

class TRTFListOverrideTable : public THtIdObjectDictionary {
 public:
  TRTFListOverrideTable() : THtIdObjectDictionary(16, true) {}
  TRTFListOverride* Find(int32_t Id) { return static_cast<TRTFListOverride*>(FindId(Id)); }
};

// One cell definition of a table row.
struct TRTFCellProp {
  int32_t ColSpan = 0;
  int32_t RowSpan = 0;
  int32_t WidthUnit = 0;  // 2: fiftieths of a percent, 3: twips
  double ColPos = 0;      // right edge in pixels
  double Width = 0;
  bool VMerged = false;
  TRTFBorder Border;
  TCSSStyleSet Style;
};

// One cell of the table model.
struct TOfficeTableCell {
  double Right = 0;  // right edge in pixels
  double Width = 0;  // as read
  double RealWidth = 0;  // pixels, computed
  int32_t WidthUnit = 0;
  int32_t ColSpan = 1;
  int32_t RowSpan = 1;
  bool VMerged = false;
  TRTFBorder Border;
  TCSSStyleSet Style;
};

struct TOfficeTableCol {
  double ColPos = 0;
};

struct TOfficeTableRow {
  std::vector<TOfficeTableCell> Cells;
};
using POfficeTableRow = TOfficeTableRow*;

// Columns, colspans and rowspans of a table found from its cells' right
// edges: edges within 2 pixels of each other make one column.
class TOfficeTable : public TObject {
 public:
  void AddColPos(double Value);
  void GetColIndex(double AColPos, double AWidth, int32_t& AColIndex, int32_t& AColSpan) const;
  POfficeTableRow AddRow();
  void CreateColumns();
  // Runs CreateColumns; the text is empty.
  String AsHTML();
  // The cell of row Row whose first column is Col; none when no cell starts
  // there or the row does not exist.
  TOfficeTableCell* CellAtColumn(int32_t Col, int32_t Row);

  std::vector<TOfficeTableCol> Cols;  // ascending
  std::vector<TOfficeTableRow> Rows;
};

// A paragraph's HTML while it waits to be written, held compactly: each
// UTF-16 unit as one to three bytes (its UTF-8 form; a surrogate is encoded
// on its own), so the mostly ASCII markup takes about half the room of
// UTF-16 and every unit, paired or not, comes back as it was.
class TRTFPackedText {
 public:
  // Bytes that S takes.
  static size_t PackedSize(StringView S);
  void Reserve(size_t Bytes) { FBytes.reserve(Bytes); }
  void Append(StringView S);
  bool Empty() const { return FBytes.empty(); }
  // At least the number of units held.
  size_t Bytes() const { return FBytes.size(); }
  // Holds the unit U+FDD0 (the start of a note mark).
  bool HasNoteMark() const { return FBytes.find("\xEF\xB7\x90") != std::string::npos; }
  // The number of UTF-16 units held.
  size_t Units() const;
  void AppendTo(String& S) const;
  String Text() const {
    String s;
    AppendTo(s);
    return s;
  }

 private:
  std::string FBytes;
};

// One paragraph waiting to be written, or the entry of a table row.
class TRTFPara : public TObject {
 public:
  // The "list-style-type" of ListStartType.
  String CSSListType() const;

  // The state at the paragraph end, as far as the writer needs it (the
  // character formatting is not kept). Consecutive paragraphs of the same
  // formatting share one.
  std::shared_ptr<TRTFState> Style;
  TRTFPackedText Packed;  // the paragraph's HTML
  String HTML() const { return Packed.Text(); }
  TRTFListOverride* List = nullptr;  // not owned
  int32_t ListStartType = -1;
  int32_t ListStart = 1;  // the number of the list's first item
  int32_t ListCloseCount = 0;
  bool IncListLevel = false;
  // The list goes on after paragraphs outside it: its numbers continue.
  bool ListResumes = false;
  bool IsRow = false;
  bool IsLastRow = false;
  bool IsNote = false;  // part of a footnote's text
  std::vector<TRTFCellProp> Row;
  String TableAlign;
  int64_t Seq = 0;  // the body paragraph's place in the document
};

class TRTFParaList : public THtObjectList {
 public:
  TRTFParaList() : THtObjectList(true) {}
  TRTFPara* GetPara(int Index) const { return static_cast<TRTFPara*>(Items(Index)); }
};

class TRTFParser : public TObject {
 public:
  explicit TRTFParser(const String& S);
  // A one-shot conversion: reads S without a copy of it (S must outlive the
  // parser), writes the style block first and frees each paragraph once it
  // is written; Paragraphs() is empty after Parse.
  struct TOneShot {};
  TRTFParser(StringView S, TOneShot);
  // The same over a file's bytes, each read as the character of its value,
  // without a copy of them (Bytes must outlive the parser).
  TRTFParser(std::string_view Bytes, TOneShot);
  ~TRTFParser() override;
  TRTFParser(const TRTFParser&) = delete;
  TRTFParser& operator=(const TRTFParser&) = delete;

  // The file's or stream's bytes, one character per byte, converted and
  // framed: "<style>", CR LF, Style, CR LF, "</style>", the body.
  static String ConvertFile(const String& FileName, const TRTFPrepareImageEvent& PrepareImage,
                            std::shared_ptr<IHtImageConverter> AImageConverter);
  static String ConvertStream(TStream& Stream);

  // The whole conversion into the output; call once.
  void Parse();
  // A one-shot conversion handed to Write as it is written: the bytes of
  // StringToUTF8 of what FramedHTML would return. Only what is not settled
  // yet is held (the text from the first note mark on, whose number comes
  // with the notes; everything, when words later in the input may still
  // change the style block). Call once, instead of Parse.
  void ParseTo(const TRTFWriteEvent& Write);
  // The most output units held at once so far.
  size_t MostHeld() const { return FMostHeld; }
  // The style text; call after Parse.
  String Style() const;
  // The body written by Parse.
  String Body() const { return Result.substr(BodyStart); }
  // What the entry points return: "<style>", CR LF, Style, CR LF,
  // "</style>" and the body; call once, after Parse.
  String FramedHTML();

  static int32_t CharsetCodePage(int32_t Charset) { return RTFCharsetCodePage(Charset); }
  // The current code page when the table lacks the language.
  int32_t LanguageCodePage(int32_t Lang) const;
  // Plain text re-decoded in the state's code page (the system ANSI code
  // page when it is 0).
  String DecodeText(StringView S) const;

  int32_t CodePage() const { return State->CodePage; }
  void SetCodePage(int32_t Value);
  bool EmbedImages() const { return fEmbedImages; }
  void SetEmbedImages(bool Value) { fEmbedImages = Value; }
  bool LoadImages() const { return FLoadImages; }
  void SetLoadImages(bool Value) { FLoadImages = Value; }
  const TRTFPrepareImageEvent& OnPrepareImage() const { return fOnPrepareImage; }
  void SetOnPrepareImage(const TRTFPrepareImageEvent& Value) { fOnPrepareImage = Value; }
  void SetImageConverter(std::shared_ptr<IHtImageConverter> Value) { ImageConverter = std::move(Value); }
  // Pictures that are not embedded are kept here and referred to by this
  // prefix and their index.
  void SetImageURL(const String& Value) { ImageURL = Value; }
  const std::vector<TBytes>& StoredPictures() const { return Pictures; }

  // Control words (also used on a style entry's own state).
  bool ParagraphControl(StringView Name, int32_t N, TCSSStyleSet& Style, TRTFBorder& Border);
  bool CharacterControl(StringView Name, int32_t N, TCSSStyleSet& Style);
  // "up" and "dn": the text after the word moved down by Down half points.
  void Shift(TCSSStyleSet& Style, int64_t Down);
  // "rtlch" and "ltrch": the direction of the text after the word.
  void SetDirection(TCSSStyleSet& Style, bool Rtl);
  // The tokenizer's current control word.
  bool ControlWord();

  const TRTFParaList& Paragraphs() const { return ParaList; }
  TRTFTokenizer& Tokenizer() { return FTokenizer; }

 private:
  // The table of the control words ControlWord looks up.
  friend struct TRTFControlWords;
  void OpenGroup();
  void CloseGroup();
  void PushGroup(const String& Name);
  // Restores the enclosing group's state.
  void PopGroup();
  // A footnote's text becomes paragraphs of their own, written after the
  // body's; the body's pending text waits meanwhile. Rows defined inside a
  // note are dropped with their definitions (their cells' text stays as
  // paragraphs).
  void OpenFootnote();
  void CloseFootnote();
  void SkipGroup();
  // Skips a nested group whose "{" is the current token, without states.
  void SkipNested();
  // The same when the current token is the first one inside the group.
  void SkipNestedFrom();
  void AddText(StringView S);
  void FlushText();
  void EndParagraph();
  // Ends the paragraph when it has any content.
  void EndParagraphWithText();
  void ControlSymbol();
  void HandleText();
  void FieldInstruction();
  void AppendInstruction(String& Target);
  void AddHyperlink(const String& Target);
  void ReadFontTable();
  // One font entry; without braces the entry ends with the table.
  void ReadFont(bool Braced);
  void ReadColorTable();
  // Each "{" of a table destination starts one entry; the table's "}"
  // closes the group.
  void ReadEntries(void (TRTFParser::*ReadEntry)());
  // The control words of one entry up to its closing brace; nested groups
  // are skipped.
  void ReadEntryWords(const std::function<void(const TRTFToken&)>& Word);
  void ReadStyleSheet();
  void ReadStyle();
  void ReadHtmlTag();
  // Pictures, shapes and the page background.
  String ReadPicture();
  void ReadPictureData(TRTFPicture& Pic);
  void AddHexData(TRTFPicture& Pic, StringView Text);
  void ReadShapeInstructions(TRTFPicture& Pic);
  void ReadShapeProperty(TRTFPicture& Pic);
  String ReadShapeValue(TRTFPicture& Pic);
  void ReadBackground();
  // After a "{": saves the state and reads the inner group's name (after an
  // optional "*"). False when there is nothing to dispatch on: the text
  // ended, or the group was empty or began with a group (then skipped).
  bool EnterInnerGroup();
  // Skips what is left of the current group.
  void SkipRest();
  void ReadListTable();
  void ReadList();
  void ReadListLevel(TRTFListStyle& Style);
  void ReadLevelText(TRTFListLevel& Level);
  void ReadListOverrideTable();
  void ReadListOverride();
  // Adds a body or note paragraph to the list run it continues or starts:
  // the item before it learns whether it opens a deeper level or how many
  // lists it closes.
  void LinkList(TRTFPara& Para);
  // Ends the open list run: its last item closes the lists still open.
  void CloseListRun();
  // Outline levels 0 to 5 are the six heading levels; 9 is body text.
  static bool IsHeading(const TRTFState& State) { return State.OutlineLevel >= 0 && State.OutlineLevel <= 5; }
  // The style block (one-shot) and the body's opening, before its first
  // paragraph.
  void BeginBody();
  // A body paragraph ended: written now when nothing before it waits and
  // nothing after it is needed, else held in the window.
  void AddBodyParagraph(std::unique_ptr<TRTFPara> Para);
  // Writes the window's paragraphs from its front while they can be
  // written; at the end (AtEnd) all of them.
  void WriteWindow(bool AtEnd);
  // Writes a paragraph that is not in a table; its text is Text when given
  // (a paragraph written as it ends), else its packed text.
  void WriteBlock(TRTFPara& Para, const std::vector<String>* Text = nullptr);
  // Writes the table of the window's first Count paragraphs.
  void WriteTable(size_t Count);
  // Frees a written paragraph, or keeps it for Paragraphs().
  void Release(std::unique_ptr<TRTFPara> Para);
  // Label: the list item's number written as text, before the paragraph's.
  void WriteParagraph(const TRTFPara& Para, const std::vector<String>* Text, TCSSStyleSet& Css, StringView Tag,
                      StringView Label = {});
  // A paragraph's own text, noting the note marks in it.
  void WriteParaText(const TRTFPara& Para, const std::vector<String>* Text);
  void UnicodeChar(int32_t N);
  TCSSStyleSet RunStyle() const;
  // The text of the current text token as characters: plain text decoded.
  String TokenText() const;
  String ColorText(int32_t Index) const;
  bool ValidColor(int32_t N) const { return N >= 0 && static_cast<size_t>(N) < ColorTable.size(); }
  TRTFFont* FindFont(StringView Key) const;
  TRTFCellProp* CurrentCellProp();
  void NewRowPara();

  std::vector<uint32_t> ColorTable;  // 0x00RRGGBB; entry 0 the automatic colour
  // Fonts by key (number as decimal text, or "fhiminor") in table order;
  // the first entry of a key answers.
  std::vector<std::pair<String, std::unique_ptr<TRTFFont>>> FontTable;
  std::unordered_map<String, size_t> FontIndex;
  std::unordered_map<String, std::unique_ptr<TRTFState>> Styles;
  bool ParaHasText = false;
  bool fEmbedImages = true;
  bool FLoadImages = true;
  TRTFPrepareImageEvent fOnPrepareImage;
  int32_t DefFont = 0;
  String SectionText;  // the pending run
  String Hyperlink;    // target of the open field link
  std::vector<String> ParaText;
  int32_t BodyMargins[4] = {96, 120, 96, 120};  // top, right, bottom, left
  String BodyBackground;
  int32_t FDocCodePage = 0;
  String BottomHTML;
  // The font size of the last run of the paragraph written neither raised
  // nor lowered.
  String TextSize;
  // A "font-size" value in whole points, as written; an unset size is the
  // default 12.
  static int32_t FontPoints(const String& Size);
  String FontSizeBeforeSubSuper;
  String FontAlignBeforeSubSuper;
  TRTFStack Stack;
  bool HasBorderDiv = false;
  int32_t CellIndex = 0;
  String FListText;
  bool HasPard = false;
  bool InTRowd = false;
  TRTFPara* RowPara = nullptr;  // in ParaList
  bool BodyLeftTable = false;   // the last body paragraph is outside any table
  TRTFListTable ListTable;
  TRTFListOverrideTable ListOverrideTable;
  // The paragraph state formatted as State is (with the paragraph-end flags
  // it has now): one of the last few made when one matches, else a new one.
  // Paragraphs alternating between a few formats (text, list items, cells)
  // share a handful of states instead of one each.
  std::shared_ptr<TRTFState> SharedState(const TRTFState& Source);
  std::shared_ptr<TRTFState> RecentStates[8];
  size_t NextRecent = 0;
  TRTFTokenizer FTokenizer;
  // Appends to Result. Its room grows with the output expected from the
  // part of the input read so far, so a document of even density is written
  // into one buffer taken once, and the growth never copies the text more
  // than a few times.
  class TWriter {
   public:
    TWriter& Add(StringView S) {
      Room(S.size());
      Text->append(S);
      return *this;
    }
    TWriter& Add(const TRTFPackedText& S) {
      Room(S.Bytes());
      S.AppendTo(*Text);
      return *this;
    }
    void Room(size_t More) {
      if (Text->size() + More > Text->capacity()) Grow(More);
    }
    void Grow(size_t More);
    String* Text = nullptr;
    const TRTFTokenizer* Source = nullptr;  // the input, for how much is read
    bool Streamed = false;  // the text is handed on as it grows: never sized for the whole
  };
  TWriter OutStream;
  String Result;
  size_t BodyStart = 0;  // where the body starts in Result
  bool Framed = false;   // Result holds the style block already
  bool BodyBegun = false;
  String WrittenStyle;  // the style block's text as written first
  TRTFParaList ParaList;
  bool FOneShot = false;
  // Body paragraphs ended but not yet written, in order: a list item until
  // the next item of its run (or the run's end) says how it closes, a table
  // until its end, and whatever follows them. Normally a few paragraphs.
  std::deque<std::unique_ptr<TRTFPara>> Window;
  size_t WindowTable = 0;  // leading table paragraphs of the window
  int64_t NextSeq = 0;
  // Notes' paragraphs, written after the body's.
  std::vector<std::unique_ptr<TRTFPara>> NoteParas;
  // The list run being linked: its list, its current level, the lists it
  // has open, and its last item (none once written: its tags are settled).
  struct TListRun {
    TRTFListOverride* List = nullptr;
    int32_t Id = 0;
    int32_t Level = 0;
    int32_t Open = 0;
    TRTFPara* Last = nullptr;
  };
  TListRun Run;
  // The list of the run that paragraphs outside it ended, 0 for none.
  int32_t ResumeId = 0;
  // A paragraph of a list not (yet) defined: the definitions may still
  // come later in the text, so from it on paragraphs are linked and written
  // only at the end.
  bool LinkAtEnd = false;
  int64_t LinkAtEndFrom = 0;
  int32_t Counters[9] = {};  // each list level's current item number
  TRTFState* State;  // owned
  std::shared_ptr<IHtImageConverter> ImageConverter;
  String ImageURL;
  std::vector<TBytes> Pictures;
  TCSSStyleSet ShapeProps;  // of the last shape
  // The body's text set aside while a footnote is read.
  struct TBodyText {
    std::vector<String> ParaText;
    String ListText, Hyperlink;
    bool ParaHasText, HasPard, InTRowd;
    TRTFPara* RowPara;
    int32_t CellIndex;
    int32_t Depth;  // stack count of the footnote's group
  };
  std::unique_ptr<TBodyText> Note;  // set while a footnote is read
  int32_t NoteCount = 0;            // footnotes met so far
  // Whether each note met so far is an endnote ("ftnalt"): endnotes are
  // numbered in a sequence of their own, so a mark's number is known only
  // once its note has been read, and marks are written as placeholders
  // until then (NoteMark).
  std::vector<bool> NoteIsEnd;
  TListStyleType FootnoteFormat = lstDecimal, EndnoteFormat = lstLowerRoman;
  // The placeholder of note Index's (1-based) mark, and its replacement in
  // the written text by the note's number in its sequence's format.
  static String NoteMark(int32_t Index);
  // A numbering word's suffix ("ar", "alc", "auc", "rlc", "ruc") into
  // Format; false for others.
  static bool NoteFormat(StringView Suffix, TListStyleType& Format);
  void NumberNotes();
  // Where placeholders stand in Result: the positions of their first and
  // last characters.
  std::vector<std::pair<size_t, size_t>> Marks;
  // The streamed conversion: the encoder of the output handed on, and
  // whether the written style block is final.
  std::unique_ptr<TUtf8Writer> FStream;
  bool FStyleFinal = false;
  size_t FMostHeld = 0;
  // Hands on the settled output once enough of it is held.
  void StreamOut(bool AtEnd);
  // No word after the tokenizer's place can change the style block.
  bool StyleIsFinal() const;
};

// RTF bytes (a file's or stream's: each byte is a character, the code pages
// named inside decide what they mean) to the framed HTML of RTFtoHTML, as
// UTF-8 handed to Write in pieces; neither a UTF-16 copy of the input nor
// the whole output is held.
void RTFBytesToUTF8(std::string_view Bytes, const TRTFWriteEvent& Write,
                    const TRTFPrepareImageEvent& PrepareImage = {});

// RTF text (pasted) to HTML, framed like TRTFParser::ConvertFile.
String RTFtoHTML(const String& S, const TRTFPrepareImageEvent& PrepareImage = {});

// A font name fit for quotes in style attributes and style elements: the
// characters that could close them never belong to a real name, control
// characters neither; blanks around it trimmed.
String CleanFontName(StringView S);

// Spaces of a text run kept visible: TABs become four spaces and every pair
// of spaces "&nbsp; "; a run holding markup ("<") is returned unchanged.
String PreserveSpaces(const String& S);

}  // namespace ht
