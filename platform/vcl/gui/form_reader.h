// Creating components from a stored description (format: form_parser.h), with the platform's
// loading rules:
//  1. the components are created in stored order, owned by the root (each insertion is broadcast
//     to the owner's components), named, placed in the enclosing control, and marked loading;
//  2. their stored properties are written through their setters, in stored order;
//  3. once the whole description is read, events are bound by handler name and references to
//     other components are resolved (through their setters, still loading);
//  4. Loaded runs for each component in the order read (the root first); an exception there goes
//     to the error box and loading goes on;
//  5. for a form, OnCreate runs.
// Only stored properties are set: constructor defaults are the defaults.
//
// A form class names its handlers and fields:
//   TForm1::TForm1(TComponent* owner) : TForm(owner) {
//     static const auto binding = vcl::FormBinding<TForm1>()
//         .Field("Button1", &TForm1::Button1)
//         .Handler<&TForm1::Button1Click>("Button1Click");
//     vcl::ReadForm(*this, main_form, binding);
//   }
// Handler and field names are matched without regard to case.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/vcl/gui/streaming.h"

namespace vcl {

class TForm;

namespace detail {
template <class>
struct MethodTraits;
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...)> {
  using Class = C;
  using Method = TMethod<R(A...)>;
};
}  // namespace detail

class FormBindingBase {
 public:
  using HandlerFactory = std::function<std::any(TComponent& root)>;
  using FieldSetter = std::function<void(TComponent& root, TComponent* component)>;

  const HandlerFactory* FindHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
  }
  const FieldSetter* FindField(const std::string& name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
  }

 protected:
  std::map<std::string, HandlerFactory, CaseInsensitiveLess> handlers_;
  std::map<std::string, FieldSetter, CaseInsensitiveLess> fields_;
};

template <class F>
class FormBinding : public FormBindingBase {
 public:
  // A published method of the form class, bound to events that name it.
  template <auto Method>
  FormBinding& Handler(const std::string& name) {
    using Traits = detail::MethodTraits<decltype(Method)>;
    handlers_[name] = [](TComponent& root) -> std::any {
      auto* object = static_cast<typename Traits::Class*>(&static_cast<F&>(root));
      return Traits::Method::template Of<Method>(object);
    };
    return *this;
  }
  // A member set to the component of that name when it is created.
  template <class C>
  FormBinding& Field(const std::string& name, C* F::*field) {
    fields_[name] = [field, name](TComponent& root, TComponent* component) {
      C* typed = dynamic_cast<C*>(component);
      if (typed == nullptr)
        throw EReadError("Field " + name + " has another class than the stored component");
      static_cast<F&>(root).*field = typed;
    };
    return *this;
  }
};

// Reads the description into `root`: its own properties, and the components it owns.
void ReadComponent(TComponent& root, std::string_view description, const FormBindingBase& binding);
// ReadComponent, then the form's OnCreate.
void ReadForm(TForm& form, std::string_view description, const FormBindingBase& binding);

// Registers the platform's own classes (done by the readers; harmless to call again).
void RegisterStandardClasses();

// A stored colour: a number (0x00BBGGRR) or a name such as clRed or clBtnFace.
std::int32_t StoredColor(const StoredValue& value);

}  // namespace vcl
