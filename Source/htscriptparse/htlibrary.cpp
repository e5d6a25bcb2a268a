/*
 * Fills a script engine's global scope with native functions and classes. RegisterHtLibrary is the
 * way in: it enters the free functions, then the members tied to C++ types, then the classes, and
 * last the methods that need the class objects just made. Members tied to a C++ type are set up
 * once per process, while functions and classes are entered again for each engine. The web client
 * goes through a replaceable binding held in one shared static, so a host has to set it before an
 * engine registers the library.
 */
#include "htscriptparse/htlibrary.h"

#include "base/exceptions.h"
#include "base/reflection.h"
#include "htinet/inetclient.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/serialize.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/enumerators.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"
#include "htxml/xmlnode.h"

namespace ht {

namespace {

// The web client with its four requests; Post and Delete send their query
// as bytes (a byte string as it is, text one byte per character).
void RegisterInetClient(THtScriptGlobal& G) {
  // RegisterRtti takes no engine: these members belong to the C++ type and are shared. The
  // static's initializer runs once, even with several threads arriving together, so a second
  // engine does not add the methods again.
  static const bool done = [] {
    RegisterRtti<THtInetClient>()
        .Method(u"Get", &THtInetClient::Get, {u"AURL"})
        .Method(u"GetBytes", &THtInetClient::GetBytes, {u"AURL"})
        .Method(u"Post", &THtInetClient::Post, {u"AURL", u"query", u"AContentType"})
        .Method(u"Delete", &THtInetClient::Delete, {u"AURL", u"query", u"AContentType"});
    return true;
  }();
  (void)done;
  // The class itself is entered in G, so this stands outside the once-only block and runs for each
  // engine.
  G.RegisterClass(
      u"Create()", [](TObject*, TScriptStack&, int, int, Variant& R) { R = ObjectToVar(NewObject<THtInetClient>()); },
      THtInetClient::StaticClass());
}

// A static inside a function is built on first use, so SetInetClientBinding works even from
// another file's static initializer. The reference lets the setter and RegisterHtLibrary share the
// one value.
THtLibraryBinding& InetClientBinding() {
  static THtLibraryBinding binding = RegisterInetClient;
  return binding;
}

// Argument K (1-based) of a native call as a string; "" when missing.
String StrArg(TScriptStack& S, int Top, int N, int K) {
  // The last argument lies at Top and the first at Top - N + 1. With N = 2 and Top = 7, argument 1
  // is at 6 and argument 2 at 7. The test K <= N keeps a missing argument from reading past Top.
  return K <= N ? S[static_cast<size_t>(Top - N + K)]->GetValue().AsString() : String();
}
// Same layout as StrArg. A missing argument gives 0, which is also a valid index, so a caller that
// must tell the two apart has to look at N.
int IntArg(TScriptStack& S, int Top, int N, int K) {
  return K <= N ? S[static_cast<size_t>(Top - N + K)]->GetValue().AsInteger() : 0;
}

template <class T>
T* Self(TObject* O) {
  // The methods below use the result without a null check; an object of another type, or none, has
  // to end here with the exception.
  T* t = ObjectAs<T>(O);
  if (!t) throw EInvalidCast(SInvalidCast);
  return t;
}

// Pairs script declarations with native routines. The declaration gives the name, the parameter
// types and the defaults that a script sees, and the lambda does the work.
void RegisterFunctions(THtScriptParser& G) {
  // Declared and native parameters match by position, so a change to one list needs the same
  // change in the other. The capture by reference is enough because fn is used only inside this
  // function.
  auto fn = [&G](const char16_t* Declaration, auto Routine) {
    G.RegisterFunc(Declaration, MakeRttiRoutine(u"", Routine));
  };
  // One lambda serves both the "Ansi" name and the plain one, so the two names cannot come to
  // behave differently.
  auto startsWith = [](const String& S, const String& Start) { return StrStartsWith(S, Start); };
  auto endsWith = [](const String& S, const String& Start) { return StrEndsWith(S, Start); };
  fn(u"AnsiStartsWith(s, start: string): boolean", startsWith);
  fn(u"StartsWith(s, start: string): boolean", startsWith);
  fn(u"AnsiEndsWith(s, start: string): boolean", endsWith);
  fn(u"EndsWith(s, start: string): boolean", endsWith);
  fn(u"FindChar(c: char; s: string; Start: integer = 1): integer",
     [](Char C, const String& S, int Start) { return CharPosFrom(C, S, Start); });
  fn(u"BlankString(s: hstring): boolean", [](const String& S) { return IsBlank(S); });
  fn(u"HtEncodeUrl(s: hstring): hstring", [](const String& S) { return URLEncode(S); });
  fn(u"HTMLEncode(s: hstring; NewLength : integer = -1): string",
     [](const String& S, int NewLength) { return HtmlEscape(S, NewLength); });
  fn(u"HTMLEncodeAttr(s: hstring; NewLength : integer = -1): string",
     [](const String& S, int NewLength) { return HtmlAttrEscape(S, NewLength); });
  // A cardinal reaches up to 4294967295, more than a 32-bit signed integer holds, so it travels as
  // int64_t and is narrowed to 32 unsigned bits only here.
  fn(u"HTMLColortoHex(Color: cardinal): string", [](int64_t C) { return ColorToHex6(static_cast<uint32_t>(C)); });
  fn(u"HTMLColortoStr(Color: cardinal): string", [](int64_t C) { return ColorToHtml(static_cast<uint32_t>(C)); });
  // The result is int64_t for the same reason: a checksum of 2147483648 or more has to reach the
  // script as a positive number.
  fn(u"CalcStrCrc32(s: string): cardinal", [](const String& S) { return static_cast<int64_t>(StrCRC32(S.c_str())); });
  fn(u"iStrToFloat(s: string): double", [](const String& S) { return ParseFloat(S); });
  fn(u"StrToDateFmt(s: string; format : string ='dd.mm.yyyy hh:nn:ss'): TDateTime",
     [](const String& S, const String& Mask) { return ParseDateTimeMask(S, Mask); });
  fn(u"MonthNameEn(Month: integer): string;", [](int M) { return MonthNameEn(M); });
  fn(u"DayNameEn(Month: integer): string;", [](int D) { return DayNameEn(D); });
  fn(u"StringtoBytes(const s: string): TBytes", [](const String& S) { return StringtoBytes(S); });
  fn(u"Base64DecodetoBytes(const s: string): TBytes", [](const String& S) { return Base64ToBytes(S); });
  // The result goes to the engine's own objects (a node made here, not
  // one the script handed in: see the call's ownership rule).
  G.RegisterFunc(u"ObjecttoXML(O: TObject; ClassProp: boolean = false; Node: THtXMLNode = nil; "
                 u"UpperCaseName: boolean = true): THtXMLNode",
                 MakeRttiRoutine(u"ObjecttoXML",
                                 [](TObject* O, bool ClassProp, THtXMLNode* Node, bool UpperCaseName) {
                                   return ObjecttoXML(O, ClassProp, Node, UpperCaseName);
                                 }),
                 nullptr, nullptr, true, true);
}

void RegisterMembers() {
  static const bool done = [] {
    // A property given one lambda has only a getter: of these four, a script can assign Tag alone.
    // Parent hands out the node's own pointer, not a copy.
    RegisterRtti<THtNode>()
        .Property(u"Tag", TypeInfo<String>(), [](const THtNode& N) { return N.FTag; },
                  [](THtNode& N, const String& V) { N.SetTag(V); })
        .Property(u"Count", TypeInfo<int>(), [](const THtNode& N) { return N.Count(); })
        .Property(u"Parent", TypeInfo<THtNode*>(), [](const THtNode& N) { return N.FParent; })
        .Property(u"TextContent", TypeInfo<String>(), [](const THtNode& N) { return const_cast<THtNode&>(N).TextContent(); });
    // Getters receive a const node, but the three text methods are not const, hence the casts.
    // Each of these properties has a setter as well.
    RegisterRtti<THtmlNode>()
        .Property(u"InnerHTML", TypeInfo<String>(), [](const THtmlNode& N) { return const_cast<THtmlNode&>(N).GetInnerHTML(); },
                  [](THtmlNode& N, const String& V) { N.SetInnerHTML(V); })
        .Property(u"OuterHTML", TypeInfo<String>(), [](const THtmlNode& N) { return const_cast<THtmlNode&>(N).GetOuterHTML(); },
                  [](THtmlNode& N, const String& V) { N.SetOuterHTML(V); })
        .Property(u"InnerText", TypeInfo<String>(), [](const THtmlNode& N) { return const_cast<THtmlNode&>(N).GetInnerText(); },
                  [](THtmlNode& N, const String& V) { N.SetInnerText(V); })
        .Method(u"AddClass", &THtmlNode::AddClass, {u"CSSClass"})
        .Method(u"RemoveClass", &THtmlNode::RemoveClass, {u"CSSClass"})
        .Method(u"HasClass", &THtmlNode::HasClass, {u"CSSClass"})
        .Method(u"ToggleClass", &THtmlNode::ToggleClass, {u"CSSClass"})
        .Method(u"MoveChildrentoParent", &THtmlNode::MoveChildrentoParent, {u"ABefore"});
    RegisterRtti<THtNodeList>().Property(u"Count", TypeInfo<int>(), [](const THtNodeList& L) { return L.Count(); });
    // A script can drive another engine through these members. RunFunction is missing here because
    // its array parameter is unpacked by hand in RegisterNodeMethods.
    RegisterRtti<THtScriptParser>()
        .Method(u"Run", &THtScriptParser::Run)
        .Method(u"Evaluate", &THtScriptParser::Evaluate, {u"Expression"})
        .Method(u"SetVar", &THtScriptParser::SetVar, {u"VarName", u"Value"})
        .Method(u"GetVar", &THtScriptParser::GetVar, {u"VarName"})
        .Method(u"Halt", &THtScriptParser::Halt);
    return true;
  }();
  (void)done;
}

// Members whose native parameters are text views: declared here directly.
void RegisterNodeMethods(TScriptClass* Node, TScriptClass* List, TScriptClass* Engine) {
  // Each lambda gets the object in O, its arguments on the stack and the place for its result in
  // R. Self checks the object's type first.
  Node->RegisterMethod(u"GetAttribute(Name: string): string", [](TObject* O, TScriptStack& S, int Top, int N, Variant& R) {
    R = Variant(Self<THtNode>(O)->GetAttribute(StrArg(S, Top, N, 1)));
  });
  Node->RegisterMethod(u"SetAttribute(Name, Value: string): boolean", [](TObject* O, TScriptStack& S, int Top, int N, Variant& R) {
    R = Variant(Self<THtNode>(O)->SetAttribute(StrArg(S, Top, N, 1), StrArg(S, Top, N, 2)));
  });
  Node->RegisterMethod(u"GetAttrI(Name: string): integer", [](TObject* O, TScriptStack& S, int Top, int N, Variant& R) {
    R = Variant(Self<THtNode>(O)->GetAttrI(StrArg(S, Top, N, 1)));
  });
  Node->RegisterMethod(u"GetNode(Index: integer): THtNode", [](TObject* O, TScriptStack& S, int Top, int N, Variant& R) {
    THtNode* n = Self<THtNode>(O);
    const int i = IntArg(S, Top, N, 1);
    // The index is checked before GetNode is called, so a script gets a list error that names the
    // bad number. With three children, 0 to 2 pass, and -1 and 3 throw.
    if (i < 0 || i >= n->Count()) throw EListError(Format(SListIndexError, {i}));
    R = ObjectToVar(n->GetNode(i));
  });
  Node->RegisterMethod(u"ChildIndex(): integer", [](TObject* O, TScriptStack&, int, int, Variant& R) {
    R = Variant(Self<THtNode>(O)->ChildIndex());
  });
  List->RegisterMethod(u"GetNode(Index: integer): THtNode", [](TObject* O, TScriptStack& S, int Top, int N, Variant& R) {
    THtNodeList* l = Self<THtNodeList>(O);
    const int i = IntArg(S, Top, N, 1);
    // The same check as for a node's children; an empty list refuses every index.
    if (i < 0 || i >= l->Count()) throw EListError(Format(SListIndexError, {i}));
    R = ObjectToVar(l->GetNode(i));
  });
  // The script passes its parameters as one array value, which is unpacked into the native vector
  // that RunFunction takes.
  Engine->RegisterMethod(u"RunFunction(FuncName: string; Params: array of variant): variant",
                         [](TObject* O, TScriptStack& S, int Top, int N, Variant& R) {
                           TVariantArray params;
                           if (N >= 2) {
                             // With two arguments the second lies at Top - 2 + 2, which is Top. If
                             // it is missing or not an array, params stays empty and the function
                             // is run without parameters.
                             const Variant a = S[static_cast<size_t>(Top)]->GetValue();
                             if (a.IsArray())
                               for (int i = a.ArrayLowBound(); i <= a.ArrayHighBound(); ++i) params.push_back(a.ArrayItem(i));
                           }
                           R = Self<THtScriptParser>(O)->RunFunction(StrArg(S, Top, N, 1), params);
                         });
}

}  // namespace

// Affects only engines that register the library after this call; a class already entered in an
// engine stays there. The argument may be empty.
void SetInetClientBinding(THtLibraryBinding Binding) { InetClientBinding() = std::move(Binding); }

String MonthNameEn(int Month) {
  static const char16_t* const kNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};
  // Months count from 1 and the table from 0: 5 reads kNames[4], "May". 0 and 13 fail the test and
  // never reach the table.
  return Month >= 1 && Month <= 12 ? String(kNames[Month - 1]) : String();
}

