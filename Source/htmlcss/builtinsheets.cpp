/*
 * Holds the page size table and the texts of two built-in style sheets, and manages the lifetime
 * of the sheets parsed from them. The first HtmlCssStartup registers the CSS properties, creates
 * the default media set and parses the tables sheet; later calls only raise a count. The larger
 * user-agent sheet is parsed on the first call of DefaultStyleSheet and then shared by all
 * threads. The last matching HtmlCssShutdown frees everything, so sheet pointers must not be used
 * after it. One mutex guards these steps.
 */
#include "htmlcss/builtinsheets.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/customfonts.h"
#include "htmlcss/stylesheet.h"

namespace ht {

// Width comes before height, in whole millimetres and upright: A4 is 210 by 297. PageSizeCount
// must equal the number of rows, because a larger count would leave zeroed entries at the end that
// FindPageSize would also visit.
const TPageSize PageSizes[PageSizeCount] = {
    {u"A5", 148, 210},     {u"A4", 210, 297},   {u"A3", 297, 420},     {u"A2", 420, 594},
    {u"B5", 176, 250},     {u"B4", 250, 353},   {u"letter", 216, 279}, {u"legal", 216, 356},
    {u"ledger", 279, 432}, {u"9x11", 229, 279}, {u"10x11", 254, 279},  {u"folio", 216, 330},
    {u"executive", 184, 267},
};

// Searches the table in order and returns null for an unknown name, so callers must test the
// result. The pointer leads into the static table and must not be deleted.
const TPageSize* FindPageSize(StringView Name) {
  for (const TPageSize& p : PageSizes)
    if (SameText(p.Name, Name)) return &p;
  return nullptr;
}

// Odd names ("_body", "xbody", "apadding-bottom") are kept as they are: they
// match no element or name no property, and the orders of every later rule
// depend on their place.
const char16_t* const UserAgentStyleText =
    u":link {color: blue; text-decoration: underline; cursor: pointer}\n"
    u"html, address, blockquote,  body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6, "
    u"noframes, ol, p, ul, center, dir, hr, menu, pre, datapacket, article, aside, details, figcaption, footer, "
    u"header, main, nav, section, summary, figure {display: block}\n"
    u"li {display: list-item; min-height: 1em}\n"
    u"body {line-height: normal; contenteditable: true}\n"
    u"head, style, datalist, meta, link {display: none}\n"
    u"table {display: table; text-indent: 0; border-spacing: 2px; box-sizing: border-box;}\n"
    u"tr {display: table-row; padding: 0px!important}\n"
    u"thead {display: table-row-group}\n"
    u"tbody {display: table-row-group}\n"
    u"tfoot {display: table-row-group}\n"
    u"col {display: table-column}\n"
    u"colgroup {display: table-column-group}\n"
    u"td, th {display: table-cell; background-color: inherit}\n"
    u"caption {display: block; text-align: center}\n"
    u"th {font-weight: bold;}\n"
    u"_body {margin: 8px}\n"
    u"h1 {font-size: 2em; margin-top: .67em; margin-bottom: .67em}\n"
    u"h2 {font-size: 1.5em; margin: .75em 0}\n"
    u"h3 {font-size: 1.17em; margin: .83em 0}\n"
    u"h4, p, blockquote, ul,  fieldset, figure,  ol, dl, dir,  menu {margin-top: 1em; margin-bottom: 1em;}\n"
    u"blockquote, figure {margin-left: 40px; margin-right: 40px;}\n"
    u"blockquote[type=cite] {padding-left: 16px; padding-right: 16px; border-left:  solid blue thin; "
    u"margin-left: 0; margin-right: 0;}\n"
    u"h5 {font-size: .83em; margin: 1.5em 0}\n"
    u"h6 {font-size: .75em; margin: 1.67em 0}\n"
    u"h1, h2, h3, h4,  h5, h6, b, strong {font-weight: bold}\n"
    u"i, cite, em, var, address {font-style: italic}\n"
    u"pre, tt, code, kbd, samp {font-family: monospace}\n"
    u"pre {white-space: pre}\n"
    u"textarea, input, select {display: inline; margin: 0 2 0 2; box-sizing: border-box}\n"
    u"input[type=submit] {padding: 3px 3px;}\n"
    u"input[type=hidden] {display: none}\n"
    u"input[type=radio] {appearance: radio}\n"
    u"big {font-size: 1.17em}\n"
    u"small, sub, sup {font-size: .83em}\n"
    u"sub {vertical-align: sub}\n"
    u"sup {vertical-align: super}\n"
    u"thead, tbody,  tfoot,table {vertical-align: middle}\n"
    u"td, th, tr {vertical-align: inherit}\n"
    u"s, strike, del {text-decoration: line-through}\n"
    u"hr {border-top: 1px solid gray; border-bottom: 0.5px solid silver; apadding-bottom: -1px; margin-top: 8px; "
    u"margin-bottom: 8px;}\n"
    u"ol, ul, dir, menu {padding-left: 40px}\n"
    u"dd {margin-left: 40px}\n"
    u"ol {list-style-type: decimal}\n"
    // Lists nested in lists (a dl in a dd too) take no margins of their own.
    u"dl dl, dl ul, dl ol, dl menu, dl dir, ul dl, ul ul, ul ol, ul menu, ul dir, ol dl, ol ul, ol ol, "
    u"ol menu, ol dir, menu dl, menu ul, menu ol, menu menu, menu dir, dir dl, dir ul, dir ol, dir menu, dir dir "
    u"{margin-top: 0; margin-bottom: 0}\n"
    u"ul {list-style-type: disk}\n"
    u"ul ul {list-style-type: circle}\n"
    u"ul ul ul {list-style-type: square}\n"
    u"ol[type=a] {list-style-type: lower-alpha}\n"
    u"ol[type=A] {list-style-type: upper-alpha}\n"
    u"ol[type=i] {list-style-type: lower-roman}\n"
    u"ol[type=I] {list-style-type: upper-roman}\n"
    u"u, ins {text-decoration: underline}\n"
    u"option {display: none}\n"
    u"center {text-align: center}\n"
    u"img, image, iframe, svg {display: inline-block}\n"
    u"fieldset {margin: 10px 2px 5px 2px; padding: 0.55em 0.625em 0.75em; border: solid #aaa 1px; "
    u"position: relative;}\n"
    u"legend {display: inline-block; position: absolute; left: 20px; top: 0px; transform: translate(0, -60%)}\n"
    u"legend[align='right'] {left: auto; right: 20px;}\n"
    u"control, video {display: inline-block}\n"
    u"xbody {display: block;}\n"
    u"foreignobject {display: block; white-space: normal; position: absolute;}\n"
    u"desc, title {display: none}\n"
    u"table[align=left] {float: left}\n"
    u"table[align=right] {float: right}\n"
    u"img[align=left] {float: left}\n"
    u"img[align=right] {float: right}\n"
    u"nobr {white-space: nowrap}\n"
    u"mark {background: yellow; color: black}\n"
    u"button {display: inline-block; background: linear-gradient(to bottom, btnhighlight, btnface); "
    u"color: btntext; border-radius: 2px; padding: 3px 6px 3px 6px; margin: 0px 5px; border: solid btnshadow 1px;}\n"
    u"button:hover {opacity: 0.7; background: linear-gradient(to bottom, btnhighlight, btnhighlight 10%, "
    u"highlight 60%, btnhighlight 100%);}\n"
    u"button:active {background: highlight}\n"
    u"button[disabled] {background: #eee; color: gray;pointer-events: none}\n"
    u"metadata {display: none}\n"
    u"xtemplate {word-break: break-all;}\n"
    u"table[border] {border-color: #808080;}\n"
    u"table[border=0] {border: none}\n"
    u"svg {fill-opacity: 1; stroke-opacity: 1; fill: black}\n"
    u"g, rect, line, path, polygon, polyline, ellipse, circle, text, tspan, image {transform-origin: 0, 0}\n"
    u".footnote {font-size: 9pt; margin-left: 0.5em;}\n"
    u".footnote:before {counter-increment: footnote; content: counters(footnote, ' '); display: none}\n"
    u".footnote:after {display: inline-block; content: counters(footnote, ' '); vertical-align: super; "
    u"cursor: pointer; padding: 2px; border-radius: 2px}\n"
    u".footnote:after:hover {background-color: lightblue}\n"
    u"abbr[title], acronym[title] {text-decoration: underline; text-decoration-style: dotted;}\n"
    u"summary:before {content:\\25B8;}\n"
    u"details:checked summary:before {content: \\25BE;}\n"
    u"q:before {content: open-quote}\n"
    u"q:after {content: close-quote}\n";

// The table rule sets alignment, line height and font anew, so a table does not inherit them from
// the text around it. The paragraph rules remove the margin above the first and below the last
// paragraph of a cell, which would otherwise add to the cell's height.
const char16_t* const TablesStyleText =
    u"td > p:first-child, th > p:first-child {margin-top: 0px} td > p:last-child, th > p:last-child  "
    u"{margin-bottom: 0px} table {padding:0 !important; text-align: start; line-height: normal; font-size: 16px; "
    u"font-weight: normal;} body > p:first-child {margin-top: 0px} form {margin-bottom: 1em} ";

// Null until the first HtmlCssStartup and again after the last HtmlCssShutdown. The sheet is owned
// here, so users must not delete it.
TCSSStyleSheet* TablesStyleSheet = nullptr;

namespace {

std::mutex gStartupLock;  // start-up, shutdown and the user-agent sheet
// Start-ups not yet matched by a shutdown. It is read and changed only under gStartupLock.
int gStartupCount = 0;
// Atomic because DefaultStyleSheet reads it before taking the lock.
std::atomic<TCSSStyleSheet*> gUserAgentSheet{nullptr};

TCSSStyleSheet* MakeBuiltinSheet(const char16_t* Text, int Counter) {
  auto* s = new TCSSStyleSheet;
  // The counter is set before Parse, so it is in place while the rules are read. The user-agent
  // sheet starts at 0 and the tables sheet at 100. The caller owns the new sheet.
  s->SelectorCounter = Counter;
  s->Parse(Text, 0);
  return s;
}

}  // namespace

TCSSStyleSheet* DefaultStyleSheet() {
  // Double-checked: documents styled on several threads share one sheet.
  if (TCSSStyleSheet* s = gUserAgentSheet.load(std::memory_order_acquire)) return s;
  // The pointer is tested again under the lock, since another thread may have built the sheet
  // while this one waited. A relaxed load is enough here because the mutex already orders the two
  // threads.
  std::lock_guard<std::mutex> lock(gStartupLock);
  TCSSStyleSheet* s = gUserAgentSheet.load(std::memory_order_relaxed);
  if (!s) {
    s = MakeBuiltinSheet(UserAgentStyleText, 0);
    // Stored only after parsing has finished. The release pairs with the acquire above, so a
    // thread that sees the pointer also sees the complete sheet.
    gUserAgentSheet.store(s, std::memory_order_release);
  }
  return s;
}

void HtmlCssStartup() {
  // The mutex is not recursive and DefaultStyleSheet takes it as well, so nothing called from here
  // may ask for the user-agent sheet: the thread would wait for itself.
  std::lock_guard<std::mutex> lock(gStartupLock);
  // The lock is held for the whole set-up, so a second caller returns only when the first has
  // finished it.
  if (gStartupCount++ > 0) return;
  // Properties and media set come first, so that they exist when the tables sheet is parsed.
  RegisterCSSProperties();
  DefaultMediaSet = new TCSSMediaSet;
  TablesStyleSheet = MakeBuiltinSheet(TablesStyleText, 100);
}

void HtmlCssShutdown() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  // A shutdown without a start-up is ignored and leaves the count at 0. After two start-ups the
  // first shutdown only lowers the count to 1, and the second one frees.
  if (gStartupCount == 0 || --gStartupCount > 0) return;
  // Exchanging with null before deleting leaves no dangling pointer, and after a new start-up
  // DefaultStyleSheet parses the sheet afresh.
  delete gUserAgentSheet.exchange(nullptr, std::memory_order_acq_rel);
  delete std::exchange(TablesStyleSheet, nullptr);
  // The property tables and the media set go after both sheets, so they still exist while the
  // sheets are being destroyed.
  FreeCSSProperties();
  delete std::exchange(DefaultMediaSet, nullptr);
  TCSSExtension::FreeExtensions();
}

}  // namespace ht
