// Method pointers: calls, comparison and the assigned test.
#include "platform/vcl/core/method.h"

#include <gtest/gtest.h>

namespace {

struct Counter {
  int total = 0;
  int Add(int n) { return total += n; }
  int Sub(int n) { return total -= n; }
};

using TAddEvent = vcl::TMethod<int(int)>;

// A free function that takes the bound data pointer as its first argument, so the result of a call
// also shows up at that address: 21 gives 42 in both places.
int Twice(void* data, int n) { return *static_cast<int*>(data) = 2 * n; }

TEST(Method, CallsTheBoundObjectAndComparesCodeAndObjectApart) {
  Counter a, b;
  TAddEvent addA = TAddEvent::Of<&Counter::Add>(&a);
  TAddEvent addB = TAddEvent::Of<&Counter::Add>(&b);
  TAddEvent subA = TAddEvent::Of<&Counter::Sub>(&a);

  // Both method pointers bound to a change the one total: Add(5) takes it from 0 to 5 and Sub(2)
  // then leaves 3, while b, bound only by addB, keeps 0.
  EXPECT_EQ(addA(5), 5);
  EXPECT_EQ(subA(2), 3);
  EXPECT_EQ(b.total, 0);

  // SameCode compares only the bound method, while equality also needs the same object, so addA
  // and addB share code but differ, and a fresh binding of Add to a is equal.
  EXPECT_TRUE(addA.SameCode(addB));  // one method, two objects
  EXPECT_NE(addA, addB);
  EXPECT_FALSE(addA.SameCode(subA));  // one object, two methods
  EXPECT_NE(addA, subA);
  EXPECT_EQ(addA, TAddEvent::Of<&Counter::Add>(&a));
  EXPECT_EQ(addA.Data(), &a);
}

TEST(Method, UnassignedUntilItHasCode) {
  TAddEvent none;
  EXPECT_FALSE(none.Assigned());
  EXPECT_FALSE(static_cast<bool>(none));
  int out = 0;
  // OfFunction binds a free function with a data pointer, which counts as assigned, unlike a
  // default-constructed method.
  TAddEvent fn = TAddEvent::OfFunction<&Twice>(&out);
  EXPECT_TRUE(fn.Assigned());
  EXPECT_EQ(fn(21), 42);
  EXPECT_EQ(out, 42);
}

}  // namespace
