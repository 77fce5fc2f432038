// Jerry-can refuelling: whether the help text is offered, and the pouring sequence,
// which holds the script context through its own frame waits until it ends.
#include "refuel/jerry_can.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "fuel/tank.h"
#include "game/game_ops.h"
#include "platform/platform.h"
#include "ui/hud.h"

namespace {

constexpr float OfferRadius = 3.0f;  // metres around the player
constexpr float PourRadius = 4.5f;
constexpr float FacingCosine = 0.6f;  // the player faces the vehicle's centre within about 53 degrees
constexpr float NotFullUpTo = 0.99f;

// Names the dictionary that did not load.
constexpr const char* LoadTimeOutText = "Didn't load weapon@w_sp_jerrycan. Time out.";
static_assert(std::string_view(LoadTimeOutText).find(JerryCanAnimDictionary) != std::string_view::npos);
constexpr int32_t LoadTimeOutSubtitleMs = 1000;
constexpr uint32_t LoadTimeOutMs = 2000;
constexpr uint32_t IntroMs = 833;
constexpr uint32_t OutroMs = 1033;
constexpr uint32_t IntervalMs = 120;
constexpr int IntervalsPerPlaying = 8;  // of "fire"
constexpr int32_t UnitsPerInterval = 50;
// 0.22500001 litres, one unit in the last place above the float nearest to 0.225.
constexpr float LitresPerInterval = std::bit_cast<float>(0x3E666667u);
constexpr int32_t PouringHudComponent = 2;

// A vehicle takes the can when it has a Standard tank (set up first if it has none
// yet) with a capacity that can measure what is poured: a capacity of 0 would make
// each interval add infinity.
bool TakesTheCan(GameHandle vehicle) {
  if (vehicle == 0 || EnsureTankState(vehicle) != TankState::Standard) return false;
  return DecorGetFloat(vehicle, CapacityDecorator) > 0.0f;
}

// The player faces the vehicle's centre, both directions taken in the horizontal
// plane. A zero length gives no number, which does not count as facing.
bool FacesVehicle(const GameVector& player, GameHandle vehicle) {
  const GameVector q = GetEntityPosition(vehicle);
  const GameVector w = GetEntityForwardVector(Fuel.playerPed);
  const float dx = q.x - player.x;
  const float dy = q.y - player.y;
  const float toVehicle = PlanarLength(dx, dy);
  const float forward = PlanarLength(w.x, w.y);
  const float cosine = (dx * w.x + dy * w.y) / (forward * toVehicle);
  return cosine > FacingCosine;
}

bool HoldsJerryCan() {
  uint32_t weapon = 0;
  GetCurrentPedWeapon(Fuel.playerPed, &weapon, true);
  return weapon == JerryCanWeaponHash;
}

// Every wait is measured as time elapsed since its start, so none ends early or
// never ends when the tick count wraps.
void WaitFor(uint32_t ms) {
  const uint32_t start = TickCount();
  while (TickCount() - start < ms) WaitForGame(0);
}

// The ammunition bar stays on screen while the can pours.
void WaitShowingCan(uint32_t ms) {
  const uint32_t start = TickCount();
  while (TickCount() - start < ms) {
    ShowHudComponentThisFrame(PouringHudComponent);
    WaitForGame(0);
  }
}

// Requests the pouring animations; false (with the time-out subtitle) when they do
// not load within 2000 ms.
bool LoadAnimations() {
  RequestAnimDict(JerryCanAnimDictionary);
  const uint32_t start = TickCount();
  while (!HasAnimDictLoaded(JerryCanAnimDictionary)) {
    WaitForGame(0);
    if (TickCount() - start > LoadTimeOutMs) {
      ShowSubtitle(LoadTimeOutText, LoadTimeOutSubtitleMs);
      return false;
    }
  }
  return true;
}

struct Pour {
  GameHandle vehicle = 0;
  float fraction = 0.0f;  // of the tank, not limited to 1.0 while pouring
  int32_t content = 0;    // of the can, ammunition units
  bool vehicleGone = false;
};

// The capacity of the tank being filled, or 0 once the vehicle is gone (the game may
// delete it during any frame wait) or its capacity is no longer usable.
float LiveCapacity(GameHandle vehicle) {
  if (!DoesEntityExist(vehicle)) return 0.0f;
  const float capacity = DecorGetFloat(vehicle, CapacityDecorator);
  return capacity > 0.0f ? capacity : 0.0f;
}

// One playing of "fire": up to eight intervals of 120 ms, each using 50 units of the
// can and adding 0.225 litres while the input is held. The fraction is not tested
// inside a playing; the excess is cut at the end. An interval that finds the can
// empty or the input released adds nothing, waits its 120 ms and ends the playing.
void PlayFire(Pour& pour) {
  PlayJerryCanAnim(Fuel.playerPed, "fire");
  for (int i = 0; i < IntervalsPerPlaying; ++i) {
    const bool pouring = pour.content > 0 && IsInputPressed(JerryCanControl);
    if (pouring) {
      const float capacity = LiveCapacity(pour.vehicle);
      if (capacity == 0.0f) {
        pour.vehicleGone = true;
        return;
      }
      pour.content = std::max(pour.content - UnitsPerInterval, 0);
      SetJerryCanAmmo(Fuel.playerPed, pour.content);
      pour.fraction += LitresPerInterval / capacity;
    }
    WaitShowingCan(IntervalMs);
    if (!pouring) return;
  }
}

// Plays "fire" again and again while the input is held, the tank is not full and the
// can holds something.
void PourWhileHeld(Pour& pour) {
  if (!IsInputPressed(JerryCanControl)) return;
  do {
    if (pour.fraction >= 1.0f || pour.content < 1) return;
    PlayFire(pour);
    if (pour.vehicleGone) return;
  } while (IsInputPressed(JerryCanControl));
}

}  // namespace

