/*
 * Checks two text builders, TFastString for UTF-16 units and TFastRawString for bytes. Both keep
 * their text in a linked chain of chunks, and searching, trimming and comparing must behave as if
 * it were one piece. Many tests therefore place the chunk borders on purpose: a builder made with
 * 0 gives each append a chunk of exactly its own size, while a larger number leaves room that
 * later appends share. Besides the joined text, several tests compare the chain itself to see
 * whether memory was shared, moved or kept.
 */
#include "htutils/faststring.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/stream.h"
#include "base/ustring.h"

namespace ht {
namespace {

// (Size, Count) of every chunk, to see where text went.
template <class B>
std::vector<std::pair<int, int>> Chunks(const B& b) {
  std::vector<std::pair<int, int>> r;
  // Size is the room and Count the part in use, so {8, 3} has space for five more units.
  for (auto* c = b.FirstChunk(); c; c = c->Next) r.emplace_back(c->Size, c->Count);
  return r;
}

using ChunkList = std::vector<std::pair<int, int>>;

// A builder with FDelta 0 holding Parts, one chunk each.
void Fill(TFastString& B, std::initializer_list<const char16_t*> Parts) {
  for (const char16_t* p : Parts) B.Add(p);
}

TEST(FastString, ZeroDeltaChunksAreExactlyAsLargeAsEachAppend) {
  TFastString b(0);
  // Each call returns the builder, which allows the chain. The number is written as decimal text
  // and takes three units.
  b.Add(u"abc").AddChar(u'd').Add2Char(u'e', u'f').Add(u"gh").AddSpaces(2).Add(-12);
  EXPECT_EQ(b.AsString(), u"abcdefgh  -12");
  EXPECT_EQ(Chunks(b), (ChunkList{{3, 3}, {1, 1}, {2, 2}, {2, 2}, {2, 2}, {3, 3}}));
  EXPECT_EQ(b.TotalLength(), 13);
}

TEST(FastString, AppendsNeverSplitText) {
  TFastString b(8);
  b.Add(u"abcde").Add(u"fgh");  // fills the first chunk exactly
  b.Add(u"0123456789ab");       // larger than FDelta: its own chunk
  b.Add(u"xy");                 // does not fit the full chunk: a new one
  b.Add(u"z");
  // 5 + 3 units fill the first chunk. Twelve do not fit into 8, so they get a chunk of 12 that is
  // full at once, and xy opens a fresh one of 8 that z joins.
  EXPECT_EQ(Chunks(b), (ChunkList{{8, 8}, {12, 12}, {8, 3}}));
  EXPECT_EQ(b.AsString(), u"abcdefgh0123456789abxyz");
  // Null with length 0 and a negative length add nothing, and neither do empty text or zero
  // spaces.
  b.Add(u"").Add(nullptr, 0).AddSpaces(0).Add(u"q", -1);
  EXPECT_EQ(b.TotalLength(), 23);
}

TEST(FastString, Numbers) {
  struct IntCase {
    int32_t v;
    // The smallest value is written as a difference because its digits alone do not fit an int. It
    // has no positive counterpart, so simply changing the sign before converting would not work.
    const char16_t* text;
  } ints[] = {{0, u"0"}, {-1, u"-1"}, {2147483647, u"2147483647"}, {-2147483647 - 1, u"-2147483648"}};
  for (const IntCase& c : ints) {
    TFastString b(0);
    b.Add(c.v);
    EXPECT_EQ(b.AsString(), c.text);
  }
  // The digits are an upper limit: trailing zeros go, and so does the zero before the point. Exact
  // halves go to the even digit, so 2.5 without decimals gives 2, and 1.05 with one decimal is
  // 10.5 tenths, which becomes 10 and prints as 1.
  struct FloatCase {
    double v;
    int digits;
    const char16_t* text;
  } floats[] = {
      {0.05, 2, u".05"},  {-0.5, 2, u"-.5"}, {3.0, 2, u"3"},       {100.06, 1, u"100.1"},
      {2.0000001, 3, u"2"}, {1.05, 1, u"1"},  {2.5, 0, u"2"},       {3e9, 2, u"3000000000"},
      {1.123456789, 12, u"1.12345679"},  // at most 8 decimals
  };
  for (const FloatCase& c : floats) {
    TFastString b(16);
    b.Add(c.v, c.digits);
    EXPECT_EQ(b.AsString(), c.text) << c.v;
  }
}

TEST(FastString, DeletefromEnd) {
  TFastString b(0);
  Fill(b, {u"abc", u"de"});
  b.DeletefromEnd(1);  // within the last chunk
  EXPECT_EQ(b.AsString(), u"abcd");
  EXPECT_EQ(Chunks(b).size(), 2u);
  // The chunks hold abc and d at this point. Removing two units reaches into the first, and the
  // remaining ab is put into a single chunk of exactly that size.
  b.DeletefromEnd(2);  // across chunks: joined into one
  EXPECT_EQ(b.AsString(), u"ab");
  EXPECT_EQ(Chunks(b), (ChunkList{{2, 2}}));
  // Zero and negative counts are ignored.
  b.DeletefromEnd(0);
  b.DeletefromEnd(-3);
  EXPECT_EQ(b.AsString(), u"ab");
  b.DeletefromEnd(100);  // past the whole text
  EXPECT_EQ(b.TotalLength(), 0);
  EXPECT_EQ(b.AsString(), u"");
  b.Add(u"new");
  EXPECT_EQ(b.AsString(), u"new");
}

TEST(FastString, TrimTrailing) {
  TFastString b(0);
  Fill(b, {u"a\t", u" ", u"  "});
  // Removes the two chunks of spaces but stops at the tab, which only TrimTrailingBlanks takes
  // away.
  b.TrimTrailingSpaces();
  EXPECT_EQ(b.AsString(), u"a\t");
  b.TrimTrailingBlanks();
  EXPECT_EQ(b.AsString(), u"a");

  TFastString c(0);
  // Three whole chunks of blanks follow the x. Trimming has to pass them all, and the next append
  // must land right behind the x.
  Fill(c, {u"x", u" \r\n", u"\t ", u" "});
  c.TrimTrailingBlanks();
  EXPECT_EQ(c.AsString(), u"x");
  c.Add(u"y");
  EXPECT_EQ(c.AsString(), u"xy");

  TFastString d(0);
  Fill(d, {u"  ", u" "});
  d.TrimTrailingBlanks();
  EXPECT_EQ(d.TotalLength(), 0);
}

TEST(FastString, StartsAndEndsWith) {
  TFastString empty(16);
  // With no text at all, even the empty string is neither a start nor an end.
  EXPECT_FALSE(empty.StartsWith(u""));
  EXPECT_FALSE(empty.EndsWith(u""));
  EXPECT_FALSE(empty.StartsWith(u"a"));

  TFastString b(0);
  Fill(b, {u"ab", u"c", u"de"});
  // Once there is text, the empty string counts as an end but still not as a start.
  EXPECT_FALSE(b.StartsWith(u""));
  EXPECT_TRUE(b.EndsWith(u""));
  EXPECT_TRUE(b.StartsWith(u"a"));
  EXPECT_TRUE(b.StartsWith(u"abcd"));  // spans three chunks
  EXPECT_TRUE(b.StartsWith(u"abcde"));
  EXPECT_FALSE(b.StartsWith(u"abcdef"));
  EXPECT_FALSE(b.StartsWith(u"abd"));
  EXPECT_TRUE(b.EndsWith(u"e"));
  EXPECT_TRUE(b.EndsWith(u"bcde"));
  EXPECT_FALSE(b.EndsWith(u"bcdf"));
  // The last five units match, but the argument is longer than the whole text.
  EXPECT_FALSE(b.EndsWith(u"xabcde"));
}

TEST(FastString, PosOfAcrossChunks) {
  TFastString b(0);
  Fill(b, {u"ab", u"cd", u"ef", u"gh"});
  struct Case {
    const char16_t* needle;
    int pos;
  } cases[] = {
      {u"a", 1},      {u"cdef", 3},      {u"bc", 2},  {u"bcdefg", 2},  // four chunks
      {u"h", 8},      {u"gh", 7},        {u"xy", 0},  {u"abcdefghi", 0},
      {u"", 0},       {u"abcdefgh", 1},  {u"hg", 0},
  };
  // Positions count from 1, and 0 means not found, which is also the answer for an empty needle.
  for (const Case& c : cases) EXPECT_EQ(b.PosOf(c.needle), c.pos) << StringToUTF8(c.needle);

  // The first occurrence wins, wherever the chunk borders fall.
  TFastString r(0);
  Fill(r, {u"aa", u"ab", u"aab"});
  // The text is aaabaab. A try at position 1 fails on its third unit, and the search must then go
  // back to position 2 instead of carrying on after the mismatch.
  EXPECT_EQ(r.PosOf(u"aab"), 2);
  EXPECT_EQ(r.PosOf(u"baa"), 4);
}

TEST(FastString, PosOfMatchesPlainSearchOnRandomChunking) {
  // A fixed seed repeats the same rounds, so a failure can be reproduced.
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    String text;
    // Chunk settings from 0 to 3 combined with pieces of 0 to 3 units give many different borders,
    // empty appends included.
    TFastString b(static_cast<int32_t>(rng() % 4));
    int parts = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < parts; ++i) {
      String piece;
      int len = static_cast<int>(rng() % 4);
      // Two letters only, so partial matches that fail late are frequent.
      for (int k = 0; k < len; ++k) piece += static_cast<Char>(u'a' + rng() % 2);
      b.Add(piece);
      text += piece;
    }
    // Empty text is skipped, since the remainder by its size below would divide by zero.
    for (int k = 0; k < 10 && !text.empty(); ++k) {
      size_t from = rng() % text.size();
      size_t len = 1 + rng() % (text.size() - from);
      String needle = text.substr(from, len);
      // The needle was cut from the text and is sure to occur. In about a quarter of the cases an
      // extra letter may make it absent, which tests the other answer.
      if (rng() % 4 == 0) needle += u'a';
      size_t expected = text.find(needle);
      EXPECT_EQ(b.PosOf(needle), expected == String::npos ? 0 : static_cast<int>(expected) + 1)
          << StringToUTF8(text) << " / " << StringToUTF8(needle);
    }
  }
}

