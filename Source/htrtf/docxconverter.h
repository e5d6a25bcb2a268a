// The DOCX converter: a word-processing package becomes one HTML text. The
// main document tree is walked once; formatting properties become inline
// CSS, the styles part a style sheet, numbered paragraphs get literal
// labels, pictures are embedded as data URLs, the first default header and
// footer become running page elements and equations become MathML.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/object.h"
#include "base/utf8writer.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"
#include "htrtf/docxtree.h"
#include "htrtf/freshpages.h"
#include "htrtf/rtfparser.h"

namespace ht {

class TStream;
class TZipFile;
namespace docx {
class TDocxNode;
class TDocxTree;
}  // namespace docx
using docx::TDocxNode;
class IHtImageConverter;

// Levels of a numbering definition.
inline constexpr int kDOCXLevels = 21;

// The counters and label kinds of one numbering id.
class TDOCXNumbering : public TObject {
 public:
  // ANode: the "w:num" element (nil when the id is not defined); ANumbers:
  // the numbering part's root; AList: every numbering of the conversion.
  TDOCXNumbering(TDocxNode* ANode, TDocxNode* ANumbers, std::vector<TDOCXNumbering*>* AList);

  // Counts one more paragraph at ALevel (clamped to the levels).
  void Process(int32_t ALevel);
  // The label of the level's current counters, ending in a blank.
  String AsString(int32_t ALevel) const;

  TDocxNode* Node = nullptr;  // borrowed
  TDocxNode* Base = nullptr;  // the abstract definition, borrowed
  std::vector<TDOCXNumbering*>* List = nullptr;
  int32_t Values[kDOCXLevels] = {};
  TListStyleType ListTypes[kDOCXLevels] = {};
  TDocxNode* ParaStyles[kDOCXLevels] = {};  // "w:pPr" of each level, borrowed
  // Each level's first number ("w:start", or the numbering's override),
  // and its label pattern ("w:lvlText") when the level has one.
  int32_t Starts[kDOCXLevels] = {};
  bool Restart[kDOCXLevels] = {};
  String LevelTexts[kDOCXLevels];
  bool HasLevelText[kDOCXLevels] = {};

 private:
  // The level's current number, and as text in the level's format.
  int32_t Number(int Level) const;
  String NumberText(int Level) const;
};

// The converter's output: one buffer, reserved from the package's size,
// that the result is taken from without a copy. It keeps either the
// UTF-16 text or its UTF-8 bytes (those StringToUTF8 gives for the whole
// text): a caller that reads bytes gets them without a UTF-16 form, and
// the mostly ASCII HTML takes half the pages. Lengths and deletions count
// units of the form kept. Its pages are mapped a step ahead of the writes
// (one call for many first touches).
class TDOCXOutput {
 public:
  explicit TDOCXOutput(bool UTF8 = false) : fUTF8(UTF8), fWriter(&AppendBytes, this) {}
  TDOCXOutput(const TDOCXOutput&) = delete;
  TDOCXOutput& operator=(const TDOCXOutput&) = delete;

  TDOCXOutput& Add(StringView S) {
    if (fUTF8) {
      fWriter.Add(S);
    } else {
      Ahead(S.size());
      fText.append(S);
    }
    return *this;
  }
  TDOCXOutput& Add(int32_t Value) { return Add(IntToStr(Value)); }
  TDOCXOutput& AddChar(Char C) { return Add(StringView(&C, 1)); }
  TDOCXOutput& AddSpaces(int32_t Count) {
    if (Count > 0) Add(String(static_cast<size_t>(Count), u' '));
    return *this;
  }
  int32_t TotalLength() const {
    return static_cast<int32_t>(fUTF8 ? fBytes.size() + fWriter.Held() : fText.size());
  }
  // Takes back the last Count units; the converter takes back only tags
  // it has just written (ASCII, whole in either form).
  void DeletefromEnd(int32_t Count);
  // Bytes are reserved as for the text, two a unit: pages never written
  // are never touched, and freeing a block that large lets glibc keep the
  // heap of a conversion for the next one in the process (at half the size
  // it was returned and faulted in again after every conversion).
  void Reserve(size_t Units) {
    if (fUTF8)
      fBytes.reserve(Units * sizeof(Char));
    else
      fText.reserve(Units);
  }
  bool IsUTF8() const { return fUTF8; }
  // The text written so far, in either form.
  String Text();
  UTF8String TextUTF8();
  // The whole result, taken out (the output is empty afterwards).
  String Take();
  UTF8String TakeUTF8();

