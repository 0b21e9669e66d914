// Class and property registry for form streaming.
//
// Header-only and free of Qt, so that non-visual components (the engine's port, for instance) can
// describe their stored properties without linking the GUI backend. The form reader
// (form_reader.h) looks classes up by name, creates them through their factory and writes each
// stored property through the setter registered here.
//
//   vcl::RegisterComponentClass<TApdComPort, vcl::TComponent>("TApdComPort")
//       .Integer("ComNumber", &TApdComPort::SetComNumber)
//       .Boolean("AutoOpen", &TApdComPort::SetAutoOpen)
//       .Property("Parity", [](TApdComPort& p, const vcl::StoredValue& v) {
//          p.SetParity(v.AsEnum<TParity>({{"pNone", pNone}, {"pOdd", pOdd}})); })
//       .Event<TTriggerEvent>("OnTrigger", [](TApdComPort& p, TTriggerEvent e) { p.SetOnTrigger(e); })
//       .Ignored("Version");
//
// Property names, class names and identifiers are matched without regard to case.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/method.h"

namespace vcl {

// A stored description that cannot be read: bad syntax, an unknown class, property or handler,
// a value of the wrong kind.
class EReadError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

using rtl::SameText;

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const { return rtl::CompareText(a, b) < 0; }
};

// One stored value as the reader found it.
class StoredValue {
 public:
  enum class Kind { Integer, Float, String, Identifier, Set, List, Collection, Binary };
  // A collection item: its properties in stored order.
  using Item = std::vector<std::pair<std::string, StoredValue>>;

  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;                // String: bytes in the code page; Identifier: the name
  std::vector<std::string> items;  // Set: identifiers; List: strings (bytes)
  std::vector<Item> collection;    // Collection
  std::string binary;              // Binary: raw bytes

  static StoredValue Int(std::int64_t v) {
    StoredValue s;
    s.kind = Kind::Integer;
    s.integer = v;
    return s;
  }
  static StoredValue Str(std::string v) {
    StoredValue s;
    s.kind = Kind::String;
    s.text = std::move(v);
    return s;
  }
  static StoredValue Ident(std::string v) {
    StoredValue s;
    s.kind = Kind::Identifier;
    s.text = std::move(v);
    return s;
  }

  const char* KindName() const {
    switch (kind) {
      case Kind::Integer:
        return "integer";
      case Kind::Float:
        return "number";
      case Kind::String:
        return "string";
      case Kind::Identifier:
        return "identifier";
      case Kind::Set:
        return "set";
      case Kind::List:
        return "list";
      case Kind::Collection:
        return "collection";
      case Kind::Binary:
        return "binary data";
    }
    return "value";
  }

  std::int32_t AsInteger() const {
    if (kind != Kind::Integer) Mismatch("an integer");
    if (integer < INT32_MIN || integer > UINT32_MAX) throw EReadError("Integer value out of range");
    return static_cast<std::int32_t>(integer);
  }
  double AsFloat() const {
    if (kind == Kind::Integer) return static_cast<double>(integer);
    if (kind != Kind::Float) Mismatch("a number");
    return number;
  }
  const std::string& AsString() const {
    if (kind != Kind::String) Mismatch("a string");
    return text;
  }
  const std::string& AsIdentifier() const {
    if (kind != Kind::Identifier) Mismatch("an identifier");
    return text;
  }
  bool AsBoolean() const {
    if (kind == Kind::Identifier && SameText(text, "True")) return true;
    if (kind == Kind::Identifier && SameText(text, "False")) return false;
    Mismatch("True or False");
  }
  const std::vector<std::string>& AsList() const {
    if (kind != Kind::List) Mismatch("a list of strings");
    return items;
  }
  const std::vector<std::string>& AsSet() const {
    if (kind != Kind::Set) Mismatch("a set");
    return items;
  }
  const std::vector<Item>& AsCollection() const {
    if (kind != Kind::Collection) Mismatch("a collection");
    return collection;
  }
  // An identifier looked up in a table of names.
  template <class E>
  E AsEnum(std::initializer_list<std::pair<const char*, E>> names) const {
    const std::string& id = AsIdentifier();
    for (const auto& [name, value] : names)
      if (SameText(id, name)) return value;
    throw EReadError("Invalid property value '" + id + "'");
  }
  // A set of identifiers, each looked up in the table, or-ed together.
  template <class E>
  E AsFlags(std::initializer_list<std::pair<const char*, E>> names) const {
    E result{};
    for (const std::string& id : AsSet()) {
      bool found = false;
      for (const auto& [name, value] : names)
        if (SameText(id, name)) {
          result = static_cast<E>(result | value);
          found = true;
        }
      if (!found) throw EReadError("Invalid set element '" + id + "'");
    }
    return result;
  }

