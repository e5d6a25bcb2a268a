// The JSON reader: tokens, members, conversion to XML trees and its errors.
#include <gtest/gtest.h>

#include <memory>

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
      {u"[\"\\b\\f\\n\\r\\t\"]", u"\b\f\n\r\t"},
      {u"[\"\\u00e9\\u00C9\"]", u"\u00E9\u00C9"},
      {u"[\"a\\u20ACb\"]", u"a\u20ACb"},
      {u"['\\x41\\x7a']", u"Az"},
      {u"['\\\"']", u"\""},
      {u"[\"'\"]", u"'"},
  };
  for (const TEscapeCase& c : cases)
    EXPECT_EQ(FromJSON(c.Json)->GetNode(0)->Value(), c.Value) << StringToUTF8(c.Json);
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
