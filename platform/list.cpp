// The doubly linked list with its node count.
#include "platform/platform.h"

void d_ListInitNode(QNLISTNODE* node) {
  node->next = nullptr;
  node->prev = nullptr;
}

void d_ListAddTail(QNLIST* list, QNLISTNODE* node) {
  node->next = nullptr;
  node->prev = list->tail;
  if (list->tail)
    list->tail->next = node;
  else
    list->head = node;
  list->tail = node;
  ++list->count;
}

// The node must be in this list: one with both links null is taken for the only node, and head and
// tail are emptied.
void d_ListRemove(QNLIST* list, QNLISTNODE* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    list->head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->tail = node->prev;
  // The links are lost here, so a loop that removes nodes must fetch d_ListNext first.
  node->next = nullptr;
  node->prev = nullptr;
  if (list->count) --list->count;
}

QNLISTNODE* d_ListHead(QNLIST* list) { return list ? list->head : nullptr; }

QNLISTNODE* d_ListNext(QNLISTNODE* node) { return node ? node->next : nullptr; }
