// The Qt side of the editor caret benchmark (see qttext_peer.h). Qt's
// keywords are off so its macros never meet the engine's names.
#include "qttext_peer.h"

#ifdef HT_BENCH_QT
#define QT_NO_KEYWORDS
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextBlock>
#include <QtGui/QTextBlockFormat>
#include <QtGui/QTextListFormat>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <chrono>
#include <vector>
#endif

namespace ht::bench {

#ifdef HT_BENCH_QT
namespace {

// Times Qt's QTextEdit on one HTML document: scrolling and hit-testing, cursor moves, typing,
// formatting, deleting and pasting. Each timing function calls App() first, because a widget needs
// a live QApplication, then shows an 800 x 600 editor and runs the event loop so that loading
// stays outside the clock. Seconds times a step, and MedianOf reduces the samples of the free
// functions to one figure. TQtLongDocument instead keeps one editor across calls, undoes every
// edit it makes and returns the raw samples. Without HT_BENCH_QT, stubs with the same signatures
// return the header's default values.
QApplication& App() {
  // QApplication keeps a reference to argc and uses the argv strings for its whole life, so they
  // are static, not locals.
  static int argc = 1;
  static char name[] = "ht_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Qt picks its platform while QApplication is constructed, so the variable must be set before
    // that; offscreen needs no display.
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

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: with 4 samples it is T[2], the third smallest. T must not be empty, so
// callers need Runs of at least 1.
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
      // Integer steps from the top towards the bottom: with a maximum of 5000, i = 99 scrolls to
      // 4950. The x of the point cycles through 100, 200, 300, 400 and 500. The sample covers the
      // scrolling as well as the hit test.
      for (int i = 0; i < 100; ++i) {
        bar->setValue(max * i / 100);
        (void)edit.cursorForPosition(QPoint(100 + (i % 5) * 100, 300));
      }
    }));
    // A new cursor starts at position 0 and is not set on the editor, so the moves do not scroll
    // the view. The loop ends when movePosition returns false; only successful moves are counted.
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

// The three merges of a run build on each other: the colour goes onto text already bold, the size
// onto text bold and red. Each format holds one property, and a merge leaves the others alone. No
// events run between them, so queued paints stay out of the samples.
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
  // Filled by position, so the order must match the fields Bold, Color, FontSize; a swap would
  // still compile.
  return {MedianOf(bold), MedianOf(color), MedianOf(size)};
}
TQtTypingTimes QtTypingTimes(const std::string& Html, int Runs, bool Damage) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.show();
  const QString html = QString::fromUtf8(Html.data(), static_cast<int>(Html.size()));
  std::vector<double> end, mid, enter, back;
  // One edit on a fresh document, the cursor made visible and the view
  // painted (untimed), then the edit and its paint timed together. A
  // QTextEdit scrolls to its cursor after every key press (as our editor
  // does after a key): the timed edit does so too. The edit's cursor copy
  // and the view's cursor both follow an insertion at their position.
  auto timed = [&](std::vector<double>& Into, auto Place, auto Edit) {
    edit.setHtml(html);
    QApplication::processEvents();
    QTextCursor c(edit.document());
    Place(c);
    edit.setTextCursor(c);
    edit.ensureCursorVisible();
    edit.viewport()->repaint();
    QApplication::processEvents();
    Into.push_back(Seconds([&] {
      Edit(c);
      edit.ensureCursorVisible();
      // processEvents paints only the region the edit marked for update; repaint() redraws the
      // whole viewport at once, whatever changed.
      if (Damage)
        QApplication::processEvents();
      else
        edit.viewport()->repaint();
    }));
  };
  // Puts the cursor at the start of the middle block plus Delta: of 201 blocks, 0 gives block 100
  // and 1 gives block 101. Delta 1 needs a document of at least three blocks, as 3 / 2 + 1 = 2 is
  // then the last one.
  auto middle = [&](QTextCursor& c, int Delta) {
    const int n = edit.document()->blockCount();
    c.setPosition(edit.document()->findBlockByNumber(n / 2 + Delta).position());
  };
  for (int run = 0; run < Runs; ++run) {
    timed(end, [](QTextCursor& c) { c.movePosition(QTextCursor::End); }, [](QTextCursor& c) { c.insertText("x"); });
    timed(mid, [&](QTextCursor& c) {
      middle(c, 0);
      c.movePosition(QTextCursor::EndOfBlock);
    }, [](QTextCursor& c) { c.insertText("x"); });
    timed(enter, [&](QTextCursor& c) {
      middle(c, 0);
      c.movePosition(QTextCursor::EndOfBlock);
    }, [](QTextCursor& c) { c.insertBlock(); });
    timed(back, [&](QTextCursor& c) { middle(c, 1); }, [](QTextCursor& c) { c.deletePreviousChar(); });
  }
  return {MedianOf(end), MedianOf(mid), MedianOf(enter), MedianOf(back)};
}

