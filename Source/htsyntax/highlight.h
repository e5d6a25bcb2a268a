// Syntax highlighters: source text in, HTML out, for the editor's highlight
// actions. Each kind is created through its class reference, so an action
// holds a THtSyntaxHighlightClass and creates whichever it was given:
//
//   const THtSyntaxHighlightClass* k = THtHTMLHighlight::StaticClass();
//   std::unique_ptr<THtSyntaxHighlight> h(k->Create(Code));
//   String html = h->Render();
//
// Script and HTML source become preformatted text in a pre element with
// coloured tokens; Markdown is rendered to HTML instead.
#pragma once

#include <utility>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class THtSyntaxHighlight;
class TMDParser;
class THTMLTokenizer;
class THtObjectDictionary;
class TScriptTokenizer;

// The class reference of a highlighter, with its virtual constructor. The
// source is taken by value: a temporary (a selection's text) is moved into
// the highlighter that keeps it, not copied.
class THtSyntaxHighlightClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtSyntaxHighlight* Create(String ACode) const = 0;
};
template <class T>
class THtSyntaxHighlightClassOf : public THtSyntaxHighlightClass {
 public:
  using THtSyntaxHighlightClass::THtSyntaxHighlightClass;
  THtSyntaxHighlight* Create(String ACode) const override { return NewObject<T>(std::move(ACode)); }
};

// The abstract highlighter; its own class reference raises EAbstractError
// when asked to create one.
class THtSyntaxHighlight : public TObject {
  HT_CLASS(THtSyntaxHighlight, THtSyntaxHighlightClass)
 public:
  THtSyntaxHighlight() = default;
  THtSyntaxHighlight(const THtSyntaxHighlight&) = delete;
  THtSyntaxHighlight& operator=(const THtSyntaxHighlight&) = delete;
  // The HTML of the source; a highlighter renders once.
  virtual String Render() = 0;
};

// Script source: keywords navy and bold, type names navy, strings and
// numbers blue, comments green and italic.
class THtPascalHighlight : public THtSyntaxHighlight {
  HT_CLASS(THtPascalHighlight, THtSyntaxHighlightClass)
 public:
  explicit THtPascalHighlight(const String& ACode);
  ~THtPascalHighlight() override;
  String Render() override;
  static String Convert(const String& ACode);

  TScriptTokenizer* ST;
  String Code;

 private:
  bool FRendered = false;
  bool FTokenError = false;  // the tokenizer reported an error in the current token
};

// Markdown rendered to HTML (no pre element, no code highlighting).
class THtMarkdownHighlight : public THtSyntaxHighlight {
  HT_CLASS(THtMarkdownHighlight, THtSyntaxHighlightClass)
 public:
  explicit THtMarkdownHighlight(String ACode);
  ~THtMarkdownHighlight() override;
  String Render() override;

  TMDParser* MD;
  String Code;  // the text MD reads in place: unchanged while MD lives
};

// HTML source: tag names maroon and bold, attribute names bold, attribute
// values blue, comments green.
class THtHTMLHighlight : public THtSyntaxHighlight {
  HT_CLASS(THtHTMLHighlight, THtSyntaxHighlightClass)
 public:
  explicit THtHTMLHighlight(const String& ACode);
  ~THtHTMLHighlight() override;
  String Render() override;
  static String Convert(const String& ACode);

  THTMLTokenizer* HP;
  THtObjectDictionary* TagList;
  String Code;

 private:
  bool FRendered = false;
};

}  // namespace ht