 private:
  void Ahead(size_t Units) {
    fReach.Reach(fText.data(), fText.capacity() * sizeof(Char), (fText.size() + Units) * sizeof(Char));
  }
  static void AppendBytes(void* Output, const char* Data, size_t Size);
  bool fUTF8;
  String fText;
  UTF8String fBytes;
  TUtf8Writer fWriter;  // encodes into fBytes
  TPageReach fReach;
};

class TDOCXConverter : public TObject {
 public:
  // UTF8Result: the HTML is written as UTF-8 bytes (TakeUTF8), not as
  // UTF-16 text (TakeHTML); either can be taken, the other form is then
  // converted from the one written.
  explicit TDOCXConverter(bool UTF8Result = false);
  ~TDOCXConverter() override;
  TDOCXConverter(const TDOCXConverter&) = delete;
  TDOCXConverter& operator=(const TDOCXConverter&) = delete;

  static String ConvertFile(const String& FileName, const TRTFPrepareImageEvent& AOnPrepareImage,
                            std::shared_ptr<IHtImageConverter> AImageConverter);
  static String ConvertStream(TStream& Stream, std::shared_ptr<IHtImageConverter> AImageConverter);
  // The HTML of the file as UTF-8 bytes, never held as UTF-16.
  static UTF8String ConvertFileUTF8(const String& FileName, const TRTFPrepareImageEvent& AOnPrepareImage,
                                    std::shared_ptr<IHtImageConverter> AImageConverter);

  void ParseFile(const String& AFileName);
  // The stream is borrowed.
  void ParseStream(TStream& Stream);
  void ParseBytes(const TBytes& ABytes);
  String HTML() const { return fOut->Text(); }
  // The HTML, taken out of the converter (HTML is empty afterwards).
  String TakeHTML() { return fOut->Take(); }
  UTF8String TakeUTF8() { return fOut->TakeUTF8(); }

  void SetOnPrepareImage(const TRTFPrepareImageEvent& Value) { fOnPrepareImage = Value; }
  void SetImageConverter(std::shared_ptr<IHtImageConverter> Value) { ImageConverter = std::move(Value); }

  // --- the walker ---
  void ProcessNode(TDocxNode* E);
  // The grid column a cell starts at: the spans of the row's children
  // before it.
  static int64_t GridColumn(TDocxNode* Cell);
  // The row's child that covers grid column G (the last child when none
  // does); nil for a row without children.
  static TDocxNode* CellAtGridColumn(TDocxNode* Row, int64_t G);

  // --- properties ---
  String PropsToCSS(TDocxNode* E, bool AsState = false, bool IsDefault = false);
  // The CSS of a "w:position" value among the properties Props (whose CSS
  // so far is Css).
  String ShiftToCSS(TDocxNode* Props, const String& Position, const String& Css) const;
  // The text size (half points) of a paragraph of the style: the style's
  // own or inherited size, else the document's default.
  int64_t ParagraphTextSize(const String& StyleId);
  // The integer text divided by Divisor with at most one decimal.
  static String FormatScaled(StringView Value, double Divisor);
  // "black" for "auto", "#rrggbb", or empty for text that is no colour.
  static String DOCXColor(TDocxNode* E);
  static String BorderToCSS(TDocxNode* E);
  static String BordersToCSS(TDocxNode* E);
  static String MarginsToCSS(TDocxNode* E);

  // --- styles, numbering, page setup ---
  void WritePrologue();
  void StylesToCSS(TDocxNode* E);
  TDocxNode* FindStyle(const String& Id);
  // Style and the styles it is based on, most basic last; a style met
  // twice ends the chain.
  std::vector<TDocxNode*> StyleChain(TDocxNode* Style);
  void ApplyParaStyle(const String& Id);
  void ApplyTableStyle(TDocxNode* Style);
  TDOCXNumbering* GetNumbering(const String& Id);

  // --- pictures, headers, footers ---
  void ReadRelTarget(const String& Id, TBytes& Data, String& Name);
  void WriteDrawing(TDocxNode* E);
  void WritePictImage(TDocxNode* E);
  void WriteObjectImage(TDocxNode* E);
  // Writes the HTML of the part the relationship Id names (nothing
  // without one).
  void WritePartHTML(const String& Id);

  // --- equations ---
  static String OMMLToMathML(TDocxNode* E);
  // Appends the MathML of E; the number of MathML elements appended at the
  // top level.
  static int WriteMathNode(TDocxNode* E, String& Out);
  // Elements of relationship parts looked at on this thread; tests compare
  // it with a document's links to see that each part is read once.
  static inline thread_local int64_t RelationshipsScanned = 0;

