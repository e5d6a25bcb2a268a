// The framework printer and print dialog. The printer's device is a cairo
// PDF surface writing to a file or a stream the host sets (A4 portrait by
// default); device pixels are 72 / dpi points. The dialog is headless: it
// answers what the host set, or what its OnExecute handler says. A native
// print service fills the same interface with its own pages.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/classes.h"
#include "base/object.h"
#include "base/stream.h"
#include "base/ustring.h"
#include "framework/canvas.h"

namespace ht {

class TPdfSurface;

enum TPrintRange { prAllPages, prSelection, prPageNums };

class TPrinter : public TObject {
  HT_SIMPLE_CLASS(TPrinter)
 public:
  TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;
  ~TPrinter() override;

  // Starts a document (its first page); raises EPrinter while printing.
  virtual void BeginDoc();
  virtual void NewPage();
  // Ends the document and writes its last bytes; Printing is False after
  // it even when writing failed.
  virtual void EndDoc();
  bool Printing() const { return FPrinting; }

  // The resolutions the active printer offers, in dots per inch.
  std::vector<int> Resolutions{1200};
  // Chooses the offered resolution nearest to X x Y (the printer keeps one
  // resolution for both axes).
  void SelectResolution(int X, int Y);
  int CurrentResolution() const { return FResolution; }

  // The page in device pixels at the current resolution.
  int PageWidth() const;
  int PageHeight() const;
  // The drawing canvas of the current page; nil outside a document.
  TCanvas* Canvas() const;

  String Title;
  // Paper size in points (A4 portrait by default).
  double PaperWidthPt = 210 / 25.4 * 72;
  double PaperHeightPt = 297 / 25.4 * 72;
  // The output: the stream when set (not owned), else the file; with
  // neither the document is discarded.
  TStream* OutputStream = nullptr;
  String FileName;
  // Runs once EndDoc has closed the output (a native print service sends
  // the written file on to the printer chosen in its dialog).
  std::function<void(TPrinter& Printer)> OnDocumentWritten;

 private:
  bool FPrinting = false;
  int FResolution = 1200;
  std::unique_ptr<TFileStream> FFile;
  std::unique_ptr<TPdfSurface> FSurface;
};

HT_EXCEPTION_CLASS(EPrinter, Exception)

// The process's printer, made on first use.
TPrinter* Printer();
// Replaces the process's printer (owned from now on); nil goes back to a
// default printer made on next use.
void SetPrinter(TPrinter* APrinter);

// A component, so that a stored window can hold one.
class TPrintDialog : public TComponent {
  HT_SIMPLE_CLASS(TPrintDialog)
 public:
  explicit TPrintDialog(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  // Shows the dialog; True when the user confirmed. Headless, it answers
  // OnExecute's verdict, or Confirm without a handler.
  virtual bool Execute();

  int MinPage = 0;
  int MaxPage = 0;
  TPrintRange PrintRange = prAllPages;
  int FromPage = 0;
  int ToPage = 0;
  bool Confirm = true;
  std::function<bool(TPrintDialog& Dialog)> OnExecute;
};

}  // namespace ht
