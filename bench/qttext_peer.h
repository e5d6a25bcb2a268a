// Qt's rich-text editor as the peer of the editor benchmarks: the same HTML
// in a QTextEdit on the offscreen platform. Built only when Qt 5 Widgets is
// installed (HT_BENCH_QT); the answers are negative otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ht::bench {

struct TQtTextTimes {
  double CursorForPosition = -1;  // seconds for the 100 points
  double MoveDown = -1;           // seconds for Down through the document
  int DownSteps = 0;
};

// Median times of Runs runs on Html (UTF-8) in an 800 x 600 QTextEdit.
TQtTextTimes QtTextTimes(const std::string& Html, int Runs);

struct TQtFormatTimes {
  // Seconds of one QTextCursor::mergeCharFormat over the whole document.
  double Bold = -1, Color = -1, FontSize = -1;
};

// Median times of Runs runs, each on the document loaded anew (untimed).
TQtFormatTimes QtFormatTimes(const std::string& Html, int Runs);

struct TQtTypingTimes {
  // Seconds of one edit with the repaint of the view that follows it.
  double EndChar = -1, MidChar = -1, Enter = -1, Backspace = -1;
};

// Median times of Runs runs, each on the document loaded anew (untimed):
// insertText of one character at the end of the last block and in the
// middle block, insertBlock in the middle block, deletePreviousChar at the
// start of the block after the middle one (joining the two). Each edit is
// timed with a repaint of the whole view, or (Damage) with the paint of
// what the edit invalidated, as the event loop delivers it.
TQtTypingTimes QtTypingTimes(const std::string& Html, int Runs, bool Damage = false);

struct TQtDeleteTimes {
  double WholeDocument = -1;  // select(Document) + removeSelectedText
  double Blocks = -1;         // a selection over Blocks blocks removed
  int BlockCount = 0;         // blocks of the loaded document
};

// Median seconds of Runs runs, each on the document loaded anew (untimed);
// the block selection runs from the middle of the block a quarter into the
// document to the middle of the block Blocks further on.
TQtDeleteTimes QtDeleteTimes(const std::string& Html, int Blocks, int Runs);

struct TQtBlockTimes {
  // Seconds over the whole document of QTextCursor::createList, of a merged
  // QTextBlockFormat with one indent level, and of one with centred
  // alignment.
  double CreateList = -1, Indent = -1, Center = -1;
};

// Median times of Runs runs, each on the document loaded anew (untimed).
TQtBlockTimes QtBlockTimes(const std::string& Html, int Runs);
// Seconds of QTextCursor::insertHtml of Fragment at character Position of
// Html's document: the median of Runs runs, each on the document loaded
// anew (untimed); negative without Qt.
double QtInsertHtmlTime(const std::string& Html, const std::string& Fragment, int Position, int Runs);

}  // namespace ht::bench

namespace ht::bench {

// The edits of the long-document benchmark, each at a block of the
// document's start, middle or end, and each followed by its Undo.
enum TLongEdit { leChar, leEnter, leBackspace, leDelete, leBold, leList, leIndent, leCenter, leHeading, lePaste };
enum TLongPlace { lpStart, lpMiddle, lpEnd };

// Seconds of each run of an edit and of its Undo.
struct TEditSamples {
  std::vector<double> Edit, Undo;
};

// A long document in an 800 x 600 QTextEdit, loaded once; every edit is
// undone after it, so the next one finds the document as it was loaded.
// Each edit and each Undo is timed with the paint of what it invalidated.
class TQtLongDocument {
 public:
  explicit TQtLongDocument(const std::string& Html);
  ~TQtLongDocument();
  TQtLongDocument(const TQtLongDocument&) = delete;
  TQtLongDocument& operator=(const TQtLongDocument&) = delete;
  bool Loaded() const;
  // Edit at Place, Runs times; Fragment is the pasted HTML (lePaste).
  TEditSamples Edit(TLongEdit Edit, TLongPlace Place, int Runs, const std::string& Fragment);
  // Seconds of each cursorForPosition at Points spread over the document,
  // laid out whole first (untimed).
  std::vector<double> Clicks(int Points);
  // Seconds of each of Lines moves Down (or Up) from the middle block's
  // start, the document laid out whole and the cursor scrolled into view
  // first (untimed).
  std::vector<double> Lines(int Lines, bool Down);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ht::bench
