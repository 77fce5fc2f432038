// The PLAYER, PED, ENTITY and VEHICLE answers: who the player is, where things are
// and how they move. Each answer names its page in the game's documentation
// (citizenfx/natives).
#include "model/sim_math.h"
#include "model/game.h"

namespace sim {

void Game::ExecutePlayer(Op op) {
  const World& w = *world_;
  switch (op) {
    case Op::PlayerId:  // PLAYER/PlayerId.md
      SetIntResult(w.player.index);
      break;
    case Op::PlayerPedId:  // PLAYER/PlayerPedId.md
      SetIntResult(w.player.ped);
      break;
    case Op::IsPlayerControlOn:  // PLAYER/IsPlayerControlOn.md
      SetIntResult(IntArg(0) == w.player.index && w.player.control ? 1 : 0);
      break;
    default:
      Unrouted(op);
      break;
  }
}

void Game::ExecuteEntity(Op op) {
  const World& w = *world_;
  switch (op) {
    case Op::VehiclePedIsUsing: {  // PED/GetVehiclePedIsUsing.md
      // "It can get ID at any interaction with vehicle. Enter\\exit for example": the
      // vehicle being got into counts as used, as does the one being left (the player
      // sits in it until out).
      const Vehicle* v = nullptr;
      if (IntArg(0) == w.player.ped)
        v = w.player.entering.empty() ? w.PlayerVehicle() : w.FindVehicle(w.player.entering);
      SetIntResult(v ? v->handle : 0);
      break;
    }
    case Op::IsPedModel:  // PED/IsPedModel.md
      SetIntResult(IntArg(0) == w.player.ped && HashArg(1) == w.player.model ? 1 : 0);
      break;
    case Op::DoesEntityExist:  // ENTITY/DoesEntityExist.md
      SetIntResult(w.pool.IsLive(IntArg(0)) ? 1 : 0);
      break;
    case Op::GetEntityCoords:           // ENTITY/GetEntityCoords.md
    case Op::GetEntityForwardVector: {  // ENTITY/GetEntityForwardVector.md
      const int32_t e = IntArg(0);
      Vec3 pos;
      float heading = 0.0f;
      if (e == w.player.ped) {
        pos = w.PlayerPosition();
        const Vehicle* v = w.PlayerVehicle();
        heading = v ? v->heading : w.player.heading;
      } else if (const Vehicle* v = w.VehicleByHandle(e)) {
        pos = v->pos;
        heading = v->heading;
      }
      SetVectorResult(op == Op::GetEntityCoords ? pos : Forward(heading));
      break;
    }
    case Op::GetEntitySpeed: {  // ENTITY/GetEntitySpeed.md
      const int32_t e = IntArg(0);
      const Vehicle* v = e == w.player.ped ? w.PlayerVehicle() : w.VehicleByHandle(e);
      SetFloatResult(v ? w.Speed(*v) : 0.0f);
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

const Vehicle* Game::VehicleArg(size_t i) const { return world_->VehicleByHandle(IntArg(i)); }

namespace {

constexpr int32_t BoatClass = 14;
constexpr int32_t HelicopterClass = 15;
constexpr int32_t PlaneClass = 16;
// "Only returns non police cars and motorbikes with the flag set to 70" (the page
// names helicopters, planes and boats as never returned); trailers are no cars either.
constexpr int32_t CarsAndBikesFlags = 70;

bool IsCarOrBike(const Vehicle& v) {
  if (v.kind != VehicleKind::Ordinary) return false;
  return v.vehicleClass != BoatClass && v.vehicleClass != HelicopterClass && v.vehicleClass != PlaneClass;
}

}  // namespace

void Game::ExecuteVehicle(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::GetVehicleClass: {  // VEHICLE/GetVehicleClass.md
      const Vehicle* v = VehicleArg(0);
      SetIntResult(v ? v->vehicleClass : 0);
      break;
    }
    case Op::IsVehicleEngineRunning: {  // VEHICLE/GetIsVehicleEngineRunning.md
      const Vehicle* v = VehicleArg(0);
      SetIntResult(v && w.EngineRunning(*v) ? 1 : 0);
      break;
    }
    case Op::SetVehicleUndriveable:  // VEHICLE/SetVehicleUndriveable.md
      if (Vehicle* v = w.VehicleByHandle(IntArg(0))) v->undriveable = BoolArg(1);
      break;
    case Op::GetClosestVehicle: {  // VEHICLE/GetClosestVehicle.md
      const Vec3 at{FloatArg(0), FloatArg(1), FloatArg(2)};
      const float radius = FloatArg(3);
      const bool carsAndBikes = IntArg(5) == CarsAndBikesFlags;
      int32_t best = 0;
      double bestDistance = 0.0;
      for (const Vehicle& v : w.vehicles) {
        if (carsAndBikes && !IsCarOrBike(v)) continue;
        const double d = Distance(at, v.pos);
        if (d <= radius && (best == 0 || d < bestDistance)) {
          best = v.handle;
          bestDistance = d;
        }
      }
      SetIntResult(best);
      break;
    }
    case Op::GetPedInVehicleSeat: {  // VEHICLE/GetPedInVehicleSeat.md
      // "A handle to a ped in the specified vehicle seat, or 0 if no such ped existed"
      // (seat -1 the driver). The model seats the player alone: whoever drives the
      // player's vehicle as a passenger rides is no ped of the model.
      const Vehicle* v = VehicleArg(0);
      const bool isPlayers = v && v == w.PlayerVehicle() && w.player.entering.empty();
      SetIntResult(isPlayers && IntArg(1) == w.player.seat ? w.player.ped : 0);
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
