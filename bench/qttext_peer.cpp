// The Qt side of the editor caret benchmark (see qttext_peer.h). Qt's
// keywords are off so its macros never meet the engine's names.
#include "qttext_peer.h"

#ifdef HT_BENCH_QT
#define QT_NO_KEYWORDS
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtGui/QTextCursor>

#include <algorithm>
#include <chrono>
#include <vector>
#endif

namespace ht::bench {

#ifdef HT_BENCH_QT
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "ht_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

template <class F>
double Seconds(F Timed) {
  const auto start = std::chrono::steady_clock::now();
  Timed();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> T) {
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

}  // namespace

TQtTextTimes QtTextTimes(const std::string& Html, int Runs) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.setHtml(QString::fromUtf8(Html.data(), static_cast<int>(Html.size())));
  edit.show();
  QApplication::processEvents();
  TQtTextTimes r;
  std::vector<double> points, downs;
  for (int run = 0; run < Runs; ++run) {
    QScrollBar* bar = edit.verticalScrollBar();
    const int max = bar->maximum();
    points.push_back(Seconds([&] {
      for (int i = 0; i < 100; ++i) {
        bar->setValue(max * i / 100);
        (void)edit.cursorForPosition(QPoint(100 + (i % 5) * 100, 300));
      }
    }));
    QTextCursor c(edit.document());
    int steps = 0;
    downs.push_back(Seconds([&] {
      while (c.movePosition(QTextCursor::Down)) ++steps;
    }));
    r.DownSteps = steps;
  }
  r.CursorForPosition = MedianOf(points);
  r.MoveDown = MedianOf(downs);
  return r;
}
#else
TQtTextTimes QtTextTimes(const std::string&, int) { return {}; }
#endif

}  // namespace ht::bench
