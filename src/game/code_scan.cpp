// One pass over the game's code for every sequence at once.
//
// Each sequence gets an anchor: two of its fixed bytes, a set distance apart (the same
// distance for every sequence), the rarest such pair by a byte count of the module
// taken once for all sequences. Up to eight buckets of sequences are tested together:
// at every position of the module, the byte there and the byte the distance on are
// looked up in small tables (per anchor byte, the buckets whose anchor byte may have
// that value), and only a position whose two lookups share a bucket is compared with
// that bucket's sequences. With AVX2 the lookups are nibble shuffles over 32 positions
// at a time, about thirty instructions per 64 bytes, few enough for the pass to keep
// up with reading the memory; without it a table loop does the same work one position
// at a time. Two bytes and not three: the lookups are the pass's whole cost, and a
// rare pair already leaves under one 64-byte step in a hundred to compare.
#include "game/code_scan.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t Buckets = 8;
// The anchor's second byte lies 1 to MostDistance bytes after its first.
constexpr size_t MostDistance = 8;
// The byte count is taken over slices spread through the module, not over its first
// bytes: a module may start with data, whose bytes are not the code's.
constexpr size_t SampleSlices = 64;
constexpr size_t SliceBytes = 1024;

using ByteCounts = std::array<uint32_t, 256>;

// A bucket's anchor bytes as four sets of nibbles, 16 bits each (bit n: nibble n): the
// first byte's low and high nibbles, then the second byte's. The lookups take every
// byte whose two nibbles are both in its sets, a superset of the anchors' bytes where
// the bucket holds more than one sequence.
using Nibbles = uint64_t;
constexpr Nibbles AnyByte = 0xFFFFFFFF;

struct Sequence {
  const uint8_t* bytes = nullptr;
  const char* mask = nullptr;
  size_t length = 0;
  size_t anchor = 0;     // where the anchor's first byte lies in the sequence
  bool fixed = false;    // some byte is fixed; with none, it matches at the start
  bool paired = false;   // the byte the distance on is fixed too; if not, any byte will do there
  uint8_t bucket = 0;
};

struct ScanPlan {
  std::array<Sequence, MostCodePatterns> sequences;
  size_t count = 0;
  size_t distance = 1;
  // In the order of a bucket's nibble sets: for each nibble, the buckets it may
  // belong to.
  alignas(16) std::array<std::array<uint8_t, 16>, 4> tables = {};
};

struct ScanState {
  const uint8_t* base;
  size_t size;
  const ScanPlan* plan;
  const uint8_t** found;
  size_t left;  // sequences not found yet
};