String DayNameEn(int Day) {
  static const char16_t* const kNames[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
  // Day 1 is Monday, so 7 reads kNames[6], "Sun". A caller whose week starts on Sunday has to
  // convert its number first.
  return Day >= 1 && Day <= 7 ? String(kNames[Day - 1]) : String();
}

TBytes StringtoBytes(const String& S) {
  TBytes b(S.size());
  // The result has as many bytes as S has characters. A character above 255 loses its high bits:
  // 0x0416 becomes 0x16, so such text cannot be rebuilt from the bytes.
  for (size_t i = 0; i < S.size(); ++i) b[i] = static_cast<uint8_t>(S[i] & 0xFF);
  return b;
}

void THtScriptGlobal::RegisterHtLibrary() {
  RegisterFunctions(*this);
  RegisterMembers();
  // The class objects of the node, the list and the engine are kept in variables because
  // RegisterNodeMethods adds to them at the end.
  TScriptClass* node = RegisterClass(
      u"Create()", [](TObject*, TScriptStack&, int, int, Variant& R) { R = ObjectToVar(NewObject<THtNode>()); },
      THtNode::StaticClass());
  node->EnumeratorClass = TNodesEnumerator::StaticClass();
  // A list made by a script holds nodes without owning them.
  TScriptClass* list = RegisterClass(
      u"Create()", [](TObject*, TScriptStack&, int, int, Variant& R) { R = ObjectToVar(new THtNodeList(false, false)); },
      THtNodeList::StaticClass());
  list->EnumeratorClass = TNodeListEnumerator::StaticClass();
  // An empty binding means no web client. The test is needed because calling an empty
  // std::function throws std::bad_function_call.
  if (InetClientBinding()) InetClientBinding()(*this);
  RegisterClass(u"Create(XML: hstring)",
                [](TObject*, TScriptStack& S, int Top, int N, Variant& R) {
                  R = ObjectToVar(NewObject<THtXMLNode>(StrArg(S, Top, N, 1)));
                },
                THtXMLNode::StaticClass());
  RegisterClass(u"Create()", [](TObject*, TScriptStack&, int, int, Variant& R) { R = ObjectToVar(NewObject<THtmlNode>()); },
                THtmlNode::StaticClass());
  // Lets a script build a second engine from script text; without an argument, StrArg supplies an
  // empty script.
  TScriptClass* engine = RegisterClass(
      u"Create(Script: hstring)",
      [](TObject*, TScriptStack& S, int Top, int N, Variant& R) { R = ObjectToVar(new THtScriptParser(StrArg(S, Top, N, 1))); },
      THtScriptParser::StaticClass());
  RegisterNodeMethods(node, list, engine);
}

}  // namespace ht