TQtDeleteTimes QtDeleteTimes(const std::string& Html, int Blocks, int Runs) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.show();
  const QString html = QString::fromUtf8(Html.data(), static_cast<int>(Html.size()));
  // A block's length counts its separator, hence the - 1: a block at 40 with length 11 has 10
  // characters and its middle at 45.
  auto middle = [](const QTextBlock& B) { return B.position() + std::max(0, B.length() - 1) / 2; };
  TQtDeleteTimes r;
  std::vector<double> whole, range;
  for (int run = 0; run < Runs; ++run) {
    edit.setHtml(html);
    QApplication::processEvents();
    QTextCursor c(edit.document());
    whole.push_back(Seconds([&] {
      c.select(QTextCursor::Document);
      c.removeSelectedText();
      QApplication::processEvents();
    }));
    // Loaded a second time because the first measurement emptied the document.
    edit.setHtml(html);
    QApplication::processEvents();
    QTextDocument* d = edit.document();
    r.BlockCount = d->blockCount();
    const int first = d->blockCount() / 4;
    const QTextBlock a = d->findBlockByNumber(first);
    // Clamped to the last block, so a short document gives a smaller selection. With 1000 blocks
    // and Blocks = 100 it runs from block 250 to block 350.
    const QTextBlock b = d->findBlockByNumber(std::min(d->blockCount() - 1, first + Blocks));
    QTextCursor k(d);
    range.push_back(Seconds([&] {
      k.setPosition(middle(a));
      // KeepAnchor leaves the anchor in the first block, which makes the selection. Both positions
      // are read before the removal shifts the text.
      k.setPosition(middle(b), QTextCursor::KeepAnchor);
      k.removeSelectedText();
      QApplication::processEvents();
    }));
  }
  r.WholeDocument = MedianOf(whole);
  r.Blocks = MedianOf(range);
  return r;
}

TQtBlockTimes QtBlockTimes(const std::string& Html, int Runs) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.show();
  const QString html = QString::fromUtf8(Html.data(), static_cast<int>(Html.size()));
  // Reloads before each measurement, so list, indent and alignment each start from the plain
  // document instead of adding up as in QtFormatTimes.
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

// Position counts characters of the loaded document, with one for each block separator, not bytes
// of the HTML. It must lie inside the document. The time is that of the insertion alone, without
// running the event loop.
double QtInsertHtmlTime(const std::string& Html, const std::string& Fragment, int Position, int Runs) {
  App();
  QTextEdit edit;
  edit.resize(800, 600);
  edit.show();
  const QString html = QString::fromUtf8(Html.data(), static_cast<int>(Html.size()));
  const QString fragment = QString::fromUtf8(Fragment.data(), static_cast<int>(Fragment.size()));
  std::vector<double> t;
  for (int run = 0; run < Runs; ++run) {
    edit.setHtml(html);
    QApplication::processEvents();
    QTextCursor c(edit.document());
    c.setPosition(Position);
    t.push_back(Seconds([&] { c.insertHtml(fragment); }));
  }
  return MedianOf(t);
}

