// Method pointers: an (object, method) pair, as events and callbacks are kept by the component model.
// Both halves can be compared apart: Code() names the method (the same for every object of a class),
// Data() the object.
#pragma once

#include <utility>

namespace vcl {

template <class Signature>
class TMethod;

template <class R, class... Args>
class TMethod<R(Args...)> {
  using Thunk = R (*)(void*, Args...);

 public:
  TMethod() = default;

  // TMethod<void(int)>::Of<&Foo::Bar>(&foo)
  template <auto Member, class C>
  static TMethod Of(C* object) {
    return TMethod(static_cast<void*>(object), &MemberThunk<C, Member>);
  }
  // A plain function that takes the data pointer as its first argument.
  template <R (*Function)(void*, Args...)>
  static TMethod OfFunction(void* data) {
    return TMethod(data, Function);
  }

  bool Assigned() const { return code_ != nullptr; }
  explicit operator bool() const { return Assigned(); }
  R operator()(Args... args) const { return code_(data_, std::forward<Args>(args)...); }

  const void* Code() const { return reinterpret_cast<const void*>(code_); }
  void* Data() const { return data_; }
  bool SameCode(const TMethod& other) const { return code_ == other.code_; }
  bool operator==(const TMethod& other) const { return code_ == other.code_ && data_ == other.data_; }
  bool operator!=(const TMethod& other) const { return !(*this == other); }

 private:
  TMethod(void* data, Thunk code) : data_(data), code_(code) {}

  template <class C, auto Member>
  static R MemberThunk(void* object, Args... args) {
    return (static_cast<C*>(object)->*Member)(std::forward<Args>(args)...);
  }

  void* data_ = nullptr;
  Thunk code_ = nullptr;
};

}  // namespace vcl
