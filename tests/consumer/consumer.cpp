// Lays one clip on a space and finds it again, through the exported classes
// of an installed tcspace. Exits nonzero on any mismatch.
#include <tcspace.h>

#include <cstdio>
#include <cstring>

int main() {
  CTimeCodeSpace space;
  CClip clip;
  clip.ClearClip();
  clip.id = 7;
  clip.start = 100;
  clip.length = 50;
  clip.srcIn = 1000;
  clip.srcOut = 1050;
  clip.SetName("consumer");
  if (space.AddClip(0, &clip, 3) == nullptr) {
    std::puts("AddClip refused the clip");
    return 1;
  }

  CPlayClip found;
  unsigned source = space.FindPlayClip(TCS_RESULT_SOURCE, 120, found, 3);
  if (source != 1020 || found.clip == nullptr || found.clip->nameText == nullptr ||
      std::strcmp(found.clip->nameText, "consumer") != 0) {
    std::printf("FindPlayClip gave %u\n", source);
    return 1;
  }
  // The exported type information reaches the host: a cast across the
  // virtual bases of the listed copy.
  if (dynamic_cast<CClip*>(static_cast<CTCRange*>(found.clip)) != found.clip) {
    std::puts("dynamic_cast across CClip's bases failed");
    return 1;
  }
  std::printf("c++ consumer: source frame %u of \"%s\"\n", source, found.clip->nameText);
  return 0;
}
