// The station table (filled in with the stations work).
#include "stations/station_table.h"

std::array<GasStation, StationCount> StationTable = {};
std::string blipName;

void ResetStationTable() {
  StationTable = {};
  blipName = "Gas Station";
}
void CreateStationBlip(GasStation&) {}
void ShowStationBlip(GasStation&, bool) {}
void SetStationRoute(GasStation&, bool, bool) {}
int32_t FindStationNear(int32_t) { return -1; }
int32_t FindNearestStation() { return -1; }
void SetActive(bool) {}
std::string StationKey(int32_t) { return {}; }
void LoadStations(const std::string&) {}
void ParseStationEntry(GasStation&, const std::string&) {}
std::string StationEntryText(const GasStation&) { return {}; }
bool SaveStation(const GasStation&, int32_t) { return true; }
bool ClearStationEntry(int32_t) { return true; }
void SetStationHere(GasStation&) {}
void CreateStationHere() {}
void RemoveNearestStation() {}
