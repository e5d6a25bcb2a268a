// The base script adapter, which runs only "form." handler texts as
// published notification methods of the host's form, and a subclass named
// through the service object receiving the document's scripts.
#include <gtest/gtest.h>

#include <vector>

#include "base/reflection.h"
#include "framework/framework.h"
#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

// The host's form: publishes a notification method, a function of the
// same parameter and keeps one method public only.
class THostForm : public TComponent {
  HT_SIMPLE_CLASS(THostForm)
 public:
  using TComponent::TComponent;
  void Button1Click(TObject* Sender) { Senders.push_back(Sender); }
  int Count(TObject*) { return 1; }
  void Secret(TObject* Sender) { Senders.push_back(Sender); }
  std::vector<TObject*> Senders;
};
HT_IMPLEMENT_SIMPLE_CLASS(THostForm, TComponent)

class ScriptAdapterTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    static bool registered = false;
    if (!registered) {
      RegisterRtti<THostForm>()
          .Method(u"Button1Click", &THostForm::Button1Click, {u"Sender"}, mvPublished)
          .Method(u"Count", &THostForm::Count, {u"Sender"}, mvPublished)
          .Method(u"Secret", &THostForm::Secret, {u"Sender"}, mvPublic);
      registered = true;
    }
    form.reset(NewObject<THostForm>(nullptr));
    host = NewObject<TControl>(form.get());
  }
  void TearDown() override { doc.reset(); }
  TOwned<THostForm> form;
  TControl* host = nullptr;
};

TEST_F(ScriptAdapterTest, FormHandlersCallPublishedMethods) {
  doc = LayoutDocument(u"<body><div id=d onclick='form.Button1Click'>x</div></body>");
  doc->Control = host;
  THtScriptAdapter* sa = doc->GetScriptAdapter();
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->ClassType(), THtScriptAdapter::StaticClass());
  TElement* d = El(u"d");
  struct TCase {
    String Script;
    size_t Calls;
  } cases[] = {
      {u"form.Button1Click", 1},
      {u"FORM.Button1Click", 2},
      {u"form.button1click", 3},
      {u"form.", 3},
      {u"form", 3},
      {u"forms.Button1Click", 3},
      {u" form.Button1Click", 3},
      {u"form.Button1Click()", 3},
      {u"form.Count", 3},
      {u"form.Secret", 3},
      {u"form.NoSuchMethod", 3},
      {u"form.\u00e4\u0000..", 3},
      {u"form." + String(100000, u'x'), 3},
      {u"alert(1)", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Script.substr(0, 40)));
    sa->Run(d, u"click", c.Script);
    EXPECT_EQ(form->Senders.size(), c.Calls);
  }
  EXPECT_EQ(form->Senders, std::vector<TObject*>(3, d));
  // The element's own handler goes the same way through a click.
  d->RunImmediateEvent(u"click");
  EXPECT_EQ(form->Senders.size(), 4u);
  // Without a host nothing is called.
  doc->Control = nullptr;
  sa->Run(d, u"click", u"form.Button1Click");
  EXPECT_EQ(form->Senders.size(), 4u);
  // The rest of the base class keeps and runs nothing.
  sa->AddScript(u"x = 1", u"text/javascript");
  sa->Compile();
  sa->RegisterObject(u"x", form.get());
  EXPECT_TRUE(sa->RunFunction(d, nullptr, Variant()).IsNull());
}

// A subclass named through the service object.
class TRecordingSubclass : public THtScriptAdapter {
  HT_CLASS(TRecordingSubclass, THtScriptAdapterClass)
 public:
  void AddScript(const String& Script, const String& ScriptType) override {
    Log().push_back(u"script " + Script + u" " + ScriptType);
  }
  void OnLoad(THtDocument*) override { Log().push_back(u"load"); }
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Log().push_back(u"run " + Element->Tag() + u" " + Event + u" " + Script);
  }
  static std::vector<String>& Log() {
    static std::vector<String> log;
    return log;
  }
};
HT_IMPLEMENT_CLASS(TRecordingSubclass, THtScriptAdapterClassOf<TRecordingSubclass>, THtScriptAdapter)

TEST_F(ScriptAdapterTest, SubclassReceivesScriptsHandlersAndOneLoad) {
  TRecordingSubclass::Log().clear();
  TRef<IHtGlobal> global = GetHtGlobal();
  global->SetScriptAdapterClass(TRecordingSubclass::StaticClass());
  struct TRestore {
    TRef<IHtGlobal> G;
    ~TRestore() { G->SetScriptAdapterClass(THtScriptAdapter::StaticClass()); }
  } restore{global};
  doc = LayoutDocument(u"<body><script type='text/x'>go()</script><p id=p onclick='hello()'>x</p></body>");
  EXPECT_TRUE(doc->GetScriptAdapter()->Is<TRecordingSubclass>());
  doc->CalcSize(800, 600);
  El(u"p")->RunImmediateEvent(u"click");
  EXPECT_EQ(TRecordingSubclass::Log(), (std::vector<String>{u"script go() text/x", u"load", u"run p click hello()"}));
}

}  // namespace
}  // namespace ht::test
