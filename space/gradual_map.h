// A hash map that grows without a pause. std::unordered_map moves all its
// elements into a bigger table at once when it grows: at 10^5 to 10^6
// elements that takes tens to hundreds of milliseconds, one cache miss per
// element, and the space does it under its lock. This map starts a table
// of twice the size instead and moves a few elements into it with every
// insertion, so that the old table is empty long before the new one is
// full. Elements keep their addresses while they move (their nodes are
// handed over), so pointers to values stay valid until the key is erased.
#ifndef TCSPACE_SPACE_GRADUAL_MAP_H
#define TCSPACE_SPACE_GRADUAL_MAP_H

#include <cstddef>
#include <unordered_map>
#include <utility>

template <typename Key, typename Value>
class GradualMap {
 public:
  // The value of `key`, or null.
  Value* find(const Key& key) {
    if (auto it = fresh_.find(key); it != fresh_.end()) return &it->second;
    if (auto it = draining_.find(key); it != draining_.end()) return &it->second;
    return nullptr;
  }

  // The value of `key`, made as Value{} when absent. On an allocation
  // failure nothing is entered.
  Value& operator[](const Key& key) {
    if (Value* value = find(key)) return *value;
    return insertNew(key, Value{});
  }

  // Enters `value` under `key` unless the key is present; returns whether
  // it entered it. On an allocation failure nothing is entered.
  bool emplace(const Key& key, Value value) {
    if (find(key)) return false;
    insertNew(key, std::move(value));
    return true;
  }

  void erase(const Key& key) {
    if (fresh_.erase(key) == 0) draining_.erase(key);
    releaseDrained();
  }

  std::size_t size() const { return fresh_.size() + draining_.size(); }

 private:
  using Map = std::unordered_map<Key, Value>;
  // Elements moved per insertion: with a new table of twice the old size,
  // the old one is empty after a quarter of its size in insertions.
  static constexpr int kMovesPerInsert = 4;

  Value& insertNew(const Key& key, Value&& value) {
    if (draining_.empty() && fresh_.size() + 1 > fresh_.bucket_count() * fresh_.max_load_factor()) {
      Map bigger;
      bigger.reserve(2 * (fresh_.size() + 1));
      fresh_.swap(bigger);
      draining_.swap(bigger);
    }
    Value& entered = fresh_.emplace(key, std::move(value)).first->second;
    for (int k = 0; k < kMovesPerInsert && !draining_.empty(); ++k)
      fresh_.insert(draining_.extract(draining_.begin()));
    releaseDrained();
    return entered;
  }

  // Frees the old table's buckets once it is empty.
  void releaseDrained() {
    if (draining_.empty() && draining_.bucket_count() > 1) Map().swap(draining_);
  }

  Map fresh_;     // where new elements go
  Map draining_;  // the smaller table being emptied into fresh_
};

#endif  // TCSPACE_SPACE_GRADUAL_MAP_H
