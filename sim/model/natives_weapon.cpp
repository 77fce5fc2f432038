// The WEAPON answers: what the player holds and how much of it. Each answer names its
// page in the game's documentation (citizenfx/natives).
#include <algorithm>
#include <cstring>

#include "model/game.h"

namespace sim {

void Game::ExecuteWeapon(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::GetCurrentPedWeapon: {  // WEAPON/GetCurrentPedWeapon.md
      const bool isPlayer = IntArg(0) == w.player.ped;
      const uint32_t weapon = isPlayer ? w.player.weapon : UnarmedHash;
      std::memcpy(OutArg(1), &weapon, sizeof weapon);
      outValues_.push_back({1, static_cast<int32_t>(weapon)});
      SetIntResult(isPlayer && weapon != UnarmedHash ? 1 : 0);
      break;
    }
    case Op::GetAmmoInPedWeapon: {  // WEAPON/GetAmmoInPedWeapon.md
      int32_t ammo = 0;
      if (IntArg(0) == w.player.ped) {
        auto it = w.player.ammo.find(HashArg(1));
        if (it != w.player.ammo.end()) ammo = it->second;
      }
      SetIntResult(ammo);
      break;
    }
    case Op::SetPedAmmo:  // WEAPON/SetPedAmmo.md
      if (IntArg(0) == w.player.ped) {
        auto it = w.player.ammo.find(HashArg(1));
        if (it != w.player.ammo.end()) it->second = std::max(0, IntArg(2));
      }
      break;
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
