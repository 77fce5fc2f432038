// Vehicle memory access (filled in with the fuel model).
#include "game/vehicle_memory.h"

const uint8_t* entityPoolAddress = nullptr;

void LocateEntityPool() { entityPoolAddress = nullptr; }
float ReadVehicleFuelLevel(GameHandle) { return 0.0f; }
void WriteVehicleFuelLevel(GameHandle, float) {}
uint8_t ReadVehicleTankFlag(GameHandle) { return 0; }
float ReadEngineFactorA() { return 0.0f; }
float ReadEngineFactorB() { return 0.0f; }
