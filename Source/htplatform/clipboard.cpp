/*
 * Puts HTML, text and images on the clipboard and reads them back, one named format at a time. The
 * setters keep the store open through a guard object and pass the results of their calls to Check,
 * which turns a failure into an exception. The getters first ask whether a format is present and
 * return an empty result when it is not. Text formats are decoded into a String, while image data
 * is handed on as bytes.
 */
#include "htplatform/clipboard.h"

#include "base/exceptions.h"
#include "framework/clipboard.h"
#include "htcanvas/attributes.h"
#include "htplatform/clipformats.h"
#include "htutils/codepages.h"

namespace ht {

namespace {

// Borrows the bytes without copying, so B must outlive the view. Callers may pass a temporary
// because it lives until the end of the full expression, after the conversion has run.
std::string_view View(const TClipboardBytes& B) {
  return std::string_view(reinterpret_cast<const char*>(B.data()), B.size());
}

TClipboardBytes ZeroTerminated(std::string_view S) {
  TClipboardBytes B(S.begin(), S.end());
  B.push_back(0);
  return B;
}

// The block up to its first zero byte (the whole block without one).
std::string_view UpToZero(const TClipboardBytes& B) {
  std::string_view S = View(B);
  return S.substr(0, S.find('\0'));
}

bool Has(const char* Format) { return Clipboard().HasFormat(Format); }

// A failed read gives an empty block instead of an exception, and drops anything GetData had
// already written.
TClipboardBytes Data(const char* Format) {
  TClipboardBytes B;
  if (!Clipboard().GetData(Format, B)) B.clear();
  return B;
}

// Opens the clipboard and closes it on every exit; a failed close raises
// only where nothing else is being raised.
class TOpenClipboard {
 public:
  // When Check raises here the object was never constructed, so the destructor does not run and no
  // Close follows a failed Open.
  TOpenClipboard() { THtClipboard::Check(Clipboard().Open()); }
  // Destructors are noexcept by default; without noexcept(false) a raise from Check would end the
  // program.
  ~TOpenClipboard() noexcept(false) {
    bool Closed = Clipboard().Close();
    if (std::uncaught_exceptions() == FUncaught) THtClipboard::Check(Closed);
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;

 private:
  // Comparing counts, not testing for zero, lets a guard created during another exception's
  // unwinding still report its own failed close.
  int FUncaught = std::uncaught_exceptions();
};

}  // namespace

bool THtClipboard::Check(bool Result) {
  if (!Result) {
    TClipboardStore& C = Clipboard();
    RaiseOSError(C.LastError, Latin1ToString(C.LastErrorText));
  }
  return Result;
}

void THtClipboard::SetHTML(const String& AHTML, const String& AText, const String& ASourceFile) {
  TOpenClipboard Open;
  RawByteString Payload = AHTML.empty() ? RawByteString() : HtmlClipboardPayload(AHTML, ASourceFile);
  RawByteString Ansi = StringToAnsi(AText);
  // Both conversions come before this call, so an exception in them leaves the previous contents
  // in place. With AHTML and AText both empty, the clipboard just ends up cleared.
  Check(Clipboard().Empty());
  if (!Payload.empty()) Check(Clipboard().SetData(SHTMLFormat, ZeroTerminated(Payload)));
  if (!Ansi.empty()) Check(Clipboard().SetData(CF_TEXT, ZeroTerminated(Ansi)));
  if (!AText.empty()) {
    String Text = AText;
    // Multi-line text ends with a line break in the UTF-16 format only.
    if (Pos(u"\r\n", Text) > 0 && (Text.size() < 2 || Text.substr(Text.size() - 2) != u"\r\n"))
      Text += u"\r\n";
    TClipboardBytes B;
    B.reserve(2 * Text.size() + 2);
    // Low byte first: U+20AC is stored as AC 20. The terminator is a whole 16-bit unit, hence two
    // zero bytes.
    for (Char C : Text) {
      B.push_back(static_cast<uint8_t>(C & 0xFF));
      B.push_back(static_cast<uint8_t>(C >> 8));
    }
    B.push_back(0);
    B.push_back(0);
    Check(Clipboard().SetData(CF_UNICODETEXT, B));
  }
}

void THtClipboard::SetImage(THtImage* AImage) {
  if (!AImage || !AImage->EnsureDecoded()) return;
  THtBytes Bytes = AImage->GetImageBytes();
  if (Bytes.empty()) return;
  const char* Format = nullptr;
  switch (AImage->ImageType) {
    case 2:
      // A BMP file goes on as the device-independent bitmap: the file less
      // its 14-byte file header.
      if (Bytes.size() <= 14) return;
      // The size test above keeps the range inside the buffer; a 70-byte file leaves 56 bytes.
      Bytes.erase(Bytes.begin(), Bytes.begin() + 14);
      Format = CF_DIB;
      break;
    case 3: Format = "JPEG"; break;
    case 4: Format = "PNG"; break;
    case 5: Format = "GIF"; break;
    default: return;
  }
  // Opened only now, so the early returns above never touch the clipboard.
  TOpenClipboard Open;
  Check(Clipboard().SetData(Format, Bytes));
}

bool THtClipboard::HasHTML() { return Has(SHTMLFormat); }
bool THtClipboard::HasText() { return Has(CF_UNICODETEXT) || Has(CF_TEXT); }
bool THtClipboard::HasRTF() { return Has(SRTFFormat); }
bool THtClipboard::HasMathML() { return Has(SMathMLFormat); }
bool THtClipboard::HasEMF() { return Has(CF_METAFILEPICT) || Has(CF_ENHMETAFILE); }

// Image formats that come along with RTF do not count as an image.
bool THtClipboard::HasImage() {
  for (const char* F : {CF_BITMAP, CF_DIB, "PNG", "JPEG", "JPG", "GIF"})
    if (Has(F)) return !HasRTF();
  return false;
}

String THtClipboard::GetHTML() {
  if (!HasHTML()) return String();
  return UTF8ToString(UpToZero(Data(SHTMLFormat)));
}

String THtClipboard::GetRTF() {
  if (!HasRTF()) return String();
  return UTF8ToString(UpToZero(Data(SRTFFormat)));
}

String THtClipboard::GetMathML() {
  if (!HasMathML()) return String();
  return UTF8ToString(UpToZero(Data(SMathMLFormat)));
}

String THtClipboard::GetText() {
  if (Has(CF_UNICODETEXT)) {
    TClipboardBytes B = Data(CF_UNICODETEXT);
    String S;
    // Stops at the first zero unit and ignores an odd last byte: 41 00 00 00 gives "A".
    for (size_t i = 0; i + 1 < B.size(); i += 2) {
      Char C = static_cast<Char>(B[i] | B[i + 1] << 8);
      if (C == 0) break;
      S += C;
    }
    return S;
  }
  if (Has(CF_TEXT)) return AnsiToString(UpToZero(Data(CF_TEXT)));
  return String();
}

THtBytes THtClipboard::GetImage() {
  for (const char* F : {"JPEG", "PNG", "GIF"})
    if (Has(F)) return Data(F);
  return THtBytes();
}

THtBytes THtClipboard::GetBitmap() {
  if (!Has(CF_DIB)) return THtBytes();
  return DIBToBMP(View(Data(CF_DIB)));
}

THtBytes THtClipboard::GetEMF() {
  if (Has(CF_ENHMETAFILE)) return Data(CF_ENHMETAFILE);
  if (Has(CF_METAFILEPICT)) return Data(CF_METAFILEPICT);
  return THtBytes();
}

}  // namespace ht
