// The game model's reference for modders.
#include "model/game_reference.h"

#include <array>
#include <cstdio>

#include "model/entity_pool.h"

namespace sim {

namespace {

// Serves fixed reference data as text: the name of a vehicle class by its number, and one long
// help section. A name's position in this table is its class number, so inserting or swapping an
// entry renumbers classes both in VehicleClassName and in the printed list. ReferenceHelpText
// appends to one string in reading order: the classes, a row for each entry of ModelBuilds(), then
// fixed prose on fields and decorators. Neither function keeps state between calls.
constexpr std::array<const char*, 22> ClassNames = {
    "Compacts",   "Sedans",   "SUVs",       "Coupes",      "Muscle",    "Sports Classics", "Sports", "Super",
    "Motorcycles", "Off-road", "Industrial", "Utility",     "Vans",      "Cycles",          "Boats",  "Helicopters",
    "Planes",     "Service",  "Emergency",  "Military",    "Commercial", "Trains"};

}  // namespace

const char* VehicleClassName(int32_t vehicleClass) {
  // Both ends are tested on the signed value before the cast below, since -1 as a size_t would be
  // a huge index. With 22 names, 0 to 21 pass, and -1 or 22 gives "unknown".
  if (vehicleClass < 0 || vehicleClass >= static_cast<int32_t>(ClassNames.size())) return "unknown";
  return ClassNames[static_cast<size_t>(vehicleClass)];
}

std::string ReferenceHelpText() {
  std::string t = "\nVehicle classes (\"class\"), as the game numbers them; the plug-in gives classes 13, 14, 15, 16\n"
                  "and 21 no tank (no consumption, no bar, no refuelling):\n ";
  for (size_t i = 0; i < ClassNames.size(); ++i) {
    // Each entry brings its own leading space, which with the one after the line break indents a
    // row by two. The last entry ends the line instead of adding a comma.
    t += " " + std::to_string(i) + " " + ClassNames[i] + (i + 1 < ClassNames.size() ? "," : "\n");
    // Breaks the row after indices 7 and 15, so the rows hold 0 to 7, 8 to 15 and 16 to 21. A
    // table whose length is a multiple of 8 would get an extra break after its last name.
    if (i % 8 == 7) t += "\n ";
  }
  t +=
      "\nThe vehicle fields the plug-in reads in memory, at the offsets of the build \"gameVersion\" names (the\n"
      "host's build number). The game's image holds the instructions that access them, with each offset as\n"
      "their displacement; the plug-in reads the offsets from there and checks them against its table of\n"
      "known builds. The builds the model knows (a number between them takes the layout of the one below),\n"
      "with the public source of each layout:\n"
      "  number  build        fuelLevel tankFlag engineA engineB  from\n";
  for (const ModelBuild& b : ModelBuilds()) {
    // The fixed columns and the line break take 60 characters, which leaves 99 for the source
    // text. snprintf cuts a longer row, and the line break is lost first.
    char line[160];
    // The column widths match the heading above: "0x" plus 7 digits fills the 9 characters of
    // "fuelLevel". Changing one means changing the other.
    std::snprintf(line, sizeof line, "  %6d  %-12s 0x%-7zX 0x%-6zX 0x%-5zX 0x%-5zX  %s\n", b.gameVersion, b.name,
                  b.offsets.fuelLevel, b.offsets.tankFlag, b.offsets.engineFactorA, b.offsets.engineFactorB, b.source);
    t += line;
  }
  t +=
      "Fields:\n"
      "  fuelLevel  the game's own fuel level in litres; the plug-in writes capacity x fraction into it\n"
      "  tankFlag   a byte, the top gear: 1 on a vehicle whose fuel level is 0 gives it the special tank of 4.25 L,\n"
      "             which the plug-in makes undriveable when empty; any other value changes nothing\n"
      "  engineA, engineB  the RPM (0 to 1) and the throttle (-1 to 1); consumption follows their product\n"
      "             (0 or less: at rest); the step \"engineLoad\" changes them during a run\n"
      "  (E: the newer PC edition, host numbers from 1001, with instructions of its own.) Up to 1.0.3717 the\n"
      "  image holds the original pool instruction, from 1.0.3788 (102) its successor, in the newer edition\n"
      "  none, and the pool variable there holds the pool's address scrambled. From 3095 a vehicle keeps the\n"
      "  petrol tank's health, 1000.0, 0x10 below its fuel level.\n"
      "Sources: Menyoo (MAFINS/MenyooSP, GTAvehicle.cpp), CitizenFX (citizenfx/fivem,\n"
      "  VehicleExtraNatives.cpp), SHVDN Enhanced fork (Chiheb-Bacha/ScriptHookVDotNetEnhanced,\n"
      "  source/core/NativeMemory.cs), GTAV-Classes (Yimura/GTAV-Classes, \"Fixed CVehicle for 3095\").\n"
      "The plug-in runs in safe mode (the tank on decorators alone, nothing read or written in memory, the\n"
      "unrecognised-game notice once) when code and table disagree, when neither knows a field, when no\n"
      "lookup reaches the vehicles (no getScriptHandleBaseAddress and no pool, or the newer edition without\n"
      "the host's lookup), when the offsets are not laid out as the game's (fuel level, top gear, RPM,\n"
      "throttle in this order, less than 0x100 bytes from first to last), or when a vehicle's first values\n"
      "are not the game's: a fuel level outside 0 to 1000 L (1000 excluded), a top gear outside 1 to 10, an\n"
      "RPM outside 0 to 1 or a throttle outside -1 to 1, or a float read as a denormal (an integer).\n"
      "\nDecorators the plug-in keeps on a vehicle (in snapshots under \"decorators\"):\n"
      "  CC_iState                  int: the tank, 0 none, 1 standard, 2 special; absent until set up\n"
      "  CC_fInfluenceShouting      float: the tank's capacity in litres\n"
      "  CC_fInfluenceDirectThreat  float: the tank's fuel, a fraction from 0.0 (empty) to 1.0 (full)\n"
      "  CokeInPossession           float: the fuel fraction of the player's vehicle, for other plug-ins,\n"
      "                             while the setting isDataShared is 1\n";
  return t;
}

}  // namespace sim
