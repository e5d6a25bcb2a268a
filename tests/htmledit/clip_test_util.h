// Clipboard content placed on the headless clipboard the way another
// program would put it there, and read back.
#pragma once

#include <map>
#include <string>

#include "base/ustring.h"
#include "framework/bitmap.h"
#include "framework/clipboard.h"
#include "framework/codecs.h"

namespace ht::test {

inline TClipboardBytes Utf8Bytes(const String& S) {
  const std::string u = StringToUTF8(S);
  return TClipboardBytes(u.begin(), u.end());
}

inline TClipboardBytes Utf16Bytes(const String& S) {
  TClipboardBytes b;
  for (Char c : S) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// A browser's "HTML Format" payload around Fragment; Before goes between
// the body tag and the start marker.
inline String BrowserPayload(const String& Fragment, const String& Source, const String& Before = String()) {
  return u"Version:0.9\r\nStartHTML:000000\r\nEndHTML:000000\r\nStartFragment:000000\r\nEndFragment:000000\r\n"
         u"SourceURL:" + Source + u"\r\n<html><body>\r\n" + Before + u"<!--StartFragment-->" + Fragment +
         u"<!--EndFragment-->\r\n</body>\r\n</html>";
}

inline void PlaceClip(std::map<std::string, TClipboardBytes> Formats) {
  SetClipboard(nullptr);
  HeadlessClipboard()->Place(std::move(Formats));
}

inline String ClipUtf8(const std::string& Format) {
  auto c = HeadlessClipboard()->Content();
  auto it = c.find(Format);
  if (it == c.end()) return String();
  std::string s(it->second.begin(), it->second.end());
  while (!s.empty() && s.back() == 0) s.pop_back();
  return UTF8ToString(s.c_str());
}

inline String ClipUtf16() {
  auto c = HeadlessClipboard()->Content();
  auto it = c.find(CF_UNICODETEXT);
  String s;
  if (it == c.end()) return s;
  for (size_t i = 0; i + 1 < it->second.size(); i += 2) {
    Char ch = static_cast<Char>(it->second[i] | it->second[i + 1] << 8);
    if (!ch) break;
    s += ch;
  }
  return s;
}

// A small real picture.
inline TClipboardBytes PngBytes(int W = 3, int H = 2) {
  TBitmap b(W, H);
  return EncodePNG(b);
}

}  // namespace ht::test
