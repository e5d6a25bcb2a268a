/*
 * Builds the palette's HTML once and returns the same string on later calls. The style comes
 * first, then the automatic colour's entry, the six theme rows and the standard row, both groups
 * opened by an empty title bar, and last the entry for other colours. The two caption markers stay
 * in place, so the shared string holds no translated text.
 */
#include "editor/hteditcontext/palette.h"

namespace ht {

namespace {
// Six theme rows, then the standard row.
constexpr const char16_t* kSwatches[7][10] = {
    {u"FFFFFF", u"000000", u"EEECE1", u"1F497D", u"4F81BD", u"C0504D", u"9BBB59", u"8064A2", u"4BACC6", u"F79646"},
    {u"F2F2F2", u"7F7F7F", u"DDD9C3", u"C6D9F0", u"DBE5F1", u"F2DCDB", u"EBF1DD", u"E5E0EC", u"DBEEF3", u"FDEADA"},
    {u"D8D8D8", u"595959", u"C4BD97", u"8DB3E2", u"B8CCE4", u"E5B9B7", u"D7E3BC", u"CCC1D9", u"B7DDE8", u"FBD5B5"},
    {u"BFBFBF", u"3F3F3F", u"938953", u"548DD4", u"95B3D7", u"D99694", u"C3D69B", u"B2A2C7", u"92CDDC", u"FAC08F"},
    {u"A5A5A5", u"262626", u"494429", u"17365D", u"366092", u"953734", u"76923C", u"5F497A", u"31859B", u"E36C09"},
    {u"7F7F7F", u"0C0C0C", u"1D1B10", u"0F243E", u"244061", u"632423", u"4F6128", u"3F3151", u"205867", u"974806"},
    {u"C00000", u"FF0000", u"FFC000", u"FFFF00", u"92D050", u"00B050", u"00B0F0", u"0070C0", u"002060", u"7030C0"},
};

// One row: the first writes its swatches with end tags, the others
// self-closed; the standard row ends with a line break inside it.
String Row(int Index) {
  String s = u"<div class=\"colors colors2\">";
  for (int i = 0; i < 10; ++i) {
    s += u"\r\n <div style=\"background-color: #";
    // All seventy swatches share the id "c", so only the background colour tells one from another.
    s += kSwatches[Index][i];
    s += Index == 0 ? u"\" id=\"c\"></div>" : u"\" id=\"c\"/>";
  }
  if (Index == 6) s += u"<br/>";
  s += u"\r\n</div>";
  return s;
}
}  // namespace

const String& ColorPaletteTemplate() {
  // Built on the first call. ColorPaletteStyle is a constant array defined elsewhere, so it is
  // ready even if that call comes during start-up.
  static const String text = [] {
    String s = ColorPaletteStyle;
    s += u"\r\n<div class=\"colors auto\" id=\"auto\"><div style=\"width: 14px; height: 14px; "
         u"background-color: #000\"/>&nbsp;<%AUTO_COLOR%></div>";
    s += u"\r\n<div class=\"title\"></div>";
    for (int r = 0; r < 6; ++r) s += u"\r\n" + Row(r);
    s += u"\r\n<div class=\"title\"></div>";
    s += u"\r\n" + Row(6);
    s += u"\r\n<div class=\"auto colors\" id=\"other\"><%OTHER_COLORS%></div>";
    return s;
  }();
  return text;
}

}  // namespace ht
