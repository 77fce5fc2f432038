// Station refuelling: the three trigger modes, the refuelling step and the payment
// from the playing character's cash stat.
#include "refuel/station_refuel.h"

#include <cstdio>

#include "config/settings.h"
#include "core/loop.h"
#include "core/numbers.h"
#include "fuel/fuel_state.h"
#include "fuel/tank.h"
#include "game/game_ops.h"
#include "ui/hud.h"

RefuelState Refuel = {};

namespace {

constexpr float StandstillSpeed = 0.1f;  // m/s
constexpr float FullFraction = 0.99f;
constexpr float LitresPerSecond = 6.0f;
constexpr int32_t RefuelControl = 76;  // the handbrake
enum RefuelTrigger : int32_t { Auto = 0, Once = 1, Hold = 2 };

// The three playable characters' models, tested in this order.
constexpr uint32_t CharacterModels[CharacterCount] = {0x0D7114C9u, 0x9B22DBAFu, 0x9B810FA2u};

// The litres that went in: all of the step's unless the top cut them, never below zero
// (a tank read above full takes nothing, and pays nothing back).
float LitresAdded(float fraction, float litres, float capacity) {
  float added = litres;
  if (fraction + litres / capacity > 1.0f) added = (1.0f - fraction) * capacity;
  return added > 0.0f ? added : 0.0f;
}

// The playing character's own amount: what another character left owed waits for
// that character's next refuelling. The character is read here, at the charge: the slow
// tick's reading may be up to 600 ms old, from before a switch to another character.
// The cash stat is read and written only when a whole dollar or more is owed.
void Charge(float litres) {
  UpdateCharacterIndex();
  float& owed = Refuel.unpaidCost[static_cast<size_t>(Refuel.characterIndex)];
  owed += E12Scale(Config.gasPrice) * litres;
  const int32_t whole = SaturatingTruncate(owed);
  if (whole == 0) return;
  const int64_t charged = -AddCash(-whole);
  owed -= static_cast<float>(charged);
}

// The game's hash of a name never changes: each character's is asked once per load.
uint32_t CashStatHash(int32_t character) {
  std::optional<uint32_t>& hash = Refuel.cashStatHash[static_cast<size_t>(character)];
  if (!hash) {
    char name[32];
    std::snprintf(name, sizeof name, "SP%d_TOTAL_CASH", character);
    hash = GetHashKey(name);
  }
  return *hash;
}

}  // namespace

void StationRefuel(TickTank& tank) {
  const float fraction = TickTankFraction(tank);
  if (Config.realisticRefuel == 1 && !(GetEntitySpeed(Fuel.vehicle) <= StandstillSpeed)) {
    Fuel.refuelHelpVisible = false;
    Fuel.refuelLatch = false;
    RemoveNotificationIn(Fuel.refuelNoteHandle);
    return;
  }
  switch (Config.refuelOnInput) {
    case Auto:
      Fuel.refuelHelpVisible = false;
      RefuelStep(tank);
      break;
    case Once:
      if (IsInputPressed(RefuelControl)) Fuel.refuelLatch = true;
      if (Fuel.refuelLatch) {
        Fuel.refuelHelpVisible = false;
        RefuelStep(tank);
      } else {
        Fuel.refuelHelpVisible = fraction < FullFraction;
      }
      break;
    case Hold: {
      // The game updates its controls once a frame: one look serves the help and the step.
      const bool isHeld = IsInputPressed(RefuelControl);
      Fuel.refuelHelpVisible = fraction < FullFraction && !isHeld;
      if (isHeld) {
        RefuelStep(tank);
      } else {
        RemoveNotificationIn(Fuel.refuelNoteHandle);
      }
      break;
    }
    default:
      break;
  }
}

// A step runs every fuel tick, at a full tank too: its note is posted once and kept, not
// posted again each tick (each post slides into the feed anew). Only a tank other than
// a standard one is ever stopped (by the slow tick, when it is empty), so only such a
// tank is let go.
void RefuelStep(TickTank& tank) {
  const float fraction = TickTankFraction(tank);
  const float capacity = tank.capacity;
  if (tank.state != TankState::Standard) SetVehicleUndriveable(Fuel.vehicle, false);
  float litres = 0.0f;
  if (Config.realisticRefuel == 0 || fraction > FullFraction) {
    KeepNotification(Fuel.fuelNoteHandle, Refuel.fullNote, Config.noteFull.c_str());
    litres = (1.0f - fraction) * capacity;
  } else {
    KeepNotification(Fuel.refuelNoteHandle, Refuel.progressNote, Config.noteRefuel.c_str());
    litres = static_cast<float>(Loop.elapsedMs) * 0.001f * LitresPerSecond;
  }
  float next = fraction + litres / capacity;
  if (next > 1.0f) next = 1.0f;
  if (Config.payForFuel == 1) Charge(LitresAdded(fraction, litres, capacity));
  SetTickTankFraction(tank, next);
  Refuel.stepVehicle = Fuel.vehicle;
  Refuel.stepTick = Loop.fuelTickCount;
}

void UpdateCharacterIndex() {
  for (int32_t i = 0; i < CharacterCount; ++i)
    if (IsPedModel(Fuel.playerPed, CharacterModels[i])) Refuel.characterIndex = i;
}

// An unreadable stat is left as it is; the caller keeps the amount owed.
int64_t AddCash(int32_t delta) {
  const uint32_t hash = CashStatHash(Refuel.characterIndex);
  int32_t cash = 0;
  if (!StatGetInt(hash, &cash, -1)) return 0;
  const int32_t sum = SaturateToInt32(static_cast<int64_t>(cash) + delta);
  WriteStatInt(hash, sum);
  return static_cast<int64_t>(sum) - cash;
}
