// One pass over the game's code for every sequence at once.
//
// Each sequence gets an anchor: three of its fixed bytes in a row, the rarest such
// three by a byte count of the module taken once for all sequences. Up to eight
// buckets of sequences are tested together: at every position of the module, the
// three bytes there are looked up in small tables (per anchor byte, the buckets whose
// anchor byte has that value), and only a position whose three lookups share a bucket
// is compared with that bucket's sequences. With AVX2 the lookups are nibble
// shuffles over 32 positions at a time, a few dozen instructions per 64 bytes, so
// the pass runs near the speed of reading the memory; without it a byte-table loop
// does the same work one position at a time.
#include "game/code_scan.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t AnchorBytes = 3;
constexpr size_t Buckets = 8;
// The byte count is taken over slices spread through the module, not over its first
// bytes: a module may start with data, whose bytes are not the code's.
constexpr size_t SampleSlices = 64;
constexpr size_t SliceBytes = 1024;

struct Sequence {
  const uint8_t* bytes = nullptr;
  const char* mask = nullptr;
  size_t length = 0;
  size_t anchor = 0;        // where the anchor starts in the sequence
  size_t anchorLength = 0;  // 1 to 3 fixed bytes; 0: no fixed byte at all
};

struct ScanPlan {
  std::array<Sequence, MostCodePatterns> sequences;
  size_t count = 0;
  // Per anchor byte: for each byte value the buckets it can begin; for its nibbles
  // the same, split by low and high nibble (a superset where a bucket has two
  // sequences).
  std::array<std::array<uint8_t, 256>, AnchorBytes> byByte = {};
  alignas(16) std::array<std::array<uint8_t, 16>, AnchorBytes> byLow = {};
  alignas(16) std::array<std::array<uint8_t, 16>, AnchorBytes> byHigh = {};
};

struct ScanState {
  const uint8_t* base;
  size_t size;
  const ScanPlan* plan;
  const uint8_t** found;
  size_t left;  // sequences not found yet
};

std::array<uint32_t, 256> CountBytes(const uint8_t* base, size_t size) {
  std::array<uint32_t, 256> counts = {};
  if (size <= SampleSlices * SliceBytes) {
    for (size_t i = 0; i < size; ++i) ++counts[base[i]];
    return counts;
  }
  const size_t step = size / SampleSlices;
  for (size_t s = 0; s < SampleSlices; ++s) {
    const uint8_t* slice = base + s * step;
    for (size_t i = 0; i < SliceBytes; ++i) ++counts[slice[i]];
  }
  return counts;
}

// The rarest run of fixed bytes, at most AnchorBytes long (longer runs first).
void ChooseAnchor(Sequence& s, const std::array<uint32_t, 256>& counts) {
  s.anchorLength = 0;
  double best = 0.0;
  for (size_t at = 0; at < s.length; ++at) {
    size_t run = 0;
    double weight = 1.0;
    while (run < AnchorBytes && at + run < s.length && s.mask[at + run] != '?') {
      weight *= static_cast<double>(counts[s.bytes[at + run]]) + 1.0;
      ++run;
    }
    if (run == 0) continue;
    if (run > s.anchorLength || (run == s.anchorLength && weight < best)) {
      s.anchor = at;
      s.anchorLength = run;
      best = weight;
    }
  }
}

void BuildPlan(ScanPlan& plan, const uint8_t* base, size_t size, const CodePattern* patterns, size_t count) {
  const std::array<uint32_t, 256> counts = CountBytes(base, size);
  plan.count = count;
  for (size_t i = 0; i < count; ++i) {
    Sequence& s = plan.sequences[i];
    s.bytes = patterns[i].bytes;
    s.mask = patterns[i].mask;
    s.length = std::strlen(s.mask);
    ChooseAnchor(s, counts);
    if (s.anchorLength == 0) continue;
    const auto bit = static_cast<uint8_t>(1u << (i % Buckets));
    for (size_t k = 0; k < AnchorBytes; ++k) {
      if (k >= s.anchorLength) {
        // A shorter anchor: any byte will do here.
        for (auto& b : plan.byByte[k]) b |= bit;
        for (auto& b : plan.byLow[k]) b |= bit;
        for (auto& b : plan.byHigh[k]) b |= bit;
        continue;
      }
      const uint8_t value = s.bytes[s.anchor + k];
      plan.byByte[k][value] |= bit;
      plan.byLow[k][value & 0x0F] |= bit;
      plan.byHigh[k][value >> 4] |= bit;
    }
  }
}

