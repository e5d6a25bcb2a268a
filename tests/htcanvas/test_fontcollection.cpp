/*
 * Checks how a font collection turns a request into a text key and hands out one shared font per
 * key, how it handles long and generic family names and an unreadable font file, and how an image
 * list finds and frees its entries. The collection owns its fonts, so the tests hold plain
 * pointers that are good only while it lives.
 */
#include <gtest/gtest.h>

#include <memory>

#include "htcanvas/htcanvas.h"
#include "support/measure_canvas.h"

namespace ht {
namespace {

TEST(FontCollection, EqualRequestsShareOneFont) {
  std::unique_ptr<THtFontCollection> fc(
      test::TMeasureCanvas::StaticClass()->CreateFontCollection());
  THtFont* a = fc->GetFont(u"Arial", 16, THtFontStyles{hfsBold});
  THtFont* b = fc->GetFont(u"arial", 16, THtFontStyles{hfsBold, hfsUnderline});
  EXPECT_EQ(a, b);
  // The first request had no underline. A hit with other decoration changes the shared font
  // itself, so whoever already holds the pointer sees the new style.
  EXPECT_TRUE(a->Style().Contains(hfsUnderline));
  EXPECT_TRUE(a->Is<test::TMeasureFont>());
  EXPECT_EQ(a->Owner(), fc.get());
  EXPECT_EQ(fc->GetFont(u"Arial", 16.004f, {hfsBold}), a);
  EXPECT_NE(fc->GetFont(u"Arial", 16, {hfsItalic}), a);
  EXPECT_NE(fc->GetFont(u"Arial", 16, {hfsBold}, {u"liga"}), a);
  EXPECT_EQ(fc->Count(), 3);
}

TEST(FontCollection, KeyRules) {
  struct {
    const char16_t* family;
    float size;
    THtFontStyles style;
    std::vector<String> features;
    // The last character of the key packs the style bits: bold, italic and light give 19 = 16 + 2
    // + 1, while underline and strikeout add nothing.
    String key;
  } cases[] = {
      {u"Arial", 16, {}, {}, String(u"arial|16|") + Char(0)},
      {u"Arial", 16.004f, {}, {}, String(u"arial|16|") + Char(0)},
      {u"Arial", 10.5f, {}, {}, String(u"arial|10.5|") + Char(0)},
      {u"Arial", 0.75f, {}, {}, String(u"arial|.75|") + Char(0)},
      {u"X", 12, {hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight}, {},
       String(u"x|12|") + Char(19)},
      {u"X", 12, {hfsUltraLight}, {u"kern", u"liga 0"}, String(u"x|12|") + Char(32) + u"|kern|liga 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FontCollectionKey(c.family, c.size, c.style, c.features), c.key);
}

TEST(FontCollection, LongFamilyNames) {
  THtFontCollection fc(THtCanvas::StaticClass(), true);
  // The font's family is cut to 31 characters but the key keeps all 40, so long names that differ
  // only near the end stay separate fonts.
  const String family = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40 characters
  THtFont* f = fc.GetFont(family, 12, {});
  EXPECT_EQ(f->Family(), family.substr(0, 31));
  EXPECT_EQ(f->FontKey().substr(0, 41), u"abcdefghijklmnopqrstuvwxyzabcdefghijklmn|");
  EXPECT_TRUE(fc.Shared());
  // Generic families resolve through the canvas class.
  EXPECT_EQ(fc.GetFont(u"serif", 12, {})->RealName, u"Times New Roman");
  TStringList families;
  families.Add(u"serif");
  fc.GetFamilies(families);
  EXPECT_EQ(families.Count(), 2);
}

TEST(FontCollection, MissingFontFileIsIgnored) {
  THtFontCollection fc(THtCanvas::StaticClass(), false);
  EXPECT_NO_THROW(fc.AddFontFile(u"X", u"/nonexistent/dir/font.ttf"));
  EXPECT_TRUE(fc.FontDataBytes().empty());
}

TEST(Images, FindAndFree) {
  THtImage borrowed;
  borrowed.Borrowed = true;
  {
    THtImages images;
    images.AddObject(u"http://x/b.png", new THtImage());
    // This object lives on the stack, so the list must not delete it.
    images.AddObject(u"http://x/A.png", &borrowed);
    images.AddObject(u"http://x/c.png", new THtImage());
    EXPECT_EQ(images.FindImage(u"http://x/a.PNG"), &borrowed);
    EXPECT_NE(images.FindImage(u"http://x/c.png"), nullptr);
    EXPECT_EQ(images.FindImage(u"http://x/d.png"), nullptr);
  }  // frees the two owned images; the borrowed one stays
  EXPECT_FALSE(borrowed.Loaded);
}

}  // namespace
}  // namespace ht