 private:
  void Convert();
  void OpenPackage(TStream* Stream);
  // A complex field's mark: "begin", "separate" or "end".
  void FieldChar(const String& Type);
  // The part's tree; "<dummy/>" for a missing part.
  std::unique_ptr<docx::TDocxTree> LoadPart(const String& Name);
  TDocxNode* FindRelationship(const String& Id);
  void ApplyStyleChain(TDocxNode* Style);
  // The rule of one "w:style"; the rules of the document defaults.
  void WriteStyleRule(TDocxNode* E);
  void WriteDefaults(TDocxNode* E);
  // One element of the walk whose children are being written.
  struct TWalkFrame {
    TDocxNode* Node = nullptr;
    docx::TDocxKids::iterator NextChild;  // set when the children begin
    bool Started = false;
    String Tag;  // the HTML tag written, empty for none
    int32_t Start = 0;  // output length before the children
    String Frame, CellBorder, CellPaddings;  // put back after the children
  };
  // Elements of their own rule (text, breaks, pictures, references...);
  // False for the generic rule.
  bool WriteSpecial(TDocxNode* E);
  // The generic rule up to the children; False when the element is left
  // out.
  bool OpenElement(TDocxNode* E, TWalkFrame& F);
  void CloseElement(TWalkFrame& F);
  void WriteText(TDocxNode* E);
  void WriteSymbol(TDocxNode* E);
  void WritePicture(const String& Id, const String& Style, bool Event, int32_t Width, int32_t Height);
  void WritePageElement(TDocxNode* E, bool& Written, StringView Class);
  // The text boxes of a drawing or VML picture wait for the end of the
  // paragraph they are anchored in and follow it.
  void CollectTextBoxes(TDocxNode* E);
  // Footnotes and endnotes: a reference in the text writes the note's
  // number, the notes follow the body in the order of their numbers.
  void WriteNoteReference(TDocxNode* E);
  void WriteNoteNumber(TDocxNode* E, const String& Label);
  bool RunIsRaised(TDocxNode* Run);
  void WriteNotes();

  std::unique_ptr<docx::TDocxTree> fDoc, fStyles, fRels, fNumbers;
  std::unique_ptr<TStream> fInStream;
  std::unique_ptr<TDOCXOutput> fOut;
  int64_t fPackageSize = 0;
  String fTagClass;
  String fCellBorder;
  String fCellPaddings;
  String fColSpan;
  String fNumID;
  String fNumLevel;
  bool fRowIsHeader = false;
  bool fRowSpanStart = false;
  bool fRowSpanContinue = false;
  String fParaStart;
  String fParaEnd;
  String fParaIdent;
  String fDefaultParaStyle;
  TDocxNode* fDefTableStyle = nullptr;
  String fLastSpanStyle;
  // The size (half points) of the paragraph's text before the run being
  // written, not counting raised or lowered runs.
  int64_t fTextSize = 20;
  int64_t fDefaultTextSize = 0;  // found on first use
  // Output length just after the "</span>" of the span written with
  // fLastSpanStyle; -1 when there is none.
  int32_t fLastSpanEnd = -1;
  std::unordered_map<String, std::unique_ptr<TDOCXNumbering>> fNumbers_;
  std::vector<TDOCXNumbering*> fNumList;  // in order of first use
  bool fHasHeader = false;
  bool fHasFooter = false;
  std::unique_ptr<TZipFile> fZip;
  int32_t fPageNum = 0;
  String TextFrameProps;
  std::unordered_map<String, TDocxNode*> fStyleTable;  // borrowed from fStyles
  String SpecialFieldText;
  // The complex fields open at this point of the walk, innermost last, and
  // the link target of the innermost one showing its result.
  struct TField {
    String Instr;
    String Link;
    bool InResult = false;
  };
  std::vector<TField> fFields;
  String fFieldLink;
  TRTFPrepareImageEvent fOnPrepareImage;
  std::shared_ptr<IHtImageConverter> ImageConverter;
  // A notes part ("word/footnotes.xml" or "word/endnotes.xml"), loaded on
  // the first reference to one of its notes.
  // Footnotes and endnotes are numbered each in their own sequence and
  // format.
  struct TNotesPart {
    std::unique_ptr<docx::TDocxTree> Root, Rels;
    std::unordered_map<String, TDocxNode*> Notes;  // by id, borrowed from Root
    TListStyleType Format = lstDecimal;
    int32_t Count = 0;  // notes numbered so far
  };
  TNotesPart fFootnotes, fEndnotes;
  struct TNoteRef {
    TNotesPart* Part;
    String Id;
    String Label;  // the note's number in its part's format
  };
  std::vector<TNoteRef> fNotes;                   // in the order of their first references
  std::unordered_map<String, size_t> fNoteIndex;  // part name + id to index in fNotes
  String fCurrentNote;                            // label of the note being written
  // Relationships by id, per relationships tree (the document's and the
  // notes' parts): a lookup per link or picture stays constant.
  std::unordered_map<const TDocxNode*, std::unordered_map<String, TDocxNode*>> fRelIndex;
  std::vector<TDocxNode*> fTextBoxes;               // "w:txbxContent" waiting for their paragraph's end
};

// The list kind of a "w:numFmt" value (lstNone for kinds without one).
TListStyleType DOCXNumberFormat(StringView Format);
// V written in the kind's digits; empty for bullets and lstNone.
String DOCXNumberText(TListStyleType Kind, int32_t V);

// A style id as a class name: letters, digits, "-" and "_" kept, any other
// character "_".
String DOCXStyleClass(StringView Id);

}  // namespace ht
