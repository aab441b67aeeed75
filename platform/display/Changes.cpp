/*
 * Holds the counter as a relaxed atomic: concurrent increments are not lost, but they order no
 * other memory.
 */
#include "platform/display/Changes.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<uint64_t> generation{1};
}

uint64_t displayGeneration() {
  return generation.load(std::memory_order_relaxed);
}
void markDisplayChanged() {
  generation.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace platform