// The anchors of the buckets in mask may begin at position q: compares their
// sequences there. True when every sequence has been found.
bool TryAt(ScanState& st, size_t q, uint32_t mask) {
  const ScanPlan& plan = *st.plan;
  for (size_t i = 0; i < plan.count; ++i) {
    if ((mask & (1u << (i % Buckets))) == 0 || st.found[i] != nullptr) continue;
    const Sequence& s = plan.sequences[i];
    if (s.anchorLength == 0 || q < s.anchor) continue;
    const size_t start = q - s.anchor;
    if (start + s.length > st.size) continue;
    const uint8_t* at = st.base + start;
    size_t k = 0;
    while (k < s.length && (s.mask[k] == '?' || at[k] == s.bytes[k])) ++k;
    if (k < s.length) continue;
    st.found[i] = at;
    if (--st.left == 0) return true;
  }
  return false;
}

uint8_t ByteOrZero(const ScanState& st, size_t at) { return at < st.size ? st.base[at] : 0; }

// Positions [from, size) one at a time.
void ScanBytes(ScanState& st, size_t from) {
  const ScanPlan& plan = *st.plan;
  for (size_t q = from; q < st.size; ++q) {
    const uint32_t mask = plan.byByte[0][st.base[q]] & plan.byByte[1][ByteOrZero(st, q + 1)] &
                          plan.byByte[2][ByteOrZero(st, q + 2)];
    if (mask != 0 && TryAt(st, q, mask)) return;
  }
}

// The buckets whose anchor byte may be each of the 32 bytes at at.
__attribute__((target("avx2"))) inline __m256i Lookup(const uint8_t* at, __m256i low, __m256i high) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i lo = _mm256_and_si256(v, nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  return _mm256_and_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

__attribute__((target("avx2"))) inline __m256i Table(const std::array<uint8_t, 16>& t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// Positions from 0 in steps of 64 while all three anchor bytes of the step lie in the
// module; returns where it stopped (the rest is left to ScanBytes), or size when every
// sequence was found. The lookups keep up with memory only when the lines come in
// ahead of them: each step asks for the line 8 KiB on (a hint, never a read, and
// never past the module's end).
__attribute__((target("avx2"))) size_t ScanVectors(ScanState& st) {
  const ScanPlan& plan = *st.plan;
  const __m256i low0 = Table(plan.byLow[0]), low1 = Table(plan.byLow[1]), low2 = Table(plan.byLow[2]);
  const __m256i high0 = Table(plan.byHigh[0]), high1 = Table(plan.byHigh[1]), high2 = Table(plan.byHigh[2]);
  constexpr size_t Step = 64;
  constexpr size_t Half = Step / 2;
  constexpr size_t PrefetchAhead = 8192;
  const size_t prefetchBelow = st.size > PrefetchAhead + Step ? st.size - PrefetchAhead - Step : 0;
  alignas(32) uint8_t masks[Step];
  size_t q = 0;
  for (; q + Step + AnchorBytes - 1 <= st.size; q += Step) {
    const uint8_t* at = st.base + q;
    if (q < prefetchBelow) _mm_prefetch(reinterpret_cast<const char*>(at + PrefetchAhead), _MM_HINT_T0);
    const __m256i m0 = _mm256_and_si256(_mm256_and_si256(Lookup(at, low0, high0), Lookup(at + 1, low1, high1)),
                                        Lookup(at + 2, low2, high2));
    const __m256i m1 =
        _mm256_and_si256(_mm256_and_si256(Lookup(at + Half, low0, high0), Lookup(at + Half + 1, low1, high1)),
                         Lookup(at + Half + 2, low2, high2));
    const __m256i any = _mm256_or_si256(m0, m1);
    if (_mm256_testz_si256(any, any)) continue;
    _mm256_store_si256(reinterpret_cast<__m256i*>(masks), m0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(masks + Half), m1);
    for (size_t j = 0; j < Step; ++j) {
      // The nibble tables are a superset where a bucket holds two sequences; the
      // comparison decides.
      if (masks[j] != 0 && TryAt(st, q + j, masks[j])) return st.size;
    }
  }
  return q;
}

}  // namespace

void FindPatternsIn(const uint8_t* base, size_t size, const CodePattern* patterns, size_t count,
                    const uint8_t** found) {
  for (size_t i = 0; i < count; ++i) found[i] = nullptr;
  if (base == nullptr || count == 0 || count > MostCodePatterns) return;
  ScanPlan plan;
  BuildPlan(plan, base, size, patterns, count);
  ScanState st = {base, size, &plan, found, 0};
  for (size_t i = 0; i < count; ++i) {
    const Sequence& s = plan.sequences[i];
    if (s.length == 0 || s.length > size) continue;
    if (s.anchorLength == 0) {
      found[i] = base;  // every byte masked: a match at the start
      continue;
    }
    ++st.left;
  }
  if (st.left == 0) return;
  // The processor's features as the runtime read them at start-up.
  const size_t from = __builtin_cpu_supports("avx2") ? ScanVectors(st) : 0;
  if (from < size) ScanBytes(st, from);
}

const uint8_t* FindPatternIn(const uint8_t* base, size_t size, const uint8_t* pattern, const char* mask) {
  const CodePattern one = {pattern, mask};
  const uint8_t* found = nullptr;
  FindPatternsIn(base, size, &one, 1, &found);
  return found;
}
