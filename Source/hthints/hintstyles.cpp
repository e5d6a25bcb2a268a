/*
 * Holds the tooltip style sheet as one constant text, together with the position class names that
 * serve as its keys, and hands both to the CSS engine. HtHintsStartup is the step that connects
 * them: it asks for the class list and the sheet and registers the pair. The text, the list and
 * the registration mark are function-local statics, so each is built on first use and then shared
 * for the rest of the run. The tooltips themselves are plain CSS: hover, position, colour and
 * animation are all decided by selectors, with no code running per document.
 */
#include "hthints/hintstyles.h"

#include "htmlcss/customfonts.h"

namespace ht {

// The list and the sheet have to agree: each name here has its own arrow and bubble rules in
// HintStyleSheet, so a new position needs an entry here as well as rules there. The modifier
// classes, such as "hint--error", "hint--small" or "hint--always", are left out on purpose of the
// keys: they only alter a bubble that a position class has already placed.
const std::vector<String>& HintKeyClasses() {
  // Built on the first call rather than at program load, so a caller that runs during the start-up
  // of another unit still gets a complete list. The language guarantees that two threads arriving
  // together construct it once.
  static const std::vector<String> classes{u"hint--top-left", u"hint--top-right", u"hint--top",
                                           u"hint--left",     u"hint--right",     u"hint--bottom",
                                           u"hint--bottom-left", u"hint--bottom-right"};
  // The reference stays valid until the statics are destroyed at exit.
  return classes;
}

// Rule groups: the base and its hover state, the arrow (::before) and the
// bubble (::after), the eight positions, sizes, the colour variants (bubble
// and the arrow of every position), always shown, rounded, no animation,
// bouncing and no shadows.
const String& HintStyleSheet() {
  // Rule order matters, because equally specific rules are settled by the later one. Thus
  // data-hint beats aria-label on an element with both, calc(50% - 6px) replaces left: 50% for the
  // arrow, and hint--always must follow the base rule that hides the bubble. The offsets belong
  // together: the arrow is a 12px box of 6px borders with one side coloured. For hint--top its
  // -11px margin and the 8px hover shift put the coloured half 3px to 9px above the element, while
  // the bubble starts at 8px, so they overlap by 1px and show no gap.
  static const String sheet =
    u"[data-hint] { position: relative; display: inline-block; }\n"
    u"[data-hint]::before, [data-hint]::after {\n"
    u"  position: absolute; transform: translate3d(0, 0, 0); visibility: hidden; opacity: 0; z-index: 1000000;\n"
    u"  pointer-events: none; transition: opacity 0.3s ease, transform 0.3s ease; transition-delay: 0ms; }\n"
    u"[data-hint]:hover::before, [data-hint]:hover::after { visibility: visible; opacity: 1; transition-delay: 100ms; }\n"
    u"[data-hint]::before { content: ''; position: absolute; background: transparent; border: 6px solid transparent; z-index: 1000001; }\n"
    u"[data-hint]::after {\n"
    u"  background: #383838; color: white; text-decoration: none; padding: 8px 10px; font-size: 12px;\n"
    u"  font-family: \"Helvetica Neue\", Helvetica, Arial, sans-serif; line-height: 12px; white-space: nowrap;\n"
    u"  text-shadow: 0 -1px 0px black; box-shadow: 3px 3px 5px rgba(0, 0, 0, 0.5); }\n"
    u"[aria-label]::after { content: attr(aria-label); }\n"
    u"[data-hint]::after { content: attr(data-hint); }\n"
    u".hint--top-left::before, .hint--top-right::before, .hint--top::before { border-top-color: #383838; }\n"
    u".hint--bottom-left::before, .hint--bottom-right::before, .hint--bottom::before { border-bottom-color: #383838; }\n"
    u".hint--left::before { border-left-color: #383838; }\n"
    u".hint--right::before { border-right-color: #383838; }\n"
    u".hint--top::before { margin-bottom: -11px; }\n"
    u".hint--top::before, .hint--top::after { bottom: 100%; left: 50%; }\n"
    u".hint--top::before { left: calc(50% - 6px); }\n"
    u".hint--top::after { transform: translateX(-50%); }\n"
    u".hint--top:hover::before { transform: translateY(-8px); }\n"
    u".hint--top:hover::after { transform: translateX(-50%) translateY(-8px); }\n"
    u".hint--bottom::before { margin-top: -11px; }\n"
    u".hint--bottom::before, .hint--bottom::after { top: 100%; left: 50%; }\n"
    u".hint--bottom::before { left: calc(50% - 6px); }\n"
    u".hint--bottom::after { transform: translateX(-50%); }\n"
    u".hint--bottom:hover::before { transform: translateY(8px); }\n"
    u".hint--bottom:hover::after { transform: translateX(-50%) translateY(8px); }\n"
    u".hint--right::before { margin-left: -11px; margin-bottom: -6px; }\n"
    u".hint--right::after { margin-bottom: -14px; }\n"
    u".hint--right::before, .hint--right::after { left: 100%; bottom: 50%; }\n"
    u".hint--right:hover::before, .hint--right:hover::after { transform: translateX(8px); }\n"
    u".hint--left::before { margin-right: -11px; margin-bottom: -6px; }\n"
    u".hint--left::after { margin-bottom: -14px; }\n"
    u".hint--left::before, .hint--left::after { right: 100%; bottom: 50%; }\n"
    u".hint--left:hover::before, .hint--left:hover::after { transform: translateX(-8px); }\n"
    u".hint--top-left::before { margin-bottom: -11px; }\n"
    u".hint--top-left::before, .hint--top-left::after { bottom: 100%; left: 50%; }\n"
    u".hint--top-left::before { left: calc(50% - 6px); }\n"
    u".hint--top-left::after { transform: translateX(-100%); margin-left: 12px; }\n"
    u".hint--top-left:hover::before { transform: translateY(-8px); }\n"
    u".hint--top-left:hover::after { transform: translateX(-100%) translateY(-8px); }\n"
    u".hint--top-right::before { margin-bottom: -11px; }\n"
    u".hint--top-right::before, .hint--top-right::after { bottom: 100%; left: 50%; }\n"
    u".hint--top-right::before { left: calc(50% - 6px); }\n"
    u".hint--top-right::after { transform: translateX(0); margin-left: -12px; }\n"
    u".hint--top-right:hover::before { transform: translateY(-8px); }\n"
    u".hint--top-right:hover::after { transform: translateY(-8px); }\n"
    u".hint--bottom-left::before { margin-top: -11px; }\n"
    u".hint--bottom-left::before, .hint--bottom-left::after { top: 100%; left: 50%; }\n"
    u".hint--bottom-left::before { left: calc(50% - 6px); }\n"
    u".hint--bottom-left::after { transform: translateX(-100%); margin-left: 12px; }\n"
    u".hint--bottom-left:hover::before { transform: translateY(8px); }\n"
    u".hint--bottom-left:hover::after { transform: translateX(-100%) translateY(8px); }\n"
    u".hint--bottom-right::before { margin-top: -11px; }\n"
    u".hint--bottom-right::before, .hint--bottom-right::after { top: 100%; left: 50%; }\n"
    u".hint--bottom-right::before { left: calc(50% - 6px); }\n"
    u".hint--bottom-right::after { transform: translateX(0); margin-left: -12px; }\n"
    u".hint--bottom-right:hover::before { transform: translateY(8px); }\n"
    u".hint--bottom-right:hover::after { transform: translateY(8px); }\n"
    u".hint--small::after, .hint--medium::after, .hint--large::after { white-space: normal; line-height: 1.4em; word-wrap: break-word; }\n"
    u".hint--small::after { width: 80px; }\n"
    u".hint--medium::after { width: 150px; }\n"
    u".hint--large::after { width: 300px; }\n"
    u".hint--error::after { background-color: #b34e4d; text-shadow: 0 -1px 0px #592726; }\n"
    u".hint--top.hint--error::before { border-top-color: #b34e4d; }\n"
    u".hint--top-left.hint--error::before { border-top-color: #b34e4d; }\n"
    u".hint--top-right.hint--error::before { border-top-color: #b34e4d; }\n"
    u".hint--bottom.hint--error::before { border-bottom-color: #b34e4d; }\n"
    u".hint--bottom-left.hint--error::before { border-bottom-color: #b34e4d; }\n"
    u".hint--bottom-right.hint--error::before { border-bottom-color: #b34e4d; }\n"
    u".hint--left.hint--error::before { border-left-color: #b34e4d; }\n"
    u".hint--right.hint--error::before { border-right-color: #b34e4d; }\n"
    u".hint--warning::after { background-color: #c09854; text-shadow: 0 -1px 0px #6c5328; }\n"
    u".hint--top.hint--warning::before { border-top-color: #c09854; }\n"
    u".hint--top-left.hint--warning::before { border-top-color: #c09854; }\n"
    u".hint--top-right.hint--warning::before { border-top-color: #c09854; }\n"
    u".hint--bottom.hint--warning::before { border-bottom-color: #c09854; }\n"
    u".hint--bottom-left.hint--warning::before { border-bottom-color: #c09854; }\n"
    u".hint--bottom-right.hint--warning::before { border-bottom-color: #c09854; }\n"
    u".hint--left.hint--warning::before { border-left-color: #c09854; }\n"
    u".hint--right.hint--warning::before { border-right-color: #c09854; }\n"
    u".hint--info::after { background-color: #3986ac; text-shadow: 0 -1px 0px #1a3c4d; }\n"
    u".hint--top.hint--info::before { border-top-color: #3986ac; }\n"
    u".hint--top-left.hint--info::before { border-top-color: #3986ac; }\n"
    u".hint--top-right.hint--info::before { border-top-color: #3986ac; }\n"
    u".hint--bottom.hint--info::before { border-bottom-color: #3986ac; }\n"
    u".hint--bottom-left.hint--info::before { border-bottom-color: #3986ac; }\n"
    u".hint--bottom-right.hint--info::before { border-bottom-color: #3986ac; }\n"
    u".hint--left.hint--info::before { border-left-color: #3986ac; }\n"
    u".hint--right.hint--info::before { border-right-color: #3986ac; }\n"
    u".hint--success::after { background-color: #458746; text-shadow: 0 -1px 0px #1a321a; }\n"
    u".hint--top.hint--success::before { border-top-color: #458746; }\n"
    u".hint--top-left.hint--success::before { border-top-color: #458746; }\n"
    u".hint--top-right.hint--success::before { border-top-color: #458746; }\n"
    u".hint--bottom.hint--success::before { border-bottom-color: #458746; }\n"
    u".hint--bottom-left.hint--success::before { border-bottom-color: #458746; }\n"
    u".hint--bottom-right.hint--success::before { border-bottom-color: #458746; }\n"
    u".hint--left.hint--success::before { border-left-color: #458746; }\n"
    u".hint--right.hint--success::before { border-right-color: #458746; }\n"
    u".hint--always::after, .hint--always::before { opacity: 1; visibility: visible; }\n"
    u".hint--always.hint--top::before { transform: translateY(-8px); }\n"
    u".hint--always.hint--top::after { transform: translateX(-50%) translateY(-8px); }\n"
    u".hint--always.hint--top-left::before { transform: translateY(-8px); }\n"
    u".hint--always.hint--top-left::after { transform: translateX(-100%) translateY(-8px); }\n"
    u".hint--always.hint--top-right::before { transform: translateY(-8px); }\n"
    u".hint--always.hint--top-right::after { transform: translateY(-8px); }\n"
    u".hint--always.hint--bottom::before { transform: translateY(8px); }\n"
    u".hint--always.hint--bottom::after { transform: translateX(-50%) translateY(8px); }\n"
    u".hint--always.hint--bottom-left::before { transform: translateY(8px); }\n"
    u".hint--always.hint--bottom-left::after { transform: translateX(-100%) translateY(8px); }\n"
    u".hint--always.hint--bottom-right::before { transform: translateY(8px); }\n"
    u".hint--always.hint--bottom-right::after { transform: translateY(8px); }\n"
    u".hint--always.hint--left::before, .hint--always.hint--left::after { transform: translateX(-8px); }\n"
    u".hint--always.hint--right::before, .hint--always.hint--right::after { transform: translateX(8px); }\n"
    u".hint--rounded::after { border-radius: 4px; }\n"
    u".hint--no-animate::before, .hint--no-animate::after { transition-duration: 0ms; }\n"
    u".hint--bounce::before, .hint--bounce::after {\n"
    u"  transition: opacity 0.3s ease, visibility 0.3s ease, transform 0.3s cubic-bezier(0.71, 1.7, 0.77, 1.24); }\n"
    u".hint--no-shadow::before, .hint--no-shadow::after { text-shadow: initial; box-shadow: initial; }\n";
  // Side bubbles are centred by a fixed margin: 12px line height plus twice 8px padding gives
  // 28px, and half of that is the -14px of hint--left and hint--right. Whoever changes the padding
  // or line height has to change that margin too. A new colour takes nine rules, one for the
  // bubble and one for the arrow of each position, since the coloured border side differs by
  // position. The corner variants shift the bubble by 12px so that the arrow, reaching 6px either
  // side of the centre, stays within its width.
  return sheet;
}

// May be called any number of times and from several threads: the first call registers, others
// arriving meanwhile wait for it, and later ones do nothing.
void HtHintsStartup() {
  // The lambda exists only to run the registration as the initialiser of a static, which the
  // language executes once. If it throws, the static counts as not initialised, and the next call
  // tries again.
  static const bool registered = [] {
    // Evaluating the arguments builds both statics before the registration mark is complete. As
    // statics are destroyed in reverse order of completion, the list and the sheet outlive the
    // mark.
    TCSSExtension::RegisterExtension(HintKeyClasses(), HintStyleSheet());
    return true;
  }();
  (void)registered;
}

}  // namespace ht