struct TQtLongDocument::TImpl {
  QTextEdit Edit;
};

namespace {

// After an edit QTextEdit lays out again only what it paints: the rest of
// the document keeps estimated places (a Down below the view then moves
// through lines never placed, without scrolling). The rows that read the
// layout (the clicks, Up and Down) run on the whole document laid out, as
// the editor's always is.
void LayOutWhole(QTextEdit& E) {
  QTextDocument* d = E.document();
  // Marking the whole range as changed makes the layout place it again; the event loop then
  // finishes pending work before the caller starts its clock.
  d->markContentsDirty(0, d->characterCount());
  QApplication::processEvents();
}

}  // namespace

TQtLongDocument::TQtLongDocument(const std::string& Html) {
  App();
  FImpl = std::make_unique<TImpl>();
  QTextEdit& e = FImpl->Edit;
  e.resize(800, 600);
  e.show();
  e.setHtml(QString::fromUtf8(Html.data(), static_cast<int>(Html.size())));
  // Edit depends on the undo stack to restore the document after each run.
  e.document()->setUndoRedoEnabled(true);
  QApplication::processEvents();
}

// Defaulted here, where TImpl is complete, as unique_ptr needs the full type to delete it.
TQtLongDocument::~TQtLongDocument() = default;

bool TQtLongDocument::Loaded() const { return FImpl != nullptr; }

TEditSamples TQtLongDocument::Edit(TLongEdit Edit, TLongPlace Place, int Runs, const std::string& Fragment) {
  QTextEdit& e = FImpl->Edit;
  QTextDocument* d = e.document();
  const QString fragment = QString::fromUtf8(Fragment.data(), static_cast<int>(Fragment.size()));
  TEditSamples r;
  // The paint of what the key invalidated, as the event loop delivers it,
  // after the view scrolled to the cursor.
  auto painted = [&](auto Step) {
    return Seconds([&] {
      Step();
      e.ensureCursorVisible();
      QApplication::processEvents();
    });
  };
  for (int run = 0; run < Runs; ++run) {
    const int n = d->blockCount();
    // The start is block 1, not 0, so that Backspace has a block before it to join. Delete at the
    // end takes the block before the last, as nothing follows the last one. With 1000 blocks the
    // places are 1, 500 and 999, or 998 for that Delete.
    int number = Place == lpStart ? 1 : Place == lpMiddle ? n / 2 : n - 1;
    if (Edit == leDelete && Place == lpEnd) number = n - 2;
    const QTextBlock block = d->findBlockByNumber(std::max(0, number));
    QTextCursor c(d);
    // Backspace starts at the block's first position, the other edits after its last character:
    // position 40 and length 11 give 50. Backspace and Delete therefore both remove a separator
    // and join two blocks.
    c.setPosition(Edit == leBackspace ? block.position() : block.position() + std::max(0, block.length() - 1));
    // Bold needs a range, so the block's first word is selected.
    if (Edit == leBold) {
      c.setPosition(block.position());
      c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    }
    // Scrolled and painted before timing, so that the sample holds only the paint caused by the
    // edit.
    e.setTextCursor(c);
    e.ensureCursorVisible();
    e.viewport()->repaint();
    QApplication::processEvents();
    r.Edit.push_back(painted([&] {
      QTextCursor k = e.textCursor();
      switch (Edit) {
        case leChar: k.insertText("x"); break;
        case leEnter: k.insertBlock(); break;
        case leBackspace: k.deletePreviousChar(); break;
        case leDelete: k.deleteChar(); break;
        case leBold: {
          QTextCharFormat f;
          f.setFontWeight(QFont::Bold);
          k.mergeCharFormat(f);
          break;
        }
        case leList: k.createList(QTextListFormat::ListDisc); break;
        case leIndent: {
          QTextBlockFormat f;
          // One level more than the block has now; the undo brings the old level back before the
          // next run.
          f.setIndent(k.blockFormat().indent() + 1);
          k.mergeBlockFormat(f);
          break;
        }
        case leCenter: {
          QTextBlockFormat f;
          f.setAlignment(Qt::AlignHCenter);
          k.mergeBlockFormat(f);
          break;
        }
        case leHeading: {
          // A heading: the block's level, and its text large and bold.
          k.beginEditBlock();
          QTextBlockFormat f;
          f.setHeadingLevel(2);
          k.mergeBlockFormat(f);
          k.select(QTextCursor::BlockUnderCursor);
          QTextCharFormat g;
          g.setFontWeight(QFont::Bold);
          g.setFontPointSize(18);
          k.mergeCharFormat(g);
          k.endEditBlock();
          break;
        }
        case lePaste: k.insertHtml(fragment); break;
      }
      // Hands the moved cursor back to the view, so that ensureCursorVisible scrolls to where the
      // edit ended.
      e.setTextCursor(k);
    }));
    r.Undo.push_back(painted([&] { d->undo(); }));
  }
  return r;
}

