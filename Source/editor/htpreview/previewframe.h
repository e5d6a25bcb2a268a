// The print preview window: a frame with the thumbnail and search panels in
// a tab control on the left, the large preview panel on the right, the
// dialogs and two timers; the controller bound to it; the modal form that
// hosts it with the floating toolbar; and the two ShowPreview procedures.
#pragma once

#include <vector>

#include "editor/htpreview/previewcontroller.h"
#include "framework/containers.h"
#include "framework/forms.h"

namespace ht {

class TEdit;
class THtCanvasClass;
class THtEditContextPanel;
class TPageSetupDialog;
class TPrintDialog;
class TSaveDialog;
class THtPreviewFrameFMX;

// The controller of the preview window: its dialogs, tabs and the
// toolbar's page number.
class THtFMXPreviewController : public THtPreviewController {
  HT_SIMPLE_CLASS(THtFMXPreviewController)
 public:
  explicit THtFMXPreviewController(THtPreviewFrameFMX* AOwner);
  void ChangePage(int Value, bool ChangeRow) override;
  void Print() override;
  void PageSetup() override;
  // Nothing without a print document or for "E-Mail"; else the save
  // dialog with the format's filter, then the file.
  void SaveAs(const String& AFormat) override;
  // Writes the print document to "temp.htm" and hands it to the desktop;
  // raises EHtPreviewError when no folder takes it or nothing opens it.
  void OpenBrowser() override;
  void ShowSearch() override;
  void ShowThumbnails() override;
  void SetPageLabel(const String& PageLabel);
  // The current sheet without scrolling (the page-number timer's).
  void MoveToSheet(int Value);

  THtPreviewFrameFMX* FOwner;
};

HT_EXCEPTION_CLASS(EHtPreviewError, Exception)

class THtPreviewFrameFMX : public TFrame {
  HT_SIMPLE_CLASS(THtPreviewFrameFMX)
 public:
  explicit THtPreviewFrameFMX(TComponent* AOwner = nullptr);
  // Frees the toolbar, then the controller, then the components.
  void BeforeDestruction() override;

  // Pages the reports (each after AAdditionalStyle and before MarginStyle)
  // into one print document and shows it. The shown document stays until
  // the new one is complete; an error leaves it shown and propagates.
  void Prepare(const String& AReport, THtDocument* ASourceDoc, const String& AAdditionalStyle);
  void Prepare(const std::vector<String>& AReports, THtDocument* ASourceDoc, const String& AAdditionalStyle);

  // --- handlers ---
  void FormKeyDown(TObject* Sender, uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  void PageSetupBtnClick(TObject* Sender);
  void PreviewPanelViewportPositionChange(TObject* Sender);
  void ScrollTimerTimer(TObject* Sender);
  void TabControl1Change(TObject* Sender);
  void SearchEditChange(TObject* Sender);
  void SearchTimerTimer(TObject* Sender);
  // The floating toolbar, shown in its own window owned by the frame's
  // owner, with the page count filled in.
  void CreateToolbar();
  // Moves the toolbar window to the bottom centre of the frame.
  void PlaceToolbar();
  void ToolbarCloseQuery(TObject* Sender, bool& CanClose);

  // --- components, in the order of the definition ---
  TPanel* pnlMain = nullptr;
  TTabControl* TabControl1 = nullptr;
  TTabItem* ThumbnailsPage = nullptr;
  TSplitter* Splitter1 = nullptr;
  THtPanel* ThumbPanel = nullptr;
  TPageSetupDialog* PageSetupDialog1 = nullptr;  // owned
  TPrintDialog* PrintDialog1 = nullptr;          // owned
  TSaveDialog* SaveDialog = nullptr;             // owned
  THtPanel* PreviewPanel = nullptr;
  TTabItem* SearchPage = nullptr;
  THtPanel* SearchPanel = nullptr;
  TTimer* ScrollTimer = nullptr;
  TTimer* SearchTimer = nullptr;
  TRectangle* SearchRect = nullptr;
  TRoundRect* RoundRect1 = nullptr;
  TEdit* SearchEdit = nullptr;

  // --- fields ---
  String Report;
  String MarginStyle;
  String AdditionalStyle;
  std::vector<String> Reports;
  int DPI = 96;
  THtEditContextPanel* Toolbar = nullptr;       // owned
  THtFMXPreviewController* Controller = nullptr;  // owned
  int64_t FPositionSetTime = 0;
  TSize FLastSize;
  TStopwatch FStopWatch;

 private:
  void CreateComponents();
  void SetupPanel(THtPanel* P, bool AAdaptiveZoom);
  // One report paged in its own document on the canvas class, with the
  // events of Source.
  THtDocument* PagedDocument(const THtCanvasClass* ACanvasClass, const String& AReport, THtDocument* Source);
  // Pages across now (1 ... 10), for "+" and "-".
  int PagesAcross();
};

// The window of one preview: a form made without a definition, hosting a
// frame and its floating toolbar.
class THackForm : public TCustomForm {
  HT_SIMPLE_CLASS(THackForm)
 public:
  explicit THackForm(TComponent* AOwner = nullptr) : TCustomForm(AOwner) {}
  static THackForm* CreateNew(TComponent* AOwner, int AWidth, int AHeight, const String& ACaption);
  // Builds the toolbar on first show.
  void DoShow() override;
  // Keeps the toolbar at the bottom centre.
  void SetBoundsF(double ALeft, double ATop, float AWidth, float AHeight) override;

  THtPreviewFrameFMX* PF = nullptr;
};

// A modal preview of a document (its HTML taken with the default
// encoding, the encoding restored afterwards) or of report HTML; returns
// when the window closes. Preparation errors propagate once the form is
// freed. (A namespace of their own: the editor's ShowPreview, which goes
// through the process-wide service, has the same signature.)
namespace previewwindow {
void ShowPreview(THtDocument* ADocument, const String& AAdditionalStyle, const String& ACaption, int AWidth,
                 int AHeight);
void ShowPreview(const String& AReport, const String& AAdditionalStyle, const String& ACaption, int AWidth,
                 int AHeight);
}  // namespace previewwindow

// The folder "Open in browser" writes "temp.htm" to: the folder of
// AProgramFile when it is writable and not under /usr, else the user's
// cache folder for the program ($XDG_CACHE_HOME, else ~/.cache, then the
// program's name), made when missing; "" when no folder takes it.
String PreviewTempFolder(const String& AProgramFile);
// The running program's file.
String ProgramFileName();

// The unit's start-up and shutdown: HtPreview holds a THtPreview between
// them.
void HtPreviewStartup();
void HtPreviewShutdown();

}  // namespace ht
