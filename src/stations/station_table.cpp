// The station table (filled in with the stations work).
#include "stations/station_table.h"

std::string blipName;

void ResetStationTable() { blipName.clear(); }
void SetActive(bool) {}
int32_t FindStationNear(int32_t) { return -1; }
