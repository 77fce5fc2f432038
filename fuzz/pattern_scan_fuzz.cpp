// The entity-pool scan over any bytes: FindPatternIn finds the first occurrence of a
// masked pattern exactly where a plain position-by-position search does.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "game/vehicle_memory.h"

namespace {

const uint8_t* PlainSearch(const std::vector<uint8_t>& image, const std::vector<uint8_t>& pattern,
                           const std::string& mask) {
  for (size_t start = 0; start + pattern.size() <= image.size(); ++start) {
    size_t i = 0;
    while (i < pattern.size() && (mask[i] == '?' || image[start + i] == pattern[i])) ++i;
    if (i == pattern.size()) return image.data() + start;
  }
  return nullptr;
}

}  // namespace

// The pattern is mostly cut from the image itself, so that matches and near matches
// are common: its length, where it is cut, which bytes are masked and one byte changed
// come first, the image after them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t length = input.ConsumeIntegralInRange<size_t>(1, 16);
  const uint16_t cutAt = input.ConsumeIntegral<uint16_t>();
  const uint16_t masked = input.ConsumeIntegral<uint16_t>();
  const uint8_t changedAt = input.ConsumeIntegral<uint8_t>();
  const uint8_t change = input.ConsumeIntegral<uint8_t>();
  const std::vector<uint8_t> image = input.ConsumeRemainingBytes<uint8_t>();

  std::vector<uint8_t> pattern(length, 0x4C);
  for (size_t i = 0; i < length && !image.empty(); ++i) pattern[i] = image[(cutAt + i) % image.size()];
  if (changedAt < length) pattern[changedAt] ^= change;
  std::string mask(length, 'x');
  for (size_t i = 0; i < length; ++i)
    if (masked & (1u << i)) mask[i] = '?';

  const uint8_t* found = FindPatternIn(image.data(), image.size(), pattern.data(), mask.c_str());
  const uint8_t* expected = PlainSearch(image, pattern, mask);
  fuzz::Require(found == expected, "the scan finds the first occurrence",
                "length " + std::to_string(length) + ", mask " + mask + ", image of " +
                    std::to_string(image.size()) + " bytes: found at " +
                    (found ? std::to_string(found - image.data()) : "none") + ", first at " +
                    (expected ? std::to_string(expected - image.data()) : "none"));
  return 0;
}
