#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/ustring.h"
#include "htutils/geometry.h"
#include "htutils/urlutils.h"

namespace ht {
namespace {

TEST(StrURL, CombineURL) {
  const String page = u"http://example.com/dir/page.html";
  struct Case {
    String base;
    const char16_t *ref, *expected;
  } cases[] = {
      {page, u"img/a.png", u"http://example.com/dir/img/a.png"},
      {page, u"/x.css", u"http://example.com/x.css"},
      {page, u"//cdn/y.js", u"http://cdn/y.js"},
      {page, u"", u"http://example.com/dir/"},
      {page, u"//http://cdn/y.js", u"http://cdn/y.js"},
      // A protocol-relative reference keeps the page's scheme.
      {u"https://example.com/dir/p.html", u"//cdn/y.js", u"https://cdn/y.js"},
      {u"https://example.com/dir/p.html", u"/x.css", u"https://example.com/x.css"},
      {u"https://example.com", u"/x.css", u"https://example.com/x.css"},
      // A host whose name begins with "http" is still a host.
      {page, u"//httpbin.org/get", u"http://httpbin.org/get"},
      {u"C:/docs/a.html", u"/x.css", u"C:/x.css"},
      {u"C:/docs/a.html", u"b.html", u"C:/docs/b.html"},
      // A base that is a bare file name has that name replaced.
      {u"doxygen.css", u"folderclosed.png", u"folderclosed.png"},
      {u"", u"a.png", u"a.png"},
      {u"/a/b/style.css", u"../img/x.png", u"/a/img/x.png"},
      {u"/a/b/style.css", u"./x.png", u"/a/b/x.png"},
      {u"sub/style.css", u"pic.png", u"sub/pic.png"},
      // Above a relative base the ".." stays; above a root there is nothing.
      {u"sub/style.css", u"../../x.png", u"../x.png"},
      {page, u"../../../x.png", u"http://example.com/x.png"},
      {page, u"a/./b/../c.png", u"http://example.com/dir/a/c.png"},
      {page, u"..", u"http://example.com/"},
      {u"http://example.com", u"x.png", u"http://example.com/x.png"},
      {u"file:///doc/a.html", u"b.png", u"file:///doc/b.png"},
      {u"file:///doc/a.html", u"/c.png", u"file:///c.png"},
      // The base's query and fragment do not carry over.
      {u"http://h/d/p.html?q=1#top", u"x.png", u"http://h/d/x.png"},
      {u"http://h/d/p.html?q=1#top", u"#end", u"http://h/d/p.html?q=1#end"},
      {u"http://h/d/p.html?q=1", u"?r=2", u"http://h/d/p.html?r=2"},
      // A query in the reference is not a path: its dots stay.
      {page, u"a.php?x=../y", u"http://example.com/dir/a.php?x=../y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombineURL(c.base, c.ref), c.expected) << StringToUTF8(c.base) << " + " << StringToUTF8(c.ref);
}

TEST(StrURL, EncodeAndDecode) {
  struct Case {
    const char16_t *text, *encoded;
  } cases[] = {
      {u"a b&\u00e9", u"a+b%26%c3%a9"},
      {u"AZaz09!()*-.\\_~", u"AZaz09!()*-.\\_~"},
      {u"/?=#%", u"%2f%3f%3d%23%25"},
      {u"\u20ac", u"%e2%82%ac"},
      {u"\U0001F600", u"%f0%9f%98%80"},  // a surrogate pair is one code point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(URLEncode(c.text), c.encoded) << StringToUTF8(c.text);
    EXPECT_EQ(URLDecode(c.encoded), c.text) << StringToUTF8(c.encoded);
  }
  // An unpaired surrogate has no UTF-8 form of its own.
  EXPECT_EQ(URLEncode(String(1, Char(0xD800)) + u"a"), u"%ef%bf%bda");

  struct DecodeCase {
    const char16_t *in, *out;
  } decodes[] = {
      {u"%C3%A9", u"\u00e9"},
      {u"100%%", u"100%"},
      {u"%", u"%"},
      {u"abc%4", u"abc%4"},
      {u"%zz", u"%zz"},
      {u"%4g", u"%4g"},
      {u"\u00e9+\u20ac", u"\u00e9 \u20ac"},  // characters that were never encoded
      {u"\U0001F600", u"\U0001F600"},
      {u"%c3", u"\ufffd"},  // broken UTF-8 is replaced, not dropped
  };
  for (const DecodeCase& c : decodes) EXPECT_EQ(URLDecode(c.in), c.out) << StringToUTF8(c.in);
}

TEST(StrURL, CRC32) {
  EXPECT_EQ(StrCRC32(u"abc"), 0xCADBBE3Du);
  EXPECT_EQ(StrCRC32(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(StrCRC32(u""), 0xFFFFFFFFu);
  // Only the low byte of each unit counts.
  EXPECT_EQ(StrCRC32(u"\u0161bc"), 0xCADBBE3Du);
  String withNul = String(u"ab") + Char(0) + u"c";
  EXPECT_EQ(StrCRC32(withNul.c_str()), StrCRC32(u"ab"));
}

TEST(StrGeometry, IntersectionAndContainment) {
  const TRect a{0, 0, 10, 10};
  EXPECT_FALSE(RectsIntersect(a, TRect{10, 0, 20, 10}));  // shared edge only
  EXPECT_FALSE(RectsIntersect(a, TRect{0, 10, 10, 20}));
  EXPECT_TRUE(RectsIntersect(a, TRect{9, 9, 20, 20}));
  EXPECT_FALSE(RectsIntersectF(TRectF{0, 0, 1, 1}, TRectF{1, 0, 2, 1}));
  EXPECT_TRUE(RectsIntersectF(TRectF{0, 0, 1, 1}, TRectF{0.5f, 0.5f, 2, 2}));
  EXPECT_TRUE(RectInRect(a, a));
  EXPECT_TRUE(RectInRect(TRect{2, 2, 3, 3}, a));
  EXPECT_FALSE(RectInRect(TRect{-1, 2, 3, 3}, a));

  EXPECT_EQ(IntersectRectF(TRectF{0, 0, 10, 10}, TRectF{5, -5, 20, 8}), (TRectF{5, 0, 10, 8}));
  // Disjoint rectangles give an inverted result, left for the caller to test.
  TRectF inv = IntersectRectF(TRectF{0, 0, 1, 1}, TRectF{5, 5, 6, 6});
  EXPECT_GT(inv.Left, inv.Right);

  const TRectF r{0, 0, 10, 10};
  EXPECT_TRUE(RectFContainsPoint(r, TPoint{0, 0}));
  EXPECT_FALSE(RectFContainsPoint(r, TPoint{10, 5}));
  EXPECT_FALSE(RectFContainsPoint(r, TPoint{5, 10}));
  EXPECT_TRUE(RectFContainsPointF(r, TPointF{9.99f, 9.99f}));
  EXPECT_FALSE(RectFContainsPointF(r, TPointF{-0.01f, 5}));
}

TEST(StrGeometry, RoundingAndConversion) {
  EXPECT_EQ(RoundRectF(TRectF{0.5f, 1.5f, 2.5f, -0.5f}), (TRect{0, 2, 2, 0}));  // halves to even
  EXPECT_EQ(RoundRectF(TRectF{0.6f, -1.6f, 3.49f, 7}), (TRect{1, -2, 3, 7}));
  EXPECT_EQ(RoundPointF(TPointF{-2.5f, 3.5f}), (TPoint{-2, 4}));
  // Out of the integer range: clamped, never undefined.
  EXPECT_EQ(RoundPointF(TPointF{1e10f, -1e10f}), (TPoint{INT32_MAX, INT32_MIN}));
  EXPECT_EQ(RoundPointF(TPointF{NAN, 1}), (TPoint{0, 1}));
  EXPECT_EQ(RectToRectF(TRect{1, -2, 3, 4}), (TRectF{1, -2, 3, 4}));
  EXPECT_EQ(PointToPointF(TPoint{-7, 8}), (TPointF{-7, 8}));
  EXPECT_EQ((TRect{1, 2, 11, 7}).Width(), 10);
  EXPECT_EQ((TRect{1, 2, 11, 7}).Height(), 5);
}

}  // namespace
}  // namespace ht