TEST(FastString, LastCharAndToStringFrom) {
  TFastString b(0);
  EXPECT_EQ(b.LastChar(), 0);
  Fill(b, {u"ab", u"c"});
  EXPECT_EQ(b.LastChar(), u'c');
  b.DeletefromEnd(1);  // the last chunk is now empty
  // The search for the last unit has to step back over the emptied chunk.
  EXPECT_EQ(b.LastChar(), u'b');

  TFastString t(0);
  Fill(t, {u"abc", u"de", u"f"});
  struct Case {
    int start;
    const char16_t* text;
  } cases[] = {{-1, u"abcdef"}, {1, u"abcdef"}, {3, u"cdef"}, {4, u"def"}, {6, u"f"}, {7, u""}, {99, u""}};
  for (const Case& c : cases) {
    // Starts with other text to show that the result replaces it, even when nothing is left to
    // copy. A start below 1 takes the whole text, and one past the end gives an empty string.
    String s = u"old";
    t.ToStringFrom(s, c.start);
    EXPECT_EQ(s, c.text) << c.start;
  }
}

TEST(FastString, PrependBeforeAllText) {
  TFastString e(0);
  e.Prepend(u"<p>");
  // After a prepend to an empty builder, the next append must still go behind the new text.
  e.Add(u"x");
  EXPECT_EQ(e.AsString(), u"<p>x");
  EXPECT_EQ(e.TotalLength(), 4);

  TFastString b(0);
  Fill(b, {u"b", u"c"});
  // Putting text in front must not change where appends go, so d lands at the end.
  b.Prepend(u"a").Prepend(u"").Add(u"d");
  EXPECT_EQ(b.AsString(), u"abcd");
  EXPECT_EQ(b.TotalLength(), 4);
  EXPECT_EQ(b.PosOf(u"abcd"), 1);
}

