// Editing in and around lists and tables, shrunk from long random runs:
// each sequence must leave a tree that HTML holds (it reads back
// unchanged), and undoing it step by step gives back the document before
// it, redoing it the document after it.
#include "undo_sequence.h"

namespace ht::test {

class UndoTablesTest : public UndoFixture {};

TEST_F(UndoTablesTest, EnterOverSelections) {
  const Case cases[] = {
      {"a selection from loose text into a list in a table's cell",
       u"<i><b>&nbsp;</b></i><ol><li><table><tbody><tr><td><ul><li>x</li><li>y</li></ul>t1</td><td>t2</td></tr>"
       u"</tbody></table></li></ol><p>n</p>",
       [this] {
         Select(u"y", 2, u"\u00A0", 2);
         Press(vkReturn, {}, u"\r");
       },
       u"t2"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(UndoTablesTest, EnterInEmptyLastItems) {
  const Case cases[] = {
      {"a list standing straight in another list",
       u"<div><ul><ol><li>&nbsp;</li></ol></ul><p>end</p></div>",
       [this] {
         At(u"\u00A0", 1);
         Press(vkReturn, {}, u"\r");
       },
       u"<p>&nbsp;</p><p>end</p>"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(UndoTablesTest, PasteIntoCells) {
  const Case cases[] = {
      {"a list pasted after bold over a selection from a paragraph into a cell",
       u"<div><p>&nbsp;</p><table><tbody><tr><td>t<b>bold</b></td><td>&nbsp;</td></tr></tbody></table></div>"
       u"<p>Q.</p><table border=\"1\"><tbody></tbody></table>",
       [this] {
         Select(TextOf(u"t"), 1, Text(0), 2);
         Press('B', {ssCtrl}, String());
         PasteHtml(u"<ul><li>x</li><li>y</li></ul>");
       },
       u"</div><p>Q.</p>"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace ht::test
