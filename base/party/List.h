#pragma once

#include <cstddef>

namespace zelio {

// Intrusive doubly linked list link. A record embeds a ListHead and is linked into a
// list whose head is itself a ListHead (circular, an empty list points at itself).
struct ListHead {
  ListHead* next = this;
  ListHead* prev = this;

  ListHead() = default;
  ListHead(const ListHead&) = delete;  // a link belongs to its record
  ListHead& operator=(const ListHead&) = delete;

  bool empty() const { return next == this; }
  bool linked() const { return next != this; }

  void insertAfter(ListHead* node) {  // node goes right after this
    node->next = next;
    node->prev = this;
    next->prev = node;
    next = node;
  }
  void addHead(ListHead* node) { insertAfter(node); }
  void addTail(ListHead* node) { prev->insertAfter(node); }
  void unlink() {
    prev->next = next;
    next->prev = prev;
    next = prev = this;
  }
};

// The record that holds `member` at the given link.
template <typename T, ListHead T::*Member>
T* listEntry(ListHead* link) {
  const auto offset = reinterpret_cast<std::size_t>(&(static_cast<T*>(nullptr)->*Member));
  return reinterpret_cast<T*>(reinterpret_cast<char*>(link) - offset);
}

// A list head with an element count.
struct List {
  ListHead head;
  int count = 0;

  void addHead(ListHead* node) {
    head.addHead(node);
    ++count;
  }
  void addTail(ListHead* node) {
    head.addTail(node);
    ++count;
  }
  void remove(ListHead* node) {
    node->unlink();
    --count;
  }
  bool empty() const { return head.empty(); }
  ListHead* first() { return head.empty() ? nullptr : head.next; }
  ListHead* last() { return head.empty() ? nullptr : head.prev; }
};

}  // namespace zelio