TEST(FastString, GrabMovesOrCopies) {
  // Less than half full single chunk: copied, the source keeps its text.
  TFastString dst(16), src(100);
  dst.Add(u"xyz");
  src.Add(u"abc");
  // src uses 3 units of a chunk of 100. Copying them avoids taking over a large, nearly empty
  // buffer.
  dst.Grab(src);
  EXPECT_EQ(dst.AsString(), u"xyzabc");
  EXPECT_EQ(src.AsString(), u"abc");

  // Full chunks move: the source is left empty and reusable.
  TFastString many(0);
  Fill(many, {u"12", u"345"});
  dst.Grab(many);
  EXPECT_EQ(many.TotalLength(), 0);
  // The source keeps one chunk without room, so it can be used again straight away.
  EXPECT_EQ(Chunks(many), (ChunkList{{0, 0}}));
  dst.Add(u"!");
  many.Add(u"again");
  EXPECT_EQ(dst.AsString(), u"xyzabc12345!");
  EXPECT_EQ(dst.TotalLength(), 12);
  EXPECT_EQ(many.AsString(), u"again");
  // The match starts in the copied text and runs into the moved chunks, which shows that they were
  // linked in order.
  EXPECT_EQ(dst.PosOf(u"c123"), 6);

  // One full chunk into an empty builder.
  TFastString empty(0), one(0);
  one.Add(u"solo");
  empty.Grab(one);
  // The end of the chain must now be the chunk taken over, or this append would miss it.
  empty.Add(u"+");
  EXPECT_EQ(empty.AsString(), u"solo+");
  EXPECT_EQ(one.TotalLength(), 0);

  // Nothing to take, or itself: no change.
  TFastString none(4);
  dst.Grab(none);
  dst.Grab(dst);
  EXPECT_EQ(dst.AsString(), u"xyzabc12345!");
}

