// Template fields: an "xtemplate" element whose text is field markup,
// "{{#fn}}...{{path}}...{{/fn}}", that a host fills in later. The editor
// shows each field by its variable path, by the variables' captions or by a
// sample value (THtmlEditor::TemplateMode); the variables it knows are an
// XML tree kept here, which also fills menus with them and with the
// registered template functions.
#pragma once

#include <memory>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class THtmlEditor;
class THtXMLNode;
class TMenuItem;

class THtTemplateStorage : public TObject {
  HT_SIMPLE_CLASS(THtTemplateStorage)
 public:
  explicit THtTemplateStorage(THtmlEditor* AEditor);
  ~THtTemplateStorage() override;

  // Drops every variable: a new empty root.
  void Clear();
  // Appends AData (with its sub-tree) as the last top-level variable and
  // takes ownership; when it cannot be added (a tree too deep) it is freed
  // and the error raised. A node that still sits in another tree is
  // refused with an exception and left to its tree.
  void RegisterVariable(THtXMLNode* AData);
  // The variable of a path of names joined by "." ("customer.name");
  // anything from the first "(" on is ignored. A path that is not names of
  // letters, digits, "_" and "-" finds nothing: the text comes from the
  // document and is never read as a query. Nil when none.
  THtXMLNode* FindVariable(const String& AName) const;
  // AMenuItem's sub-items become one item per top-level variable: its
  // caption as text, the variable node as TagObject.
  void CreateMenu(TMenuItem* AMenuItem) const;
  // Adds one item per registered template function (its caption as text);
  // a click wraps the field at the editor's caret in that function (and
  // does nothing once the storage is gone).
  void CreateFunctionMenu(TMenuItem* AMenuItem);
  // What a click of a functions-menu item does: the caret's "xtemplate"
  // element gets "{{#Name}}" + its inner HTML + "{{/Name}}", as one undo
  // step. Nothing without such an element or when editing is refused.
  void ApplyFunction(const String& Name);

  // The display text of the field markup Param in the editor's mode
  // (the editor's DoGetParam after the panel's own event).
  String FieldText(const String& Param) const;

  // --- fields, in declared order ---
  std::unique_ptr<THtXMLNode> Vars;  // the "varibles" root, owned
  THtmlEditor* Editor = nullptr;     // not owned

 private:
  // What the functions menu's handlers hold: they outlive the storage when
  // the host keeps the menu.
  std::shared_ptr<THtTemplateStorage*> FSelf;
};

}  // namespace ht
