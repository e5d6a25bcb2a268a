// The JSON reader: tokens, members, conversion to XML trees and its errors.
#include <gtest/gtest.h>

#include <memory>

#include "base/format.h"
#include "htmlpars/attributes.h"
#include "htxml/htxml.h"
#include "xmltest.h"

namespace ht {
namespace {

std::unique_ptr<THtXMLNode> FromJSON(const String& S) { return THtXMLNode::CreatefromJSON(S); }

String JSONError(const String& S) {
  return RaisedMessage<EHtJSONParserException>([&] { FromJSON(S); });
}

TEST(Json, ObjectsBecomeElementsScalarsAttributes) {
  auto n = FromJSON(u"{\"a\": 1, \"b\": [true, \"x\"], \"c\": {\"d\": null}}");
  EXPECT_EQ(n->Code(),
            u"<object a=\"1\"><b><value>true</value><value>x</value></b><c d=\"null\"/></object>");
  EXPECT_TRUE(n->NodebyName(u"b")->FIsArray);
  EXPECT_FALSE(n->FIsArray);
  EXPECT_EQ(n->GetNodeValue(u"b/value"), u"true");
}

TEST(Json, ArraysHoldObjectArrayAndValueChildren) {
  auto n = FromJSON(u"[{\"k\": -1.5e2}, [2, []], \"s\", {}]");
  EXPECT_EQ(n->Code(),
            u"<array><object k=\"-1.5e2\"/><array><value>2</value><array/></array>"
            u"<value>s</value><object/></array>");
  EXPECT_TRUE(n->FIsArray);
  // A member whose name holds "/" is a path of elements.
  EXPECT_EQ(FromJSON(u"{\"a/b\": {\"c\": 1}}")->Code(), u"<object><a><b c=\"1\"/></a></object>");
  // A repeated name overwrites; a top-level scalar is the node's value.
  EXPECT_EQ(FromJSON(u"{a: 1, a: 2}")->Code(), u"<object a=\"2\"/>");
  EXPECT_EQ(FromJSON(u" \"top\" ")->Value(), u"top");
}

// Members in any order are set in one sorted pass: set one by one in
// source order, each went into the middle of the sorted list and moved the
// rest (an object of names in falling order was quadratic).
TEST(Json, ManyMembersInAnyOrderTakeSortedTime) {
  constexpr int kCount = 2000;
  const auto object = [](bool Falling) {
    String s = u"{";
    for (int i = 0; i < kCount; ++i) {
      const String k = IntToStr(Falling ? kCount - 1 - i : i);
      s += String(i ? u", " : u"") + u"\"m" + String(5 - k.size(), u'0') + k + u"\": " + k;
    }
    return s + u"}";
  };
  const String rising = object(false), falling = object(true);
  const String sorted = FromJSON(rising)->Code();
  // Set in name order, the members land at the end of the list: setting
  // them in source order shifted half the list for each.
  const int64_t shifted = THtAttributes::EntriesShifted;
  const String reversed = FromJSON(falling)->Code();
  EXPECT_EQ(THtAttributes::EntriesShifted, shifted);
  EXPECT_EQ(reversed, sorted);
  EXPECT_EQ(sorted.substr(0, 28), u"<object m00000=\"0\" m00001=\"1");
  // Of a repeated name the last value wins wherever the others stand.
  EXPECT_EQ(FromJSON(u"{b: 1, a: 2, c: 0, b: 3}")->Code(), u"<object a=\"2\" b=\"3\" c=\"0\"/>");
}

TEST(Json, LenientForms) {
  EXPECT_EQ(FromJSON(u"{a: 'say \"hi\"'}")->GetAttribute(u"a"), u"say \"hi\"");
  EXPECT_EQ(FromJSON(u"{_x: \"it's\"}")->GetAttribute(u"_x"), u"it's");
  EXPECT_EQ(FromJSON(u"{a: word}")->GetAttribute(u"a"), u"word");
  // The second apostrophe closes the string: an empty string follows.
  EXPECT_EQ(JSONError(u"{a: 'it''s'}"), u"Incorrect JSON, token expected.");
  EXPECT_EQ(JSONError(u"{Name: 1}"), u"Incorrect JSON, token expected.");
}

TEST(Json, EmptyStringMembersAreKept) {
  auto n = FromJSON(u"{\"a\": \"\", \"b\": 1, \"c\": \"\"}");
  EXPECT_TRUE(n->HasAttribute(u"a"));
  EXPECT_TRUE(n->HasAttribute(u"c"));
  EXPECT_EQ(n->Code(), u"<object a=\"\" b=\"1\" c=\"\"/>");
}

struct TEscapeCase {
  const char16_t* Json;
  const char16_t* Value;
};

TEST(Json, Escapes) {
  const TEscapeCase cases[] = {
      {u"[\"\\\"\\/\\\\\"]", u"\"/\\"},
      // XML cannot carry U+0008 and U+000C (below).
      {u"[\"\\b\\f\\n\\r\\t\"]", u"\uFFFD\uFFFD\n\r\t"},
      {u"[\"\\u00e9\\u00C9\"]", u"\u00E9\u00C9"},
      {u"[\"a\\u20ACb\"]", u"a\u20ACb"},
      {u"['\\x41\\x7a']", u"Az"},
      {u"['\\\"']", u"\""},
      {u"[\"'\"]", u"'"},
  };
  for (const TEscapeCase& c : cases)
    EXPECT_EQ(FromJSON(c.Json)->GetNode(0)->Value(), c.Value) << StringToUTF8(c.Json);
  THtJSONTokenizer t(u"\"\\b\\f\"");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.Text, u"\b\f");
}

TEST(Json, NestingLimit) {
  auto nested = [](int N) { return String(static_cast<size_t>(N), u'[') + String(static_cast<size_t>(N), u']'); };
  auto ok = FromJSON(nested(1025));
  int depth = 0;
  for (THtXMLNode* n = ok.get(); n->Count() > 0; n = n->GetNode(0)) ++depth;
  EXPECT_EQ(depth, 1024);
  EXPECT_EQ(JSONError(nested(1026)), u"JSON contains too many nested nodes");
  EXPECT_EQ(JSONError(String(100000, u'{')), u"Incorrect JSON, token expected.");
  EXPECT_EQ(JSONError(String(100000, u'[')), u"JSON contains too many nested nodes");
}

struct TXmlTextCase {
  const char16_t* Json;
  const char16_t* Code;
};

// Whatever JSON is read, the XML written is well-formed and reads back as
// the same tree: names that are no XML names are written with "_xHHHH_"
// for each unit that may not stand where it is ("_" for an empty name),
// characters XML cannot carry become U+FFFD, and a value alone is an
// element.
TEST(Json, XmlTextReadsBack) {
  const TXmlTextCase cases[] = {
      {u"{\"\":0}", u"<object _=\"0\"/>"},
      {u"{\"\":{}, \"a/\":[]}", u"<object><_/><a><_/></a></object>"},
      {u"{\"a b\":1, \"1x\":2, \"-a.b\":3, \"\u00B7a\u00B7\":4}",
       u"<object _x002D_a.b=\"3\" _x0031_x=\"2\" _x00B7_a\u00B7=\"4\" a_x0020_b=\"1\"/>"},
      // One colon between two parts is kept, any other is not.
      {u"{\"x:y\":1, \":z\":2, \"a:b:c\":3, \"x:\":4, \"a:1\":5}",
       u"<object _x003A_z=\"2\" a:_x0031_=\"5\" a_x003A_b_x003A_c=\"3\" x:y=\"1\" x_x003A_=\"4\"/>"},
      // A scalar member's name is one name, "/" included; an element's is a
      // path, mapped step by step.
      {u"{\"a/b\":1, \"a b/c d\":{}, \"/\":[]}",
       u"<object a_x002F_b=\"1\"><a_x0020_b><c_x0020_d/></a_x0020_b><_><_/></_></object>"},
      {u"{\"<&>\\\"'\": \"<&>\\\"'\"}",
       u"<object _x003C__x0026__x003E__x0022__x0027_=\"&lt;&amp;&gt;&quot;'\"/>"},
      {u"{\"\u00E9t\u00E9\":1, \"\\uD83D\\uDE00\":2}", u"<object _xD83D__xDE00_=\"2\" \u00E9t\u00E9=\"1\"/>"},
      {u"{\"a\\u0000b\": \"x\\u0000y\"}", u"<object a_x0000_b=\"x\uFFFDy\"/>"},
      {u"[\"\\u0000\", \"\\u0001\\b\\f\\u000B\\u001F\", \"\\uD800\", \"\\uDC00x\", \"\\uFFFE\\uFFFF\"]",
       u"<array><value>\uFFFD</value><value>\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD</value><value>\uFFFD</value>"
       u"<value>\uFFFDx</value><value>\uFFFD\uFFFD</value></array>"},
      {u"[\"\\uD83D\\uDE00\", \"\\t x\\n\", \" \", \"\"]",
       u"<array><value>&#x01F600;</value><value>\t x\n</value><value> </value><value/></array>"},
      {u"\"top\"", u"<value>top</value>"},
      {u"-1.5", u"<value>-1.5</value>"},
      {u"null", u"<value>null</value>"},
      // A byte order mark before the text is no part of it.
      {u"\uFEFF{\"a\": [1]}", u"<object><a><value>1</value></a></object>"},
      {u"\uFEFF \"x\"", u"<value>x</value>"},
  };
  for (const TXmlTextCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Json));
    auto n = FromJSON(c.Json);
    String xml = n->Code();
    EXPECT_EQ(xml, c.Code);
    EXPECT_EQ(THtXMLNode(xml).Code(), xml);
    UTF8String bytes = n->UTF8Code(true);
    EXPECT_EQ(THtXMLNode(UTF8ToString(bytes)).UTF8Code(false), n->UTF8Code(false));
  }
  EXPECT_EQ(JSONError(u"\uFEFF"), u"JSON is empty");
  EXPECT_EQ(JSONError(u"\uFEFF\uFEFF[]"), u"Incorrect JSON, token expected.");
}

