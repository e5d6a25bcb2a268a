// The Qt side of the editor caret benchmark (see qttext_peer.h). Qt's
// keywords are off so its macros never meet the engine's names.
#include "qttext_peer.h"

#ifdef HT_BENCH_QT
#define QT_NO_KEYWORDS
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtGui/QTextBlockFormat>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextListFormat>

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

TQtFormatTimes QtFormatTimes(const std::string& Html, int Runs) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.show();
  const QString html = QString::fromUtf8(Html.data(), static_cast<int>(Html.size()));
  std::vector<double> bold, color, size;
  for (int run = 0; run < Runs; ++run) {
    edit.setHtml(html);
    QApplication::processEvents();
    QTextCursor c(edit.document());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    bold.push_back(Seconds([&] { c.mergeCharFormat(f); }));
    QTextCharFormat g;
    g.setForeground(QColor(255, 0, 0));
    color.push_back(Seconds([&] { c.mergeCharFormat(g); }));
    QTextCharFormat h;
    h.setFontPointSize(15);
    size.push_back(Seconds([&] { c.mergeCharFormat(h); }));
  }
  return {MedianOf(bold), MedianOf(color), MedianOf(size)};
}

TQtBlockTimes QtBlockTimes(const std::string& Html, int Runs) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.show();
  const QString html = QString::fromUtf8(Html.data(), static_cast<int>(Html.size()));
  auto selected = [&] {
    edit.setHtml(html);
    QApplication::processEvents();
    QTextCursor c(edit.document());
    c.select(QTextCursor::Document);
    return c;
  };
  std::vector<double> list, indent, center;
  for (int run = 0; run < Runs; ++run) {
    QTextCursor a = selected();
    list.push_back(Seconds([&] { a.createList(QTextListFormat::ListDisc); }));
    QTextCursor b = selected();
    QTextBlockFormat more;
    more.setIndent(1);
    indent.push_back(Seconds([&] { b.mergeBlockFormat(more); }));
    QTextCursor c = selected();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    center.push_back(Seconds([&] { c.mergeBlockFormat(centred); }));
  }
  return {MedianOf(list), MedianOf(indent), MedianOf(center)};
}
#else
TQtTextTimes QtTextTimes(const std::string&, int) { return {}; }
TQtBlockTimes QtBlockTimes(const std::string&, int) { return {}; }
TQtFormatTimes QtFormatTimes(const std::string&, int) { return {}; }
#endif

}  // namespace ht::bench
