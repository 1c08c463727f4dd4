// The space's clip index grows without a pause: its map moves elements to a
// bigger table a few at a time. Whatever the mix of insertions and erasures,
// and wherever a move stands, it must find exactly what an ordinary map
// holds, and values must keep their addresses.
#include "space/gradual_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TEST(GradualMap, AgreesWithAMapThroughGrowthAndErasure) {
  GradualMap<uint64_t, int> gradual;
  std::map<uint64_t, int> model;
  std::map<uint64_t, const int*> addresses;
  std::mt19937 rng(4242u);
  for (int step = 0; step < 200000; ++step) {
    // Mostly insertions, so that the map grows through many moves; keys
    // from a range that also hits present keys.
    const uint64_t key = rng() % 150000;
    switch (rng() % 8) {
      case 0:
      case 1:
        gradual.erase(key);
        model.erase(key);
        addresses.erase(key);
        break;
      case 2: {
        int& value = gradual[key];
        if (!model.count(key)) {
          EXPECT_EQ(value, 0) << key;
          addresses[key] = &value;
        }
        value = model[key] = step;
        break;
      }
      default: {
        const bool entered = gradual.emplace(key, step);
        EXPECT_EQ(entered, model.emplace(key, step).second) << key;
        if (entered) addresses[key] = gradual.find(key);
        break;
      }
    }
    ASSERT_EQ(gradual.size(), model.size());
  }
  for (uint64_t key = 0; key < 150000; ++key) {
    const int* found = gradual.find(key);
    const auto it = model.find(key);
    ASSERT_EQ(found != nullptr, it != model.end()) << key;
    if (found) {
      EXPECT_EQ(*found, it->second) << key;
      EXPECT_EQ(found, addresses[key]) << key;
    }
  }
}

}  // namespace
