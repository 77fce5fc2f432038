// The game model's reference for modders.
#include "game_reference.h"

#include <array>

namespace sim {

namespace {

constexpr std::array<const char*, 22> ClassNames = {
    "Compacts",   "Sedans",   "SUVs",       "Coupes",      "Muscle",    "Sports Classics", "Sports", "Super",
    "Motorcycles", "Off-road", "Industrial", "Utility",     "Vans",      "Cycles",          "Boats",  "Helicopters",
    "Planes",     "Service",  "Emergency",  "Military",    "Commercial", "Trains"};

}  // namespace

const char* VehicleClassName(int32_t vehicleClass) {
  if (vehicleClass < 0 || vehicleClass >= static_cast<int32_t>(ClassNames.size())) return "unknown";
  return ClassNames[static_cast<size_t>(vehicleClass)];
}

std::string ReferenceHelpText() {
  std::string t = "\nVehicle classes (\"class\"), as the game numbers them; the plug-in gives classes 13, 14, 15, 16\n"
                  "and 21 no tank (no consumption, no bar, no refuelling):\n ";
  for (size_t i = 0; i < ClassNames.size(); ++i) {
    t += " " + std::to_string(i) + " " + ClassNames[i] + (i + 1 < ClassNames.size() ? "," : "\n");
    if (i % 8 == 7) t += "\n ";
  }
  t +=
      "\nThe vehicle fields the plug-in reads in memory, at offsets chosen by \"gameVersion\" (the game's build\n"
      "number; the builds up to 3, 4 to 25 and from 26 have different offsets):\n"
      "  fuelLevel  the game's own fuel level in litres; the plug-in writes capacity x fraction into it\n"
      "  tankFlag   a byte: 1 on a vehicle whose fuel level is 0 gives it the special tank of 4.25 L,\n"
      "             which the plug-in makes undriveable when empty; any other value changes nothing\n"
      "  engineA, engineB  two engine values; consumption follows their product (0 or less: at rest);\n"
      "             the step \"engineLoad\" changes them during a run\n"
      "\nDecorators the plug-in keeps on a vehicle (in snapshots under \"decorators\"):\n"
      "  CC_iState                  int: the tank, 0 none, 1 standard, 2 special; absent until set up\n"
      "  CC_fInfluenceShouting      float: the tank's capacity in litres\n"
      "  CC_fInfluenceDirectThreat  float: the tank's fuel, a fraction from 0.0 (empty) to 1.0 (full)\n"
      "  CokeInPossession           float: the fuel fraction of the player's vehicle, for other plug-ins,\n"
      "                             while the setting isDataShared is 1\n";
  return t;
}

}  // namespace sim
