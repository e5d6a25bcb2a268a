// The fixed texts of the toolbar documents.
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontext/palette.h"

namespace ht {

// Adjacent literals join with nothing between them, so a break may fall inside a word, as in
// "Calib" and "ri"; a space added there would change the CSS. Buttons made by the items' Render
// methods pick up these rules by class. The right padding of 11px on .down makes room for its
// arrow, which is 8px wide and sits 2px from the edge.
const char16_t EditContextStyle[] =
    u"<style>body {background: none; color:windowtext; margin: 0; padding: 0; font-family: Calib"
    u"ri; font-size: 10pt; position: relative;}.ecbutton {display: inline-block; width: 13px; he"
    u"ight: 16px; position: relative; vertical-align: baseline; text-align: center; padding: 4px"
    u";}.fade {transition: background-color 0.1s ease} .ecitem {padding: 2px; margin:0px 2px; mi"
    u"n-height: 10px;}.ecbutton:hover,.ecitem:hover {background-color: menubar;} .ecbutton.activ"
    u"e {color: hotlight!important;  } .ecbutton.active path {stroke:hotlight!important;}.ecbutt"
    u"on:active {left: 1px; top: 1px} .spacer {display: inline-block; vertical-align: bottom; po"
    u"sition: relative; width: 2px; height: 16px; margin-left: 2px}.down {padding-right: 11px} ."
    u"down:after {position: absolute; display:block; right: 2px; width:8px;height:10px; top: 70%"
    u"; background: url('data:image/svg+xml;utf8,<svg width=\"10\" height=\"10\"><path stroke=\"none\""
    u" fill=\"windowtext\" d=\"M0 0 l3 3l3 -3\"></svg>');}.fa:before {position: absolute; top:3px} i"
    u".fa {position: absolute}.eclistbox {display: inline-block; border: solid btnface 1px; padd"
    u"ing: 2px 4px 2px 2px; margin: 2px 4px;} .eclistbox ul, .eclistbox ol {padding-left: 26px; "
    u"}.eclistbox:hover {background-color: btnface} .eclistbox.active {background: btnhighlight}"
    u".spacer:before {display: block; position: absolute; border-left: solid btnface 1px; opacit"
    u"y: 0.5; height: 12px; top: 5px} svg {fill:none; position: relative; top: 0px}";

// The widths depend on each other: a swatch takes 12px plus 2px of border and 4px of side margin,
// 18px in all, so ten of them fill the 180px maximum exactly. A wider swatch would wrap the row.
// The transparent border holds its place so that hovering changes only the colour and moves
// nothing, and .colors2 clears the floats to start each row on a new line.
const char16_t ColorPaletteStyle[] =
    u"<style>.colors div {float: left; border: solid transparent 1px; width: 12px; height: 12px; margin: 0px 2px;}\r\n"
    u" .colors div:hover {z-index: 2; border-color: orange; box-shadow: 0px 0px 2px orange; }\r\n"
    u" .colors2 div {margin-top: -1px; margin-bottom: -1px}\r\n"
    u" .colors2 {clear: both}\r\n"
    u"div {max-width: 180px} .title {clear: both; abackground: activecaption; color: captiontext; font-size: 13px; font-family: 'Arial'; padding: 1px 3px 0px 3px; margin: 4px 0px}\r\n"
    u" .auto {color: menutext; font-size: 13px; font-family: 'Arial'; padding: 3px 3px}\r\n"
    u" .auto:hover {background: infobk\r\n"
    u"</style>";

}  // namespace ht