ByteCounts CountBytes(const uint8_t* base, size_t size) {
  ByteCounts counts = {};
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

Nibbles NibblesOf(uint8_t value) { return Nibbles{1} << (value & 0x0F) | Nibbles{1} << (16 + (value >> 4)); }

// How often the bucket's lookups pass a position, in counts (each byte counted once
// more, so that one the sample lacks still weighs), as if its two bytes came
// independently: under 2^34.
uint64_t Weight(Nibbles bucket, const ByteCounts& counts) {
  uint64_t weight = 1;
  for (unsigned k = 0; k < 2; ++k, bucket >>= 32) {
    uint64_t share = 0;
    for (unsigned h = 0; h < 16; ++h) {
      if ((bucket >> (16 + h) & 1) == 0) continue;
      for (unsigned l = 0; l < 16; ++l)
        if (bucket >> l & 1) share += counts[h << 4 | l] + 1u;
    }
    weight *= share;
  }
  return weight;
}

// The anchors and buckets for distance d, returning how many buckets. Each sequence's
// anchor is its rarest fixed byte with a fixed byte d on, or else its rarest fixed
// byte alone (any byte d on). A sequence past the eighth joins the bucket it adds
// least to.
size_t Group(ScanPlan& plan, size_t d, const ByteCounts& counts, std::array<Nibbles, Buckets>& buckets) {
  uint64_t anyByte = 256;
  for (uint32_t c : counts) anyByte += c;
  size_t n = 0;
  for (size_t i = 0; i < plan.count; ++i) {
    Sequence& s = plan.sequences[i];
    s.fixed = false;
    uint64_t best = 0;
    for (size_t at = 0; at < s.length; ++at) {
      if (s.mask[at] == '?') continue;
      const bool paired = at + d < s.length && s.mask[at + d] != '?';
      const uint64_t weight = (counts[s.bytes[at]] + 1ull) * (paired ? counts[s.bytes[at + d]] + 1ull : anyByte);
      if (!s.fixed || weight < best) {
        s.fixed = true;
        s.anchor = at;
        s.paired = paired;
        best = weight;
      }
    }
    if (!s.fixed) continue;
    const Nibbles own = NibblesOf(s.bytes[s.anchor]) | (s.paired ? NibblesOf(s.bytes[s.anchor + d]) : AnyByte) << 32;
    size_t k = n;
    if (n < Buckets) {
      buckets[n++] = 0;
    } else {
      uint64_t least = UINT64_MAX;
      for (size_t j = 0; j < Buckets; ++j) {
        const uint64_t added = Weight(buckets[j] | own, counts) - Weight(buckets[j], counts);
        if (added < least) {
          least = added;
          k = j;
        }
      }
    }
    buckets[k] |= own;
    s.bucket = static_cast<uint8_t>(k);
  }
  return n;
}

// Runs once a scan, for under a hundredth of its time over a module of tens of MiB:
// compiled for size, with everything it calls inside it (Tankora.asi has a size budget).
[[gnu::cold, gnu::noinline, gnu::flatten]] void BuildPlan(ScanPlan& plan, const uint8_t* base, size_t size,
                                                          const CodePattern* patterns, size_t count) {
  const ByteCounts counts = CountBytes(base, size);
  plan.count = count;
  for (size_t i = 0; i < count; ++i) {
    Sequence& s = plan.sequences[i];
    s.bytes = patterns[i].bytes;
    s.mask = patterns[i].mask;
    s.length = std::strlen(s.mask);
  }
  // Every distance, then the best again for its anchors and buckets.
  std::array<Nibbles, Buckets> buckets;
  uint64_t best = UINT64_MAX;
  size_t n = 0;
  for (size_t d = 1; d <= MostDistance + 1; ++d) {
    n = Group(plan, d <= MostDistance ? d : plan.distance, counts, buckets);
    if (d > MostDistance) break;
    uint64_t total = 0;
    for (size_t k = 0; k < n; ++k) total += Weight(buckets[k], counts);
    // Bytes of one instruction (a prefix and its opcode, an opcode and its operand
    // byte) stand together far more often than their counts say: a near pair weighs
    // double.
    if (d < 4) total *= 2;
    if (total < best) {
      best = total;
      plan.distance = d;
    }
  }
  for (size_t k = 0; k < n; ++k)
    for (size_t t = 0; t < 4; ++t)
      for (size_t v = 0; v < 16; ++v)
        if (buckets[k] >> (16 * t + v) & 1) plan.tables[t][v] |= static_cast<uint8_t>(1u << k);
}

// The anchors of the buckets in mask may begin at position q: compares their
// sequences there. True when every sequence has been found. Reached at about one
// position in ten thousand: compiled for size.
[[gnu::cold]] bool TryAt(ScanState& st, size_t q, uint32_t mask) {
  const ScanPlan& plan = *st.plan;
  for (size_t i = 0; i < plan.count; ++i) {
    const Sequence& s = plan.sequences[i];
    if ((mask >> s.bucket & 1) == 0 || !s.fixed || st.found[i] != nullptr || q < s.anchor) continue;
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

// The buckets whose anchor byte k may be value.
uint8_t BucketsOf(const ScanPlan& plan, size_t k, uint8_t value) {
  return plan.tables[2 * k][value & 0x0F] & plan.tables[2 * k + 1][value >> 4];
}

// Positions [from, size) one at a time.
void ScanBytes(ScanState& st, size_t from) {
  const ScanPlan& plan = *st.plan;
  for (size_t q = from; q < st.size; ++q) {
    const uint32_t mask = BucketsOf(plan, 0, st.base[q]) & BucketsOf(plan, 1, ByteOrZero(st, q + plan.distance));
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

// The positions of a 64-byte step whose lookups share a bucket (masks m0 for the first
// 32, m1 for the rest), compared in order. True when every sequence has been found.
__attribute__((target("avx2"))) inline bool TryStep(ScanState& st, size_t q, __m256i m0, __m256i m1) {
  alignas(32) uint8_t masks[64];
  _mm256_store_si256(reinterpret_cast<__m256i*>(masks), m0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(masks + 32), m1);
  const __m256i zero = _mm256_setzero_si256();
  const auto none0 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m0, zero)));
  const auto none1 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m1, zero)));
  for (uint64_t hits = ~(uint64_t{none1} << 32 | none0); hits != 0; hits &= hits - 1) {
    const auto j = static_cast<size_t>(__builtin_ctzll(hits));
    if (TryAt(st, q + j, masks[j])) return true;
  }
  return false;
}

// Positions from 0 in steps of 64 while both anchor bytes of the step lie in the
// module; returns where it stopped (the rest is left to ScanBytes), or size when every
// sequence was found. The lookups keep up with memory only when the lines come in
// ahead of them: each step asks for the line 8 KiB on (a hint, never a read, and
// never past the module's end).
__attribute__((target("avx2"))) size_t ScanVectors(ScanState& st) {
  const ScanPlan& plan = *st.plan;
  const __m256i low0 = Table(plan.tables[0]), high0 = Table(plan.tables[1]);
  const __m256i low1 = Table(plan.tables[2]), high1 = Table(plan.tables[3]);
  constexpr size_t Step = 64;
  constexpr size_t Half = Step / 2;
  constexpr size_t PrefetchAhead = 8192;
  const uint8_t* const base = st.base;
  const size_t size = st.size;
  const size_t d = plan.distance;
  size_t q = 0;
  for (; q + Step + d <= size; q += Step) {
    const uint8_t* at = base + q;
    _mm_prefetch(reinterpret_cast<const char*>(base + std::min(q + PrefetchAhead, size - 1)), _MM_HINT_T0);
    const __m256i m0 = _mm256_and_si256(Lookup(at, low0, high0), Lookup(at + d, low1, high1));
    const __m256i m1 = _mm256_and_si256(Lookup(at + Half, low0, high0), Lookup(at + Half + d, low1, high1));
    const __m256i any = _mm256_or_si256(m0, m1);
    if (__builtin_expect(_mm256_testz_si256(any, any), 1)) continue;
    // The nibble tables are a superset where a bucket holds two sequences; the
    // comparison decides.
    if (TryStep(st, q, m0, m1)) return size;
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
    if (!s.fixed) {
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