 private:
  [[noreturn]] void Mismatch(const char* wanted) const {
    throw EReadError(std::string("Invalid property value: ") + wanted + " expected, " + KindName() +
                     " found");
  }
};

class ClassInfo;

// Per-class tables. The object handed to a setter is the one the entry was looked up for; the
// registration casts it back to its own class.
struct PropertyEntry {
  enum class Kind { Value, Reference, Event, Nested, Ignored };
  Kind kind = Kind::Value;
  std::function<void(TObject&, const StoredValue&)> setValue;
  std::function<void(TObject&, TComponent*)> setReference;  // resolved after the whole form
  std::function<void(TObject&, const std::any&)> setEvent;  // the any holds a TMethod<...>
  std::function<TObject&(TObject&)> nested;                 // sub-object (Font, Lights)
  std::type_index nestedType = typeid(void);
};

class ClassInfo {
 public:
  using Factory = std::function<TComponent*(TComponent* owner)>;

  ClassInfo(std::string name, std::type_index type, std::type_index base)
      : name_(std::move(name)), type_(type), base_(base) {}

  const std::string& Name() const { return name_; }
  std::type_index Type() const { return type_; }
  const Factory& Create() const { return factory_; }
  void SetFactory(Factory f) { factory_ = std::move(f); }

  // Looks the property up in this class and then in its bases.
  const PropertyEntry* Find(const std::string& property) const;
  const ClassInfo* Base() const;

  void Add(const std::string& property, PropertyEntry entry) { properties_[property] = std::move(entry); }

 private:
  std::string name_;
  std::type_index type_;
  std::type_index base_;
  Factory factory_;
  std::map<std::string, PropertyEntry, CaseInsensitiveLess> properties_;
};

// The process-wide registry (one instance however many libraries include this header).
class ClassRegistry {
 public:
  static ClassRegistry& Instance() {
    static ClassRegistry registry;
    return registry;
  }

  ClassInfo& Define(const std::string& name, std::type_index type, std::type_index base) {
    auto it = byType_.find(type);
    if (it != byType_.end()) return *it->second;
    auto info = std::make_unique<ClassInfo>(name, type, base);
    ClassInfo& ref = *info;
    byName_[name] = &ref;
    byType_[type] = &ref;
    all_.push_back(std::move(info));
    return ref;
  }
  const ClassInfo* FindByName(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }
  const ClassInfo* FindByType(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
  }
  // The class registered for exactly the dynamic type of `object` (a form created in code), or
  // nullptr.
  const ClassInfo* FindFor(const TObject& object) const {
    auto it = byType_.find(typeid(object));
    return it == byType_.end() ? nullptr : it->second;
  }

 private:
  ClassRegistry() = default;
  std::map<std::string, ClassInfo*, CaseInsensitiveLess> byName_;
  std::map<std::type_index, ClassInfo*> byType_;
  std::vector<std::unique_ptr<ClassInfo>> all_;
};

inline const ClassInfo* ClassInfo::Base() const {
  if (base_ == std::type_index(typeid(void))) return nullptr;
  return ClassRegistry::Instance().FindByType(base_);
}

inline const PropertyEntry* ClassInfo::Find(const std::string& property) const {
  for (const ClassInfo* c = this; c != nullptr; c = c->Base()) {
    auto it = c->properties_.find(property);
    if (it != c->properties_.end()) return &it->second;
  }
  return nullptr;
}

namespace streaming_detail {
template <class T>
T& Cast(TObject& object) {
  T* typed = dynamic_cast<T*>(&object);
  if (typed == nullptr) throw EReadError("Property applied to an object of another class");
  return *typed;
}
}  // namespace streaming_detail

// Fluent builder returned by the Register... functions.
template <class T>
class ClassRegistration {
 public:
  explicit ClassRegistration(ClassInfo& info) : info_(info) {}
  ClassInfo& Info() const { return info_; }