bool JerryCanAvailable() {
  if (Fuel.vehicle != 0) return false;
  const GameVector p = GetEntityPosition(Fuel.playerPed);
  const GameHandle v = FindClosestVehicle(p.x, p.y, p.z, OfferRadius);
  if (!TakesTheCan(v)) return false;
  if (ReadFuelFraction(v) > NotFullUpTo) return false;
  if (GetJerryCanAmmo(Fuel.playerPed) < 1) return false;
  if (!FacesVehicle(p, v)) return false;
  return HoldsJerryCan();
}

void JerryCanRefuel() {
  const GameVector p = GetEntityPosition(Fuel.playerPed);
  Pour pour;
  pour.vehicle = FindClosestVehicle(p.x, p.y, p.z, PourRadius);
  // The wider search may find another vehicle than the one the help was offered
  // for, or none: nothing is read from or written to it unless it takes the can.
  // The help, armed up to a slow tick ago, may be stale: the pour starts only with the
  // can in hand and the player facing the vehicle, as the help is offered. Otherwise
  // the help goes too, else the fuel tick would start again while the input is held.
  if (!TakesTheCan(pour.vehicle) || !HoldsJerryCan() || !FacesVehicle(p, pour.vehicle)) {
    Fuel.jerryCanHelpVisible = false;
    return;
  }
  pour.fraction = ReadFuelFraction(pour.vehicle);
  if (!LoadAnimations()) return;

  PlayJerryCanAnim(Fuel.playerPed, "fire_intro");
  WaitFor(IntroMs);
  pour.content = GetJerryCanAmmo(Fuel.playerPed);
  ReplaceNotification(Fuel.refuelNoteHandle, Config.noteRefuel.c_str());
  PourWhileHeld(pour);
  RemoveNotificationIn(Fuel.refuelNoteHandle);
  if (pour.fraction > 1.0f && !pour.vehicleGone) {
    pour.fraction = 1.0f;
    PostNotification(Fuel.refuelNoteHandle, Config.noteFull.c_str());
  }
  PlayJerryCanAnim(Fuel.playerPed, "fire_outro");
  WaitFor(OutroMs);
  // Written only to the vehicle that was filled, if it is still there.
  if (!pour.vehicleGone && LiveCapacity(pour.vehicle) > 0.0f) WriteFuelFraction(pour.vehicle, pour.fraction);
  Fuel.jerryCanHelpVisible = false;
}
