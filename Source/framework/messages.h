// A small message hub: code subscribes to a class of message and is called
// with every message of that class (or a descendant) sent afterwards,
// without knowing the sender. The on-screen keyboard reports its state
// this way; GTK 3 has no portable on-screen keyboard notification, so only
// tests send it there.
#pragma once

#include <functional>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "framework/graphtypes.h"

namespace ht {

class TMessageBase : public TObject {
  HT_SIMPLE_CLASS(TMessageBase)
};

// The on-screen keyboard appeared or went away; Bounds is its screen
// rectangle (empty when hidden).
class TScreenKeyboardMessage : public TMessageBase {
  HT_SIMPLE_CLASS(TScreenKeyboardMessage)
 public:
  TScreenKeyboardMessage(bool AVisible, const TRectD& ABounds)
      : Visible(AVisible), Bounds(ABounds) {}
  bool Visible = false;
  TRectD Bounds{};
};

using TMessageListener = std::function<void(TObject* Sender, const TMessageBase& Message)>;

class TMessageHub {
 public:
  // Answers the subscription's id (never 0).
  int Subscribe(const TClass* MessageClass, TMessageListener Listener);
  template <class T>
  int Subscribe(TMessageListener Listener) {
    return Subscribe(T::StaticClass(), std::move(Listener));
  }
  // An unknown id does nothing.
  void Unsubscribe(int Id);
  // Calls the listeners of Message's class in the order they subscribed. A
  // listener may subscribe or unsubscribe others (itself included): one
  // that leaves is not called any more, one that joins is called from the
  // next message on.
  void Send(TObject* Sender, const TMessageBase& Message);
  int ListenerCount() const { return static_cast<int>(FListeners.size()); }

  // The hub the framework sends on.
  static TMessageHub& Default();

 private:
  struct TEntry {
    int Id;
    const TClass* MessageClass;
    TMessageListener Listener;
  };
  std::vector<TEntry> FListeners;
  int FNextId = 1;
};

// Whether the on-screen keyboard comes up for a focused text control: as
// the system decides (when no hardware keyboard is present), never, always.
HT_ENUM(TScreenKeyboardShow, uint8_t, sksSystem, sksNever, sksAlways)
// Stored for the back ends; nothing reads it on Linux.
TScreenKeyboardShow ScreenKeyboardShow();
void SetScreenKeyboardShow(TScreenKeyboardShow Value);

}  // namespace ht
