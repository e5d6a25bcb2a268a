// The clipboard service: HTML (in the HTML payload of clipformats.h), text,
// RTF, MathML and images to and from the system clipboard. Stateless: each
// call opens the clipboard and closes it again, so calls must not nest.
// Main thread only.
#pragma once

#include "base/ustring.h"
#include "htcanvas/canvastypes.h"

namespace ht {

class THtImage;

inline constexpr char SHTMLFormat[] = "HTML Format";
inline constexpr char SRTFFormat[] = "Rich Text Format";
inline constexpr char SMathMLFormat[] = "MathML";

class THtClipboard {
 public:
  // Replaces the clipboard's content with the HTML (when not empty), the
  // text in the ANSI code page and the text in UTF-16.
  static void SetHTML(const String& AHTML, const String& AText, const String& ASourceFile);
  // Adds a decoded image's encoded bytes (JPEG, PNG, GIF; a BMP as the
  // device-independent bitmap) to what the clipboard holds.
  static void SetImage(THtImage* AImage);

  static bool HasHTML();
  static bool HasText();
  // Pictures count only without RTF: content that also offers RTF is text.
  static bool HasImage();
  static bool HasRTF();
  static bool HasMathML();
  static bool HasEMF();

  // The whole HTML payload, header included; "" when absent.
  static String GetHTML();
  static String GetText();
  static String GetRTF();
  static String GetMathML();
  // The first of JPEG, PNG, GIF as it is stored.
  static THtBytes GetImage();
  // The device-independent bitmap as a BMP file.
  static THtBytes GetBitmap();
  static THtBytes GetEMF();

  // The failure check around clipboard calls: False raises EOSError.
  static bool Check(bool Result);
};

}  // namespace ht
