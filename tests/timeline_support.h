// Reading a run's timeline in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace timeline_test {

// Each line found after the one before it.
inline void ExpectInOrder(const std::string& timeline, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = timeline.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << timeline;
    at = found + line.size();
  }
}

}  // namespace timeline_test
