// Creates a form's components from its stored description, with the loading rules.
#include "platform/vcl/gui/form_reader.h"

#include <vector>

#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/form_parser.h"
#include "platform/vcl/gui/forms.h"

namespace vcl {

namespace {

// Used once per read. It creates components while walking the tree, and queues events and
// references so they resolve only once every component exists. loaded_ holds the root and then
// each component in creation order.
class Reader {
 public:
  Reader(TComponent& root, const FormBindingBase& binding) : root_(root), binding_(binding) {}

  // If any step throws, the later steps do not run, so no Loaded is called. The root is renamed
  // only when the description names it, and its children get it as parent only if it is a windowed
  // control.
  void Read(const StoredObject& tree) {
    const ClassInfo* info = RootClass();
    root_.SetLoadingState();
    loaded_.push_back(&root_);
    if (!tree.name.empty()) root_.SetName(tree.name);
    for (const StoredProperty& p : tree.properties) Apply(root_, *info, p, tree.name);
    auto* parent = dynamic_cast<TWinControl*>(&root_);
    for (const StoredObject& child : tree.children) ReadChild(child, parent);
    BindEvents();
    ResolveReferences();
    RunLoaded();
  }

 private:
  struct PendingEvent {
    TObject* target;
    const PropertyEntry* entry;
    std::string handler;
    std::string where;
  };
  struct PendingReference {
    TObject* target;
    const PropertyEntry* entry;
    std::string name;
    std::string where;
  };

  // Uses the root's exact class if registered, else the entry for TForm or TComponent, so an
  // unregistered form class can still read the properties its base declares.
  const ClassInfo* RootClass() const {
    ClassRegistry& reg = ClassRegistry::Instance();
    if (const ClassInfo* exact = reg.FindFor(root_)) return exact;
    if (dynamic_cast<TForm*>(&root_) != nullptr) return reg.FindByType(typeid(TForm));
    return reg.FindByType(typeid(TComponent));
  }

  // Every check (known class, non-empty factory, name unused among the root's components) comes
  // before creation. The field is bound and the parent set before properties are written, so
  // setters see both. A non-windowed component passes its own parent on to its children.
  void ReadChild(const StoredObject& node, TWinControl* parent) {
    const ClassInfo* info = ClassRegistry::Instance().FindByName(node.className);
    if (info == nullptr) Fail(node.line, "Class " + node.className + " not found");
    if (!info->Create()) Fail(node.line, "Class " + node.className + " cannot be created from a form");
    if (!node.name.empty() && FindComponent(root_, node.name) != nullptr)
      Fail(node.line, "A component named " + node.name + " already exists");
    TComponent* c = info->Create()(&root_);
    // The owner told its components of the insertion from the base constructor, before the new
    // component was whole; tell them again now that a test of its class can succeed.
    root_.Notification(c, opInsert);
    c->SetLoadingState();
    c->SetName(node.name);
    loaded_.push_back(c);
    if (const auto* field = binding_.FindField(node.name)) (*field)(root_, c);
    auto* control = dynamic_cast<TControl*>(c);
    if (control != nullptr && parent != nullptr) control->SetParent(parent);
    for (const StoredProperty& p : node.properties) Apply(*c, *info, p, node.name);
    auto* asParent = dynamic_cast<TWinControl*>(c);
    for (const StoredObject& child : node.children) ReadChild(child, asParent != nullptr ? asParent : parent);
  }