std::vector<double> TQtLongDocument::Clicks(int Points) {
  QTextEdit& e = FImpl->Edit;
  LayOutWhole(e);
  QScrollBar* bar = e.verticalScrollBar();
  const int max = bar->maximum();
  std::vector<double> t;
  for (int i = 0; i < Points; ++i) {
    // Scrolling and its paint happen before the clock starts, unlike in QtTextTimes; the sample
    // holds the hit test, the cursor change and its paint.
    bar->setValue(max * i / Points);
    QApplication::processEvents();
    t.push_back(Seconds([&] {
      e.setTextCursor(e.cursorForPosition(QPoint(100 + (i % 5) * 100, 300)));
      QApplication::processEvents();
    }));
  }
  return t;
}

std::vector<double> TQtLongDocument::Lines(int Lines, bool Down) {
  QTextEdit& e = FImpl->Edit;
  QTextDocument* d = e.document();
  LayOutWhole(e);
  // The view starts on the far side of the move: the cursor scrolls in at
  // the edge it moves towards, and every move scrolls a line.
  QScrollBar* bar = e.verticalScrollBar();
  bar->setValue(Down ? bar->minimum() : bar->maximum());
  QApplication::processEvents();
  QTextCursor c(d);
  c.setPosition(d->findBlockByNumber(d->blockCount() / 2).position());
  e.setTextCursor(c);
  e.ensureCursorVisible();
  QApplication::processEvents();
  std::vector<double> t;
  // Adds a sample even when the cursor can no longer move, so Lines should not exceed the lines
  // between the middle block and the document's edge.
  for (int i = 0; i < Lines; ++i)
    t.push_back(Seconds([&] {
      e.moveCursor(Down ? QTextCursor::Down : QTextCursor::Up);
      QApplication::processEvents();
    }));
  return t;
}
#else
// The stubs keep callers building without Qt. An empty {} takes the header's initialisers, so
// times come back as -1 and sample lists empty.
double QtInsertHtmlTime(const std::string&, const std::string&, int, int) { return -1; }
TQtBlockTimes QtBlockTimes(const std::string&, int) { return {}; }
TQtTypingTimes QtTypingTimes(const std::string&, int, bool) { return {}; }
TQtTextTimes QtTextTimes(const std::string&, int) { return {}; }
TQtFormatTimes QtFormatTimes(const std::string&, int) { return {}; }
TQtDeleteTimes QtDeleteTimes(const std::string&, int, int) { return {}; }
struct TQtLongDocument::TImpl {};
TQtLongDocument::TQtLongDocument(const std::string&) {}
TQtLongDocument::~TQtLongDocument() = default;
// Lets a caller tell this build from a real one before it reads samples.
bool TQtLongDocument::Loaded() const { return false; }
TEditSamples TQtLongDocument::Edit(TLongEdit, TLongPlace, int, const std::string&) { return {}; }
std::vector<double> TQtLongDocument::Clicks(int) { return {}; }
std::vector<double> TQtLongDocument::Lines(int, bool) { return {}; }
#endif

}  // namespace ht::bench
