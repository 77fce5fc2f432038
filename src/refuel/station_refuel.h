// Refuelling at a gas station, paid from the character's cash.
#pragma once

void StationRefuel();