  // Walks a dotted path one segment at a time. For "Font.Name" it finds Font, which must be
  // Nested, takes the sub-object and its registered class, then sets Name there. An EReadError
  // comes back as "Error reading Button1.Font.Name: ... (line N)"; other exceptions pass through
  // unchanged.
  void Apply(TObject& target, const ClassInfo& info, const StoredProperty& prop, const std::string& owner) {
    const std::string where = owner + "." + prop.path;
    try {
      TObject* object = &target;
      const ClassInfo* cls = &info;
      std::size_t start = 0;
      for (;;) {
        const std::size_t dot = prop.path.find('.', start);
        const std::string segment =
            prop.path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const PropertyEntry* e = cls->Find(segment);
        if (e == nullptr) throw EReadError("Property " + segment + " does not exist");
        if (dot == std::string::npos) {
          Set(*object, *e, prop.value, where);
          return;
        }
        if (e->kind != PropertyEntry::Kind::Nested)
          throw EReadError(segment + " has no properties of its own");
        object = &e->nested(*object);
        cls = ClassRegistry::Instance().FindByType(e->nestedType);
        if (cls == nullptr) throw EReadError("The class of " + segment + " is not registered");
        start = dot + 1;
      }
    } catch (const EReadError& e) {
      Fail(prop.line, "Error reading " + where + ": " + e.Message);
    }
  }

  // Plain values are written at once. References and events are only queued, because what they
  // name may not exist yet. Ignored properties are accepted and dropped.
  void Set(TObject& object, const PropertyEntry& e, const StoredValue& value, const std::string& where) {
    switch (e.kind) {
      case PropertyEntry::Kind::Value:
        e.setValue(object, value);
        break;
      case PropertyEntry::Kind::Reference:
        references_.push_back({&object, &e, value.AsIdentifier(), where});
        break;
      case PropertyEntry::Kind::Event:
        events_.push_back({&object, &e, value.AsIdentifier(), where});
        break;
      case PropertyEntry::Kind::Nested:
        throw EReadError("a value cannot be given to it as a whole");
      case PropertyEntry::Kind::Ignored:
        break;
    }
  }

  // Errors raised here carry the property's place but no line number.
  void BindEvents() {
    for (const PendingEvent& p : events_) {
      const auto* handler = binding_.FindHandler(p.handler);
      if (handler == nullptr)
        throw EReadError("Error reading " + p.where + ": method " + p.handler + " not found");
      try {
        p.entry->setEvent(*p.target, (*handler)(root_));
      } catch (const EReadError& e) {
        throw EReadError("Error reading " + p.where + ": " + e.Message);
      }
    }
  }

  void ResolveReferences() {
    for (const PendingReference& p : references_) {
      TComponent* c = nullptr;
      // "nil" in any case stores a null reference. The root's own name gives the root; any other
      // name is looked up among its components.
      if (!SameText(p.name, "nil")) {
        c = SameText(p.name, root_.Name()) ? &root_ : FindComponent(root_, p.name);
        if (c == nullptr) throw EReadError("Error reading " + p.where + ": invalid reference to " + p.name);
      }
      p.entry->setReference(*p.target, c);
    }
  }

  // One failing Loaded stops none of the others. A component still marked loading gets the base
  // Loaded, and the exception goes to HandleException.
  void RunLoaded() {
    for (TComponent* c : loaded_) {
      try {
        c->Loaded();
      } catch (...) {
        if (c->HasState(csLoading)) c->TComponent::Loaded();
        HandleException(std::current_exception());
      }
    }
  }

  [[noreturn]] static void Fail(int line, const std::string& what) {
    throw EReadError(what + " (line " + std::to_string(line) + ")");
  }

  TComponent& root_;
  const FormBindingBase& binding_;
  std::vector<TComponent*> loaded_;
  std::vector<PendingEvent> events_;
  std::vector<PendingReference> references_;
};

}  // namespace

// The whole text is parsed before anything is created, so a syntax error leaves the root as it
// was.
void ReadComponent(TComponent& root, std::string_view description, const FormBindingBase& binding) {
  RegisterStandardClasses();
  const StoredObject tree = ParseFormDescription(description);
  Reader(root, binding).Read(tree);
}

// DoCreate runs only after every Loaded, and not at all when reading throws.
void ReadForm(TForm& form, std::string_view description, const FormBindingBase& binding) {
  ReadComponent(form, description, binding);
  form.DoCreate();
}

}  // namespace vcl
