// The scan of the game's code over any bytes: FindPatternIn, and FindPatternsIn for
// several patterns in one pass, find the first occurrence of each masked pattern
// exactly where a plain position-by-position search does.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "game/code_scan.h"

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
  // With more patterns than buckets, cut from the image at other places.
  std::vector<std::vector<uint8_t>> others(10, pattern);
  std::vector<CodePattern> all = {{pattern.data(), mask.c_str()}};
  for (size_t k = 0; k < others.size(); ++k) {
    for (size_t i = 0; i < length && !image.empty(); ++i)
      others[k][i] = image[(cutAt * (k + 2) + masked + i) % image.size()];
    all.push_back({others[k].data(), mask.c_str()});
  }
  std::vector<const uint8_t*> many(all.size());
  FindPatternsIn(image.data(), image.size(), all.data(), all.size(), many.data());
  for (size_t k = 0; k < others.size(); ++k)
    fuzz::Require(many[k + 1] == PlainSearch(image, others[k], mask), "one pass finds every pattern's first occurrence",
                  "pattern " + std::to_string(k + 1) + " of " + std::to_string(all.size()));
  fuzz::Require(many[0] == expected, "one pass finds the first pattern's first occurrence", "mask " + mask);
  fuzz::Require(found == expected, "the scan finds the first occurrence",
                "length " + std::to_string(length) + ", mask " + mask + ", image of " +
                    std::to_string(image.size()) + " bytes: found at " +
                    (found ? std::to_string(found - image.data()) : "none") + ", first at " +
                    (expected ? std::to_string(expected - image.data()) : "none"));
  return 0;
}
