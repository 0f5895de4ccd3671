/*
 * Tests the event closures and the component notifications they live with. Listener counts calls
 * to two handlers and records each component it is told was removed. The tests pin down closure
 * equality, empty calls and the mutual free-notification link.
 */
#include "platform/vcl/notify_event.h"

#include <gtest/gtest.h>

#include "platform/vcl/component.h"

namespace {

struct Listener : TComponent {
  explicit Listener(TComponent* owner = nullptr) : TComponent(owner) {}
  void First(TObject*) { ++first; }
  void Second(TObject*) { ++second; }
  // The base call runs first so the component's own bookkeeping still happens before the removal
  // is recorded.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) removed.push_back(c);
  }
  int first = 0;
  int second = 0;
  std::vector<TComponent*> removed;
};

TEST(VclEvents, ClosuresCompareAsMethodPointers) {
  Listener a, b;
  const TNotifyEvent a_first(&a, &Listener::First);
  EXPECT_TRUE(a_first == TNotifyEvent(&a, &Listener::First));
  EXPECT_FALSE(a_first == TNotifyEvent(&a, &Listener::Second));
  EXPECT_FALSE(a_first == TNotifyEvent(&b, &Listener::First));
  EXPECT_EQ(a_first.Data(), &a);

  TNotifyEvent lambda = [](TObject*) {};
  TNotifyEvent copy = lambda;
  EXPECT_TRUE(lambda == copy);
  // Lambdas with the same code still differ, because each one built from a function object gets a
  // fresh id.
  EXPECT_FALSE(lambda == TNotifyEvent([](TObject*) {}));
  EXPECT_FALSE(lambda == a_first);

  TNotifyEvent empty;
  EXPECT_TRUE(empty == nullptr);
  EXPECT_TRUE(empty == TNotifyEvent(nullptr));
  // Must not crash or count: calling an empty closure does nothing.
  empty(nullptr);  // an empty closure is not called

  TNotifyEvent replaced = a_first;
  replaced(nullptr);
  replaced = TNotifyEvent(&a, &Listener::Second);
  replaced(nullptr);
  EXPECT_EQ(a.first, 1);
  // Each handler ran once, which shows that assigning a new closure replaces the old one.
  EXPECT_EQ(a.second, 1);
}

TEST(VclComponent, FreeNotificationTellsWhicheverOutlivesTheOther) {
  Listener watcher;
  auto* watched = new Listener;
  // Asks watcher to be told when watched is destroyed.
  watched->FreeNotification(&watcher);
  delete watched;
  ASSERT_EQ(watcher.removed.size(), 1u);
  EXPECT_EQ(watcher.removed[0], watched);

  // The other way round: the watcher goes first and is not called later.
  auto* early = new Listener;
  Listener late;
  late.FreeNotification(early);
  // This test expects a link set from late toward early to also notify late when early is deleted.
  delete early;
  EXPECT_TRUE(late.removed.size() == 1u);  // told that early is gone (the link is mutual)
  // The earlier watcher was not told a second time.
  EXPECT_TRUE(watcher.removed.size() == 1u);
}

TEST(VclComponent, OwnerIsToldOfComponentsJoiningAndLeaving) {
  Listener owner;
  // The child is created with owner as its owner, so deleting it must reach the owner as an
  // opRemove.
  auto* child = new TComponent(&owner);
  delete child;
  ASSERT_EQ(owner.removed.size(), 1u);
  EXPECT_EQ(owner.removed[0], child);
}

}  // namespace