TEST(FastString, ClearKeepsSettings) {
  TFastString b(0);
  b.Charset = u"utf-8";
  Fill(b, {u"a", u"b"});
  b.Clear();
  EXPECT_EQ(b.TotalLength(), 0);
  EXPECT_EQ(b.Charset, u"utf-8");
  b.Add(u"cd");
  // The new chunk is exactly as large as the append, so the setting 0 has survived.
  EXPECT_EQ(Chunks(b), (ChunkList{{2, 2}}));
}

// Emptied keeping its room, a builder writes on into its first chunk's
// buffer (the same memory, its size kept), the others freed; text that
// does not fit goes on in a new chunk as before. From each shape of chain:
// nothing written yet, one chunk, several.
TEST(FastString, ClearKeepingRoomWritesIntoTheFirstChunkAgain) {
  const struct {
    const char* Name;
    std::initializer_list<const char16_t*> Parts;
  } cases[] = {
      {"empty", {}},
      {"one chunk", {u"abc"}},
      {"three chunks", {u"abcdefgh", u"ijklmnopq", u"rstuvwxyz0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFastString b(8);
    b.Charset = u"utf-8";
    Fill(b, c.Parts);
    // Remembered before clearing, to compare the address of the buffer afterwards.
    const Char* const room = b.FirstChunk()->Data;
    const int size = b.FirstChunk()->Size;
    b.ClearKeepingRoom();
    EXPECT_EQ(b.TotalLength(), 0);
    EXPECT_EQ(b.AsString(), u"");
    EXPECT_EQ(b.Charset, u"utf-8");
    EXPECT_EQ(Chunks(b), (ChunkList{{size, 0}}));
    b.Add(u"xyz");
    // Null when the first chunk had no buffer yet, and then there is no address to compare.
    if (room) {
      EXPECT_EQ(b.FirstChunk()->Data, room);
    }
    EXPECT_EQ(b.AsString(), u"xyz");
    // Three units are in use, and ten more exceed the 8 of a small first chunk, so the text has to
    // continue in another one.
    b.Add(u"0123456789");
    EXPECT_EQ(b.AsString(), u"xyz0123456789");
    EXPECT_EQ(b.TotalLength(), 13);
    EXPECT_TRUE(b.EndsWith(u"789"));
  }
}

TEST(FastString, SavesAsUtf16LittleEndian) {
  TFastString b(0);
  Fill(b, {u"A", u"\u20ac"});
  TMemoryStream m;
  b.SavetoStream(m);
  // Each unit is written low byte first, with no byte order mark in front: 0x20AC becomes AC 20.
  EXPECT_EQ(m.Bytes(), (std::vector<uint8_t>{0x41, 0x00, 0xAC, 0x20}));

  // The third unit is a marker behind the two that are written, so the caller's buffer needs only
  // TotalLength units.
  Char buf[3] = {u'#', u'#', u'#'};
  b.SavetoBuffer(buf);
  EXPECT_EQ(buf[0], u'A');
  EXPECT_EQ(buf[1], u'\u20ac');
  EXPECT_EQ(buf[2], u'#');  // no terminator written
}

// Converts to unsigned bytes, as a plain char of 0x80 or above may be negative and would not
// compare equal to values such as 0xC3.
std::vector<uint8_t> Bytes(const TFastRawString& B) {
  std::string s;
  B.ToString(s);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Half of a surrogate pair has no UTF-8 form. Inside the text it becomes the replacement character
// EF BF BD, at the very end it is left out, and two halves in the wrong order are still joined
// into one character.
TEST(FastRawString, AddUTF8) {
  struct Case {
    String text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"\u00e9\u20ac\U0001F600", {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
      {u"abc\u00e9d", {'a', 'b', 'c', 0xC3, 0xA9, 'd'}},
      {String(u"a") + Char(0xD83D), {'a'}},                              // last unit dropped
      {String(u"a") + Char(0xDE00) + Char(0xD83D), {'a', 0xF0, 0x9F, 0x98, 0x80}},  // reversed pair
      {String(1, Char(0xD83D)) + u"x", {0xEF, 0xBF, 0xBD, 'x'}},         // unpaired inside
      {String(1, Char(0xDE00)) + Char(0xDE00) + u"y", {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 'y'}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    TFastRawString b(0);
    b.AddUTF8(c.text);
    EXPECT_EQ(Bytes(b), c.bytes) << StringToUTF8(c.text);
  }
  // Room for three bytes per unit is reserved; the rest stays for later appends.
  TFastRawString b(0);
  b.AddUTF8(u"ab\u00e9").Add("!");
  // Three units reserve 9 bytes. Two letters and a two-byte character use 4, and the exclamation
  // mark fits into the rest, making 5.
  EXPECT_EQ(Chunks(b), (ChunkList{{9, 5}}));
  UTF8String u;
  b.ToUTF8String(u);
  EXPECT_EQ(u, "ab\xC3\xA9!");
}

TEST(FastRawString, BytesAndNumbers) {
  TFastRawString b(0);
  // The last call passes a length of 2, so only en is taken from the word.
  b.Add("<a").AddChar(' ').Add2Char('x', '=').AddInt(-2147483647 - 1).AddSpaces(1).Add("end", 2);
  EXPECT_EQ(b.AsString(), "<a x=-2147483648 en");
  EXPECT_TRUE(b.StartsWith("<a x"));
  EXPECT_FALSE(b.StartsWith(""));
  // Counted from 1 like in TFastString: x is the fourth byte, and the match covers the chunk with
  // x= and the start of the number.
  EXPECT_EQ(b.PosOf("x=-21"), 4);  // spans chunks
  EXPECT_EQ(b.PosOf("zz"), 0);
  b.Clear();
  EXPECT_EQ(b.TotalLength(), 0);
}

}  // namespace
}  // namespace ht
