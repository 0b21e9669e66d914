// The links between terminal controls and the emulators attached to them.
#include "engine/queue/emulator_registry.h"

TEmulatorRegistry::~TEmulatorRegistry() {
  FreeList(links_);
  FreeList(spares_);
}

void TEmulatorRegistry::FreeList(Link* list) {
  while (list != nullptr) {
    Link* next = list->next;
    delete list;
    list = next;
  }
}

bool TEmulatorRegistry::Add(const void* terminal, void* emulator) {
  // A terminal can hold at most one link, so a second Add for it is refused.
  if (FindLink(terminal) != nullptr) return false;
  Link* link = spares_;
  if (link != nullptr) {
    spares_ = link->next;
  } else {
    link = new Link{};
  }
  *link = Link{terminal, emulator, links_};
  links_ = link;
  return true;
}

void* TEmulatorRegistry::Remove(const void* terminal) {
  // Walking the next fields by address unlinks a node at the head and one further down in the same
  // way.
  for (Link** at = &links_; *at != nullptr; at = &(*at)->next) {
    Link* link = *at;
    if (link->terminal != terminal) continue;
    *at = link->next;
    // The node is kept on the spare list instead of being deleted; nodes are freed only by the
    // destructor.
    link->next = spares_;
    spares_ = link;
    return link->emulator;
  }
  return nullptr;
}

TEmulatorRegistry::Link* TEmulatorRegistry::FindLink(const void* terminal) const {
  for (Link* link = links_; link != nullptr; link = link->next) {
    if (link->terminal == terminal) return link;
  }
  return nullptr;
}

void* TEmulatorRegistry::Find(const void* terminal) const {
  const Link* link = FindLink(terminal);
  return link != nullptr ? link->emulator : nullptr;
}

TEmulatorRegistry& EmulatorLinks() {
  static TEmulatorRegistry registry;
  return registry;
}
