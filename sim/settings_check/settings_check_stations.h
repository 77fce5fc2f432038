// The settings checker's [STATIONS] report.
#pragma once

#include <iosfwd>
#include <string>

// After LoadStations has run on path: every coordsNN entry of the file, as the station
// it loads as or why its index stays free.
void PrintStations(const std::string& path, std::ostream& out);
