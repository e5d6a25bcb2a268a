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

// Seconds of QTextCursor::insertHtml of Fragment at character Position of
// Html's document: the median of Runs runs, each on the document loaded
// anew (untimed); negative without Qt.
double QtInsertHtmlTime(const std::string& Html, const std::string& Fragment, int Position, int Runs);

}  // namespace ht::bench
