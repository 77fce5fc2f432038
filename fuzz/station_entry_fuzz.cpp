// The station-entry reader and writer: reading arbitrary text never fails and leaves
// a consistent record, and every 32-bit triple written reads back as itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_checks.h"
#include "stations/station_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GasStation read;
  ParseStationEntry(read, std::string(reinterpret_cast<const char*>(data), size));
  fuzz::Require(read.exists || !read.enabled, "a free record is never enabled");
  fuzz::Require(!read.hasBlip, "reading an entry makes no marker");

  FuzzedDataProvider input(data, size);
  GasStation written;
  written.exists = true;
  written.enabled = true;
  written.x = input.ConsumeIntegral<int32_t>();
  written.y = input.ConsumeIntegral<int32_t>();
  written.z = input.ConsumeIntegral<int32_t>();
  const std::string text = StationEntryText(written);
  GasStation back;
  ParseStationEntry(back, text);
  fuzz::Require(back.exists && back.x == written.x && back.y == written.y && back.z == written.z,
                "an entry written reads back as the same position", text);
  return 0;
}