// {"a/x/x/...": Value}
String PathMember(int Steps, const String& Value) { return u"{\"" + StepPath(Steps) + u"\": " + Value + u"}"; }

struct TPathDepthCase {
  int Steps;
  const char16_t* Value;
  int Levels;    // of the tree read; 0 when the reading raises
  int Position;  // of the error: 2 is the member name
};

// Each step of a member name that is a path is one element more: the tree
// keeps the nesting limit of XML trees, however few objects and arrays the
// text has.
TEST(Json, MemberNamePathsKeepTheNestingLimit) {
  const int last = MaxXMLDepth;
  const TPathDepthCase cases[] = {
      {2000, u"[]", 2001, 0},
      {last - 1, u"[]", last, 0},
      {last - 2, u"[[]]", last, 0},
      {last - 2, u"[\"v\"]", last, 0},
      {last - 2, u"{\"b/c\": 1}", last - 1, 0},  // an attribute adds no level
      {last - 2, u"{\"b/c\": {}}", 0, 2 * (last - 2) + 6},
      {last - 1, u"[\"v\"]", 0, 2 * (last - 1) + 6},
      {last, u"[]", 0, 2},
      {34000, u"[]", 0, 2},   // 68 KB: the stack ran out in Clone and the destructor
      {300000, u"[]", 0, 2},  // 600 KB: the process died even without sanitizers
  };
  for (const TPathDepthCase& c : cases) {
    String json = PathMember(c.Steps, c.Value);
    SCOPED_TRACE(c.Steps);
    if (c.Levels == 0) {
      EXPECT_EQ(JSONError(json), Format(SJSONTooDeepPath, {MaxXMLDepth, c.Position}));
      continue;
    }
    auto n = FromJSON(json);
    int levels = 1;
    for (THtXMLNode* e = n.get(); e->Count() > 0; e = e->GetNode(0)) ++levels;
    EXPECT_EQ(levels, c.Levels);
    // Every walk copes, and the text written reads again (compared without
    // printing: the texts are long).
    String xml = n->Code();
    EXPECT_TRUE(THtXMLNode(xml).Code() == xml);
    EXPECT_TRUE(n->Clone()->Code() == xml);
    EXPECT_TRUE(THtXMLNode(n->FormattedCode()).Code() == xml);
    EXPECT_TRUE(THtXMLNode(UTF8ToString(n->UTF8FormattedCode(false))).Code() == xml);
    EXPECT_EQ(n->XPath(u"//x")->Count(), c.Steps - 1);
  }
  // Objects count with the paths of their members.
  String nested = u"{\"a\": ";
  for (int i = 0; i < 700; ++i) nested += u"{\"b/c/d\": ";
  EXPECT_EQ(JSONError(nested + u"1" + String(701, u'}')).substr(0, 37),
            u"JSON nesting deeper than 2048 levels ");
  // Read into a node that already sits in a tree, the reader starts from
  // its level.
  THtXMLNode root;
  THtXMLNode* deep = root.Add(StepPath(MaxXMLDepth - 2));
  THtJSONParser p(u"[[[]]]");
  p.Tokenizer->NextNSToken();
  EXPECT_EQ(RaisedMessage<EHtJSONParserException>([&] { ReadJSONValue(deep, &p); }),
            Format(SJSONTooDeepPath, {MaxXMLDepth, 3}));
}

