// The doubly linked list and its count.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"

namespace {

// Exercises a list whose links live inside the caller's items, so adding and removing only rewires
// nodes that the test owns. One helper walks from the head and the other from the tail, and both
// turn a node back into its item by a cast, which works only while the link is the first member.
// The main test removes items step by step and compares both walks and the count after each step.
struct Item {
  QNLISTNODE link;  // first, as the list's users lay out their nodes
  int value;
};

std::vector<int> values(QNLIST* list) {
  std::vector<int> out;
  for (QNLISTNODE* n = d_ListHead(list); n; n = d_ListNext(n))
    out.push_back(reinterpret_cast<Item*>(n)->value);
  return out;
}

std::vector<int> valuesBackwards(const QNLIST& list) {
  std::vector<int> out;
  for (QNLISTNODE* n = list.tail; n; n = n->prev) out.push_back(reinterpret_cast<Item*>(n)->value);
  return out;
}

TEST(List, AddAndRemoveKeepOrderLinksAndCount) {
  QNLIST list = {};
  EXPECT_EQ(d_ListHead(&list), nullptr);
  Item items[4] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 3}};
  for (Item& item : items) {
    d_ListInitNode(&item.link);
    d_ListAddTail(&list, &item.link);
  }
  EXPECT_EQ(list.count, 4u);
  EXPECT_EQ(values(&list), (std::vector<int>{0, 1, 2, 3}));

  struct Step {
    int remove;
    std::vector<int> left;
  };
  const Step steps[] = {
      {1, {0, 2, 3}}, {0, {2, 3}}, {3, {2}}, {2, {}}};  // middle, head, tail, last
  for (const Step& s : steps) {
    d_ListRemove(&list, &items[s.remove].link);
    EXPECT_EQ(values(&list), s.left);
    // The forward walk proves only the next links; the reversed list checks prev and tail.
    std::vector<int> back(s.left.rbegin(), s.left.rend());
    EXPECT_EQ(valuesBackwards(list), back);
    EXPECT_EQ(list.count, s.left.size());
  }
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);

  // Node 2 goes back in without being initialised again.
  d_ListAddTail(&list, &items[2].link);  // a removed node can be added again
  EXPECT_EQ(values(&list), (std::vector<int>{2}));
  EXPECT_EQ(list.count, 1u);
}

TEST(List, NullArgumentsGiveNull) {
  EXPECT_EQ(d_ListHead(nullptr), nullptr);
  EXPECT_EQ(d_ListNext(nullptr), nullptr);
}

}  // namespace
