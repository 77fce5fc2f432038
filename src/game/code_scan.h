// The scan of the game's code: every instruction sequence the plug-in looks for, found
// in one pass over the module.
#pragma once

#include <cstddef>
#include <cstdint>

// One sequence: its bytes and a mask with one character per byte, 'x' = must match,
// '?' = any byte. The mask's length is the sequence's.
struct CodePattern {
  const uint8_t* bytes;
  const char* mask;
};

// At most this many sequences in one pass.
inline constexpr size_t MostCodePatterns = 16;

// found[i] = the first occurrence of patterns[i] in [base, base + size), or null; all
// of them found in one pass over the bytes. More than MostCodePatterns finds nothing.
void FindPatternsIn(const uint8_t* base, size_t size, const CodePattern* patterns, size_t count,
                    const uint8_t** found);

// First occurrence of one pattern in [base, base + size), or null.
const uint8_t* FindPatternIn(const uint8_t* base, size_t size, const uint8_t* pattern, const char* mask);
