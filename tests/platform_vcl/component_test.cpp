// Ownership, insertion order, destruction order and notifications of components.
#include "platform/vcl/core/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::TComponent;

// Records every notice it gets as "<own name>:<+|-><component name>" and its own destruction.
class Recorder : public TComponent {
 public:
  // While TComponent(owner) runs, the object is not yet a Recorder, so any notice it gets about
  // itself then goes to the base class. This is why creating a in the first test adds nothing to
  // the log.
  Recorder(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    SetName(name);
  }
  // Logs before ~TComponent runs, so each "~name" entry comes ahead of the removal notices sent
  // for that component, as in "~c" followed by "b:-c".
  ~Recorder() override { log_.push_back("~" + Name()); }

  // Forwards to TComponent::Notification after logging, so the base class still handles every
  // notice.
  void Notification(TComponent* component, vcl::TOperation operation) override {
    // Reading the name shows the component is not freed yet (ASan would catch it otherwise).
    log_.push_back(Name() + ":" + (operation == vcl::opInsert ? "+" : "-") + component->Name());
    TComponent::Notification(component, operation);
  }

 private:
  // Held by reference. Every test declares its vector before the owner, so the vector outlives the
  // recorders the owner frees.
  std::vector<std::string>& log_;
};

// a joins form through its constructor and b through InsertComponent. Both end up appended in that
// order, and InsertComponent also sets b's Owner.
TEST(Component, OwnerKeepsItsComponentsInInsertionOrderAndBroadcastsInsertions) {
  std::vector<std::string> log;
  TComponent form(nullptr);
  auto* a = new Recorder(&form, "a", log);
  auto* b = new Recorder(nullptr, "b", log);
  form.InsertComponent(b);
  ASSERT_EQ(form.ComponentCount(), 2);
  EXPECT_EQ(form.Components(0), a);
  EXPECT_EQ(form.Components(1), b);
  EXPECT_EQ(b->Owner(), &form);
  // Newest first, the inserted component included.
  EXPECT_EQ(log, (std::vector<std::string>{"b:+b", "a:+b"}));
}

// The owner frees c, then b, then a. Each recorder first logs its own destruction, then the older
// siblings still alive are told, newest first. log.clear() drops the insertion notices from
// building the three.
TEST(Component, DestroyingTheOwnerFreesNewestFirstAndTellsTheRemainingOnes) {
  std::vector<std::string> log;
  auto* form = new TComponent(nullptr);
  new Recorder(form, "a", log);
  new Recorder(form, "b", log);
  new Recorder(form, "c", log);
  log.clear();
  delete form;
  EXPECT_EQ(log, (std::vector<std::string>{"~c", "b:-c", "a:-c", "~b", "a:-b", "~a"}));
}

// Freeing b alone tells c and then a, newest first. It also takes b out of form's list without
// changing the order of the other two.
TEST(Component, FreeingOneComponentTellsItsSiblingsAndLeavesTheList) {
  std::vector<std::string> log;
  TComponent form(nullptr);
  new Recorder(&form, "a", log);
  auto* b = new Recorder(&form, "b", log);
  new Recorder(&form, "c", log);
  log.clear();
  delete b;
  EXPECT_EQ(log, (std::vector<std::string>{"~b", "c:-b", "a:-b"}));
  ASSERT_EQ(form.ComponentCount(), 2);
  EXPECT_EQ(form.Components(0)->Name(), "a");
  EXPECT_EQ(form.Components(1)->Name(), "c");
}

// FreeNotification links components under different owners. The expected log shows the linked
// watcher told before port2. port2 hears of port1 because both share form2, not because of any
// link.
TEST(Component, FreeNotificationReachesAcrossOwnersInEitherDirection) {
  std::vector<std::string> log;
  TComponent form1(nullptr);
  TComponent form2(nullptr);
  auto* watcher = new Recorder(&form1, "watcher", log);
  auto* port1 = new Recorder(&form2, "port1", log);
  auto* port2 = new Recorder(&form2, "port2", log);
  watcher->FreeNotification(port1);
  port2->FreeNotification(watcher);  // the link is mutual: same effect
  log.clear();
  delete port1;
  delete port2;
  EXPECT_EQ(log, (std::vector<std::string>{"~port1", "watcher:-port1", "port2:-port1", "~port2",
                                           "watcher:-port2"}));
}

// other subscribes and then unsubscribes, and watcher is freed while still subscribed. Deleting
// port must reach neither of them, so only "~port" is logged. The clear after deleting watcher
// keeps watcher's own removal notices out of the check.
TEST(Component, AFreedSubscriberIsNoLongerTold) {
  std::vector<std::string> log;
  TComponent form1(nullptr);
  TComponent form2(nullptr);
  auto* watcher = new Recorder(&form1, "watcher", log);
  auto* port = new Recorder(&form2, "port", log);
  auto* other = new Recorder(&form1, "other", log);
  watcher->FreeNotification(port);
  other->FreeNotification(port);
  other->RemoveFreeNotification(port);
  delete watcher;  // must leave no dangling subscriber behind in port
  log.clear();
  delete port;
  EXPECT_EQ(log, (std::vector<std::string>{"~port"}));
}

// Moving a first tells the component left in form1 that a was removed. Then a itself and form2's
// existing component hear of the insertion, and a is appended after there, at index 1.
TEST(Component, InsertComponentMovesBetweenOwners) {
  std::vector<std::string> log;
  TComponent form1(nullptr);
  TComponent form2(nullptr);
  auto* a = new Recorder(&form1, "a", log);
  auto* stay = new Recorder(&form1, "stay", log);
  auto* there = new Recorder(&form2, "there", log);
  log.clear();
  form2.InsertComponent(a);
  EXPECT_EQ(a->Owner(), &form2);
  EXPECT_EQ(form1.ComponentCount(), 1);
  EXPECT_EQ(form2.Components(1), a);
  EXPECT_EQ(log, (std::vector<std::string>{"stay:-a", "a:+a", "there:+a"}));
  (void)stay;
  (void)there;
}

// IsLoading accepts nullptr and answers false. SetLoadingState turns loading on without setting
// csDesigning, and Loaded clears loading along with csReading.
TEST(Component, LoadingStateEndsWithLoaded) {
  TComponent c(nullptr);
  EXPECT_FALSE(vcl::IsLoading(&c));
  EXPECT_FALSE(vcl::IsLoading(nullptr));
  c.SetLoadingState();
  EXPECT_TRUE(vcl::IsLoading(&c));
  EXPECT_FALSE(c.HasState(vcl::csDesigning));
  c.Loaded();
  EXPECT_FALSE(vcl::IsLoading(&c));
  EXPECT_FALSE(c.HasState(vcl::csReading));
}

}  // namespace
