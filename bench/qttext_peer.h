// Qt's rich-text editor as the peer of the editor benchmarks: the same HTML
// in a QTextEdit on the offscreen platform. Built only when Qt 5 Widgets is
// installed (HT_BENCH_QT); the answers are negative otherwise.
#pragma once

#include <string>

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

struct TQtBlockTimes {
  // Seconds over the whole document of QTextCursor::createList, of a merged
  // QTextBlockFormat with one indent level, and of one with centred
  // alignment.
  double CreateList = -1, Indent = -1, Center = -1;
};

// Median times of Runs runs, each on the document loaded anew (untimed).
TQtBlockTimes QtBlockTimes(const std::string& Html, int Runs);

}  // namespace ht::bench