  // A value property with a setter taking the stored value.
  ClassRegistration& Property(const std::string& name, std::function<void(T&, const StoredValue&)> set) {
    PropertyEntry e;
    e.kind = PropertyEntry::Kind::Value;
    e.setValue = [set = std::move(set)](TObject& o, const StoredValue& v) {
      set(streaming_detail::Cast<T>(o), v);
    };
    info_.Add(name, std::move(e));
    return *this;
  }
  template <class C, class V>
  ClassRegistration& Integer(const std::string& name, void (C::*setter)(V)) {
    return Property(name,
                    [setter](T& o, const StoredValue& v) { (o.*setter)(static_cast<V>(v.AsInteger())); });
  }
  template <class C, class V>
  ClassRegistration& Boolean(const std::string& name, void (C::*setter)(V)) {
    return Property(name, [setter](T& o, const StoredValue& v) { (o.*setter)(v.AsBoolean()); });
  }
  template <class C, class V>
  ClassRegistration& String(const std::string& name, void (C::*setter)(V)) {
    return Property(name, [setter](T& o, const StoredValue& v) { (o.*setter)(v.AsString()); });
  }
  // A reference to another component of the form, set through `set` after the whole form is read.
  ClassRegistration& Reference(const std::string& name, std::function<void(T&, TComponent*)> set) {
    PropertyEntry e;
    e.kind = PropertyEntry::Kind::Reference;
    e.setReference = [set = std::move(set)](TObject& o, TComponent* c) {
      set(streaming_detail::Cast<T>(o), c);
    };
    info_.Add(name, std::move(e));
    return *this;
  }
  // An event bound by handler name; the handler's signature must be `Sig`.
  template <class Method>
  ClassRegistration& Event(const std::string& name, std::function<void(T&, Method)> set) {
    PropertyEntry e;
    e.kind = PropertyEntry::Kind::Event;
    e.setEvent = [set = std::move(set), name](TObject& o, const std::any& handler) {
      const Method* m = std::any_cast<Method>(&handler);
      if (m == nullptr) throw EReadError("Handler for " + name + " has the wrong parameters");
      set(streaming_detail::Cast<T>(o), *m);
    };
    info_.Add(name, std::move(e));
    return *this;
  }
  // An event kept in a public member.
  template <class C, class Method>
  ClassRegistration& Event(const std::string& name, Method C::*field) {
    return Event<Method>(name, [field](T& o, Method m) { o.*field = m; });
  }
  // A sub-object whose own properties are stored as "Name.Property" (Font.Name, Lights.TXDLight).
  template <class Sub>
  ClassRegistration& Nested(const std::string& name, std::function<Sub&(T&)> get) {
    PropertyEntry e;
    e.kind = PropertyEntry::Kind::Nested;
    e.nested = [get = std::move(get)](TObject& o) -> TObject& { return get(streaming_detail::Cast<T>(o)); };
    e.nestedType = typeid(Sub);
    info_.Add(name, std::move(e));
    return *this;
  }
  // Accepted and dropped (read-only published values such as Version, design-time positions).
  ClassRegistration& Ignored(const std::string& name) {
    PropertyEntry e;
    e.kind = PropertyEntry::Kind::Ignored;
    info_.Add(name, std::move(e));
    return *this;
  }

 private:
  ClassInfo& info_;
};

// A class that a stored form can create: `new T(owner)`. Base is the registered class whose
// properties T inherits (void for none).
template <class T, class Base>
ClassRegistration<T> RegisterComponentClass(const std::string& name) {
  ClassInfo& info = ClassRegistry::Instance().Define(name, typeid(T), typeid(Base));
  if constexpr (std::is_constructible_v<T, TComponent*>)
    info.SetFactory([](TComponent* owner) -> TComponent* { return new T(owner); });
  return ClassRegistration<T>(info);
}

// A class that is only ever created in code (a form class, a sub-object such as a font): its
// properties can be stored, but the reader never creates one.
template <class T, class Base>
ClassRegistration<T> RegisterPersistentClass(const std::string& name) {
  return ClassRegistration<T>(ClassRegistry::Instance().Define(name, typeid(T), typeid(Base)));
}

}  // namespace vcl
