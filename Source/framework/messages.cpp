#include "framework/messages.h"

#include <algorithm>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TMessageBase, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TScreenKeyboardMessage, TMessageBase)

int TMessageHub::Subscribe(const TClass* MessageClass, TMessageListener Listener) {
  const int id = FNextId++;
  FListeners.push_back(TEntry{id, MessageClass, std::move(Listener)});
  return id;
}

void TMessageHub::Unsubscribe(int Id) {
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(),
                                  [Id](const TEntry& E) { return E.Id == Id; }),
                   FListeners.end());
}

void TMessageHub::Send(TObject* Sender, const TMessageBase& Message) {
  // Ids taken first, each looked up again before its call: the list may
  // change under a listener.
  std::vector<int> ids;
  for (const TEntry& e : FListeners)
    if (Message.InheritsFrom(e.MessageClass)) ids.push_back(e.Id);
  for (const int id : ids) {
    const auto it = std::find_if(FListeners.begin(), FListeners.end(),
                                 [id](const TEntry& E) { return E.Id == id; });
    if (it == FListeners.end()) continue;
    // A copy: the listener may unsubscribe itself while it runs.
    const TMessageListener listener = it->Listener;
    if (listener) listener(Sender, Message);
  }
}

TMessageHub& TMessageHub::Default() {
  static TMessageHub hub;
  return hub;
}

namespace {
TScreenKeyboardShow screenKeyboardShow = sksSystem;
}  // namespace

TScreenKeyboardShow ScreenKeyboardShow() { return screenKeyboardShow; }
void SetScreenKeyboardShow(TScreenKeyboardShow Value) { screenKeyboardShow = Value; }

}  // namespace ht