struct TErrorCase {
  const char16_t* Json;
  const char16_t* Message;
};

TEST(Json, ErrorsNameTheirCause) {
  const TErrorCase cases[] = {
      {u"[1, 2,]", u"Incorrect JSON, token expected."},
      {u"[1 2]", u"Incorrect JSON, token expected."},
      {u"[1,", u"Incorrect JSON, token expected."},
      {u"[", u"Incorrect JSON, token expected."},
      {u"[bare]", u"Incorrect JSON, token expected."},
      {u"{\"a\": 1 \"b\": 2}", u"Incorrect JSON, token expected."},
      {u"{\"a\": 1,}", u"Name/Value expected after comma"},
      {u"{\"a\": 1,", u"Name/Value expected after comma"},
      {u"{\"a\" 1}", u"Name expected"},
      {u"{\"a\"", u"Name expected"},
      {u"{\"a\": }", u"Value expected"},
      {u"{\"a\":", u"Value expected"},
      {u"", u"JSON is empty"},
      {u" \r\n\t ", u"JSON is empty"},
      {u"{} {}", u"JSON is not terminated properly"},
      {u"1 2", u"JSON is not terminated properly"},
      {u"[\"\\u00e\"]", u"Incorrect unicode escape at line 0"},
      {u"[\n\n\"\\u12\"]", u"Incorrect unicode escape at line 2"},
      {u"[\"\\q\"]", u"Incorrect unicode escape at line 0"},
      {u"['\\'']", u"Incorrect unicode escape at line 0"},
      {u"[\"\\", u"Incorrect unicode escape at line 0"},
      {u"[\"a\tb\"]", u"Unescaped control symbol"},
      {u"[\"abc", u"Unterminated string"},
      {u"[\"\\x4", u"Unterminated string"},
      {u"[\"\\x", u"Unterminated string"},
  };
  for (const TErrorCase& c : cases) EXPECT_EQ(JSONError(c.Json), c.Message) << StringToUTF8(c.Json);
  // Malformed numbers are the strict number reader's error.
  EXPECT_FALSE(RaisedMessage<EConvertError>([] { FromJSON(u"[01]"); }).empty());
  EXPECT_FALSE(RaisedMessage<EConvertError>([] { FromJSON(u"[-]"); }).empty());
}

