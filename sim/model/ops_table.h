// The game's operations as the headless host knows them: name, hash, the argument
// kinds in push order and the result kind. The host checks every call against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

enum class Arg : uint8_t {
  Int,      // signed 32-bit in the low half
  Hash,     // unsigned 32-bit in the low half
  Bool,     // 0 or 1 in the low half
  Float,    // single-precision bit pattern in the low half
  Handle,   // entity, player or blip handle, signed 32-bit
  Text,     // address of a zero-terminated string
  OutInt,   // address of a 32-bit integer the game fills
  OutHash,  // address of a 32-bit hash the game fills
  InOutBlip, // address of a blip handle the game reads and zeroes
  OutVector  // address of three floats, each in its own 8-byte slot, the game fills
};

enum class Result : uint8_t { None, Int, Hash, Bool, Float, Handle, Vector };

enum class Op : uint8_t {
  PlayerId,
  PlayerPedId,
  VehiclePedIsUsing,
  DoesEntityExist,
  IsPlayerControlOn,
  GetEntityCoords,
  GetEntityForwardVector,
  GetEntitySpeed,
  IsPedModel,
  GetVehicleClass,
  IsVehicleEngineRunning,
  SetVehicleUndriveable,
  GetClosestVehicle,
  GetPedInVehicleSeat,
  DecorExistOn,
  DecorGetInt,
  DecorSetInt,
  DecorGetFloat,
  DecorSetFloat,
  DecorRemove,
  DecorIsRegisteredAsType,
  GetCurrentPedWeapon,
  GetAmmoInPedWeapon,
  SetPedAmmo,
  RequestAnimDict,
  HasAnimDictLoaded,
  TaskPlayAnim,
  ShowHudComponentThisFrame,
  GetHashKey,
  StatGetInt,
  StatSetInt,
  AddBlipForCoord,
  SetBlipSprite,
  SetBlipAsShortRange,
  BeginBlipName,
  EndBlipName,
  RemoveBlip,
  SetBlipRoute,
  SetBlipRouteColour,
  SetBlipFlashes,
  TravelDistanceBetweenPoints,
  GetClosestVehicleNode,
  VectorDistance,
  PlaySoundFrontend,
  IsControlPressed,
  DisableControlAction,
  SetNotificationTextEntry,
  AddTextComponentString,
  DrawNotification,
  RemoveNotification,
  BeginHelpText,
  EndHelpText,
  BeginSubtitle,
  EndSubtitle,
  SetTextFont,
  SetTextScale,
  SetTextColour,
  SetTextCentre,
  SetTextDropShadow,
  SetTextEdge,
  SetTextEntry,
  DrawText,
  DrawRect,
  GetScreenResolution,
  GetAspectRatio,
};

inline constexpr size_t OpCount = 65;
inline constexpr size_t MaxArgs = 11;

struct OpInfo {
  Op op;
  std::string_view name;
  uint64_t hash;
  uint8_t argCount;
  std::array<Arg, MaxArgs> args;
  Result result;
};

extern const std::array<OpInfo, OpCount>& OpTable;

const OpInfo& Info(Op op);
// The operation with this hash, if the game has one.
std::optional<Op> FindOp(uint64_t hash);

}  // namespace sim
