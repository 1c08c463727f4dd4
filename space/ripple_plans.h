// The plan lists a space keeps for its ripple edits. A plan lists every
// entry an edit moves; reading the next plan into the lists of the last one
// reuses their storage, so that after the first ripple edit the next ones
// allocate nothing. Ripple edits planning on several threads at once (each
// with the space frozen, which they share) take separate plans.
#ifndef TCSPACE_SPACE_RIPPLE_PLANS_H
#define TCSPACE_SPACE_RIPPLE_PLANS_H

#include <memory>
#include <mutex>

#include "lookup/lookup_internal.h"
#include "tcspace.h"

struct CTimeCodeSpace::PlanStore {
  std::mutex m;
  std::unique_ptr<RipplePlan> spare;
};

struct SpacePlans {
  // The space's kept plan, or a new one when another edit has it.
  static std::unique_ptr<RipplePlan> Take(CTimeCodeSpace& space) {
    {
      std::lock_guard<std::mutex> hold(space.plans_->m);
      if (space.plans_->spare) return std::move(space.plans_->spare);
    }
    return std::make_unique<RipplePlan>();
  }
  // Keeps `plan` for the next edit (one is enough).
  static void Give(CTimeCodeSpace& space, std::unique_ptr<RipplePlan> plan) noexcept {
    std::lock_guard<std::mutex> hold(space.plans_->m);
    if (!space.plans_->spare) space.plans_->spare = std::move(plan);
  }
};

#endif  // TCSPACE_SPACE_RIPPLE_PLANS_H
