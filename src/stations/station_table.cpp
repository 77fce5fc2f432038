// The station table (filled in with the stations work).
#include "stations/station_table.h"

void ResetStationTable() {}
void SetActive(bool) {}
int32_t FindStationNear(int32_t) { return -1; }
