// The print preview's logic, independent of any window: a paged print
// document shown as page pictures in a large preview panel and a thumbnail
// strip, with zoom, pages per sheet, a one-row column view, navigation,
// saving, search in the recorded pages (previewsearch.cpp) and the pointer
// work of page selection, page dragging and text moving (previewpointer.cpp).
//
// Everything visible is HTML in three host panels; every page picture is
// the vector picture of a recorded page, handed out by GetPageImage.
//
// Pages and sheets: with several pages per sheet, Page, SetPage and
// ChangePage count sheets; the blend arrays, the page pictures and the
// search count pages. A sheet is dimmed when all of its pages are.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/object.h"
#include "base/ustring.h"
#include "framework/controltypes.h"
#include "htcanvas/canvastypes.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"

namespace ht {

class THtCanvas;
class THtDocument;
class THtImage;
class THtMetaCanvasRec;
class THtMetaList;
class THtMetaTextRec;
class THtPanel;
class TElement;

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// One search hit: the text run, its rectangle on the page after the
// recorded transformations, and its page.
class TMetaSearchRec : public TObject {
  HT_SIMPLE_CLASS(TMetaSearchRec)
 public:
  String Meta;
  TRectF R;
  int Page = 0;
  // The first record's own left and top, where the paint hook meets it.
  TPointF RecordPos;
};

class TMetaSearch : public TObject {
  HT_SIMPLE_CLASS(TMetaSearch)
 public:
  TMetaSearch();
  ~TMetaSearch() override;
  TMetaSearchRec* Add(const String& s1, const TRectF& R1, int APage, TElement* E);
  int Count() const { return L->Count(); }
  TMetaSearchRec* Item(int Index) const;

  THtObjectList* L;  // owns its records
  bool Found = false;
  TRectF R;
  int Page = 0;
};

class THtPreviewController : public TObject {
  HT_SIMPLE_CLASS(THtPreviewController)
 public:
  // Create: wires the panels' image, click, pointer and link events.
  THtPreviewController(THtPanel* APreviewPanel, THtPanel* AThumbPanel, THtPanel* ASearchPanel);
  // Destroy: the panels let go of the page pictures, then the print
  // document is freed.
  void BeforeDestruction() override;

  // --- virtual operations, in slot order ---
  virtual void SetPage(int Value);
  virtual void GeneratePreview();
  virtual void ChangePage(int Value, bool ChangeRow);
  virtual void Print();
  // Filled by the window's controller; the base raises the abstract error.
  virtual void PageSetup();
  virtual void SaveAs(const String& AFormat);
  virtual void OpenBrowser();
  virtual void ShowSearch();
  virtual void ShowThumbnails();

  // --- properties ---
  int Zoom() const { return FZoom; }
  void SetZoom(int Value);
  bool ColumnMode() const { return FColumnMode; }
  void SetColumnMode(bool Value);
  int Page() const { return FPage; }
  THtDocument* PrintDoc() const { return FPrintDoc; }
  // Takes ownership of Value; the previous document is the caller's.
  void SetPrintDoc(THtDocument* Value);
  const String& SearchText() const { return FSearchText; }
  void SetSearchText(const String& Value);
  int Merge() const { return FMerge; }
  void SetMerge(int Value);

  // --- preview ---
  THtImage* GetPageImage(THtDocument* Sender, const String& Url, TElement* Element);
  TSize PreviewArea();
  void BlendPages(const std::vector<bool>& Flags, int High);
  void BlendPagesforSearch();
  void BlendPagesforSelection();
  TElement* GetPageAt(const TPoint& P);
  TElement* GetPageImageAt(const TPoint& P);
  // Raises the exporter's or the file's error; "CSV" of a document without
  // a table raises before anything is written.
  void SavetoFile(const String& AFormat, const String& AFileName, const String& AReport);
  // Pages on one sheet, and sheets in the preview.
  int PagesPerSheet() const;
  int SheetCount() const;

  // --- search (previewsearch.cpp) ---
  void NavigateSearch(TElement* E);
  void SearchUrlClick(TObject* Sender);
  void DrawMetaRecord(THtMetaCanvasRec* Sender, THtCanvas* Canvas, float AOpacity, int APage);

  // --- selection and pointer (previewpointer.cpp) ---
  void TogglePageSelection(TElement* ThumbElement, TElement* PreviewElement);
  void ClearSelection();
  void SetSelectedPages();
  void ThumbElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  void PreviewElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  void PreviewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void PreviewMouseMove(TObject* Sender, TShiftState Shift, float X, float Y);
  void PreviewMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled);

  const std::vector<bool>& SearchPagesBlend() const { return FSearchPagesBlend; }
  const std::vector<bool>& SelectionBlend() const { return FSelectionBlend; }
  THtMetaTextRec* MovingText() const { return FMovingText; }
  TElement* DragPage() const { return FDragPage; }

 private:
  // The window's controller moves the current sheet without scrolling.
  friend class THtFMXPreviewController;
  int FMerge = 0;
  int FZoom = 100;
  int FPage = 0;
  bool FColumnMode = false;
  THtDocument* FPrintDoc = nullptr;  // owned
  std::vector<bool> FSearchPagesBlend;
  std::vector<bool> FSelectionBlend;
  String FSearchText;
  THtMetaTextRec* FMovingText = nullptr;
  TPoint FMovingTextScreenPos;
  TPointF FMovingTextPos;
  TElement* FDragPage = nullptr;
  TPoint FDragPageStart;
  // The preview document FDragPage belongs to (the panel's build count).
  int FDragPageDoc = 0;

 public:
  THtPanel* PreviewPanel;
  THtPanel* ThumbPanel;
  THtPanel* SearchPanel;
  TCSSOrientation Orientation = coDefault;
  TCSSOrientation MultipageOrientation = coDefault;
  String PageSize;
  int HPages = 1, VPages = 1;
  int SelectedCount = 0;
  int HighlightPage = 0;
  TRectF HighlightRect;
  bool ScaletoFit = false;
  bool PageMoved = false;
  bool TextMovingEnabled = false;

 private:
  THtDocument* PreviewDoc() const;
  THtDocument* ThumbDoc() const;
  // The scale of the preview document's surface scene (1 without one).
  float PreviewScale() const;
  // The sheet's div among the container's children, nil when absent.
  TElement* SheetDiv(int Index) const;
  // Forgets the references into the print document and the preview HTML.
  void ForgetPointerTargets();
  // Selection flags off and count 0, without touching the panels.
  void ResetSelectionState();
  void Search();
  // Adds the hits of one recorded page; True when it has any. The records
  // of a hit that spans several go into FRunHits for the paint hook.
  bool SearchPage(THtMetaList* Meta, int APage, TMetaSearch& Hits);
  String HitListHTML(const TMetaSearch& Hits) const;

  // The current hit's own record position (the hook meets records there).
  TPointF FHighlightRecPos{-1e30f, -1e30f};
  // A PDF is being written: the paint hook marks nothing.
  bool FExporting = false;
  // Records of hits that span several records (joined runs).
  std::unordered_set<const THtMetaCanvasRec*> FRunHits;
};

}  // namespace ht
