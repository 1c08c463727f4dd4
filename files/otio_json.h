// RapidJSON as the .otio reader and writer use it.
//
// Every allocation goes through operator new, so a failed one raises
// std::bad_alloc like the rest of the library; the document's values live
// in a pool that is freed whole, so releasing a document never allocates.
// A broken expectation inside RapidJSON raises std::logic_error instead of
// stopping the process.
#ifndef TCSPACE_FILES_OTIO_JSON_H
#define TCSPACE_FILES_OTIO_JSON_H

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) \
  ((x) ? static_cast<void>(0) : throw std::logic_error("JSON library check failed: " #x))
#endif
#define RAPIDJSON_HAS_STDSTRING 1

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>

// A RapidJSON allocator over operator new and delete.
class OtioAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(size_t size) { return size ? ::operator new(size) : nullptr; }
  void* Realloc(void* old, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
      ::operator delete(old);
      return nullptr;
    }
    void* p = ::operator new(newSize);
    if (old) {
      std::memcpy(p, old, oldSize < newSize ? oldSize : newSize);
      ::operator delete(old);
    }
    return p;
  }
  static void Free(void* p) { ::operator delete(p); }
};

using OtioDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<OtioAllocator>,
                               OtioAllocator>;
using OtioValue = OtioDocument::ValueType;

#endif  // TCSPACE_FILES_OTIO_JSON_H