TEST(JsonTokenizer, TokensAndTheirText) {
  THtJSONTokenizer t(u"  {\"k\" :12.5,x-1 ,\tZ/ true}");
  struct TExpect {
    THtJSONTokenType Type;
    const char16_t* Text;
  };
  const TExpect want[] = {
      {jtObjectStart, u""}, {jtString, u"k"},    {jtSpace, u"k"},  // one blank keeps the text
      {jtColon, u"k"},      {jtNumber, u"12.5"}, {jtComma, u"12.5"},
      {jtIdent, u"x-1"},    {jtSpace, u"x-1"},   {jtComma, u"x-1"},
      {jtSpace, u"x-1"},    {jtUnknown, u"Z"},   {jtUnknown, u"/"},
      {jtSpace, u"/"},      {jtValue, u"true"},  {jtObjectEnd, u"true"},
  };
  for (const TExpect& w : want) {
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.TokenType, w.Type) << StringToUTF8(w.Text);
    EXPECT_EQ(t.Token.Text, w.Text);
  }
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.Eof);
  THtJSONTokenizer pos(u"[ 12 ]");
  pos.NextToken();
  pos.NextNSToken();
  EXPECT_EQ(pos.Token.StartPos, 2);
  EXPECT_EQ(pos.Token.EndPos, 4);
  EXPECT_DOUBLE_EQ(pos.Token.Number, 12);
  THtJSONTokenizer blanks(u"1  \r\n  ");
  blanks.NextToken();
  EXPECT_FALSE(blanks.NextToken());  // the blank run reaches the end
  EXPECT_EQ(blanks.Token.Text, u"  \r\n  ");
}

TEST(JsonTokenizer, Comments) {
  THtJSONTokenizer t(u"// note\r\n1");
  t.ReadComment();
  EXPECT_EQ(t.Token.TokenType, jtComment);
  EXPECT_EQ(t.Token.Text, u" note");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.Text, u"1");
}

TEST(JsonParser, NameValueKinds) {
  THtJSONParser p(u"a: 1, 'b': {}, c: [], d: x, e: null");
  THtJSONTokenizer* t = p.Tokenizer;
  const THtJSONTokenType want[] = {jtNumber, jtObjectStart, jtArrayStart, jtIdent, jtIdent};
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
  t->NextNSToken();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.NextNameValue(), want[i]);
    EXPECT_EQ(p.Name, names[i]);
    t->NextNSToken();  // the value's first token
    if (want[i] == jtObjectStart || want[i] == jtArrayStart) t->NextNSToken();
    t->NextNSToken();  // past the comma
  }
  THtJSONParser empty(u"");
  EXPECT_EQ(empty.Tokenizer, nullptr);
}

}  // namespace
}  // namespace ht
