// The game model's own rules: spawning and removing vehicles, engines, speeds, cash.
#include "model/world.h"

#include <stdexcept>

#include "model/game_controls.h"

namespace sim {

namespace {

// Answers questions about the modelled world and makes the changes to it that have rules of their
// own. The player record holds just the name of the vehicle in use, while fuel and engine values
// sit in the entity pool under the vehicle's handle, so a vehicle's record and its pool entry must
// come and go together; Spawn and Remove keep that pairing. Engine state, speed, position and
// pressed controls are worked out from the current state on each call, not stored.
template <typename T>
std::optional<T> DecoratorOf(const Vehicle& v, const char* name) {
  const auto it = v.decorators.find(name);
  if (it == v.decorators.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
  return std::get<T>(it->second);
}

}  // namespace

std::optional<int32_t> IntDecoratorOf(const Vehicle& v, const char* name) { return DecoratorOf<int32_t>(v, name); }
std::optional<float> FloatDecoratorOf(const Vehicle& v, const char* name) { return DecoratorOf<float>(v, name); }

// Only ASCII A to Z are folded. Each byte is taken as unsigned, so bytes from 0x80 up add the same
// amount whether char is signed or not, and the sums are meant to wrap at 32 bits.
uint32_t JoaatLower(const std::string& text) {
  uint32_t h = 0;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h += c;
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

World::World(int32_t version, const GameCode& code) : gameVersion(version), pool(version, code) {
  player.ped = pool.Allocate();
  player.weapon = UnarmedHash;
  // Characters 0 to 2 get one stat each, under the hash of a name such as "sp0_total_cash".
  for (int c = 0; c < 3; ++c) stats[CashHash(c)] = DefaultCash;
}

Vehicle* World::FindVehicle(const std::string& name) {
  for (Vehicle& v : vehicles)
    if (v.name == name) return &v;
  return nullptr;
}

const Vehicle* World::FindVehicle(const std::string& name) const {
  for (const Vehicle& v : vehicles)
    if (v.name == name) return &v;
  return nullptr;
}

Vehicle& World::VehicleNamed(const std::string& name) {
  return const_cast<Vehicle&>(static_cast<const World&>(*this).VehicleNamed(name));
}

const Vehicle& World::VehicleNamed(const std::string& name) const {
  const Vehicle* v = FindVehicle(name);
  if (!v) throw std::out_of_range("no vehicle named \"" + name + "\"");
  return *v;
}

Vehicle* World::VehicleByHandle(int32_t handle) {
  // 0 stands for no entity, and a freed handle is turned away before the search. A live handle of
  // something else, such as the player's ped, also ends in null.
  if (handle == 0 || !pool.IsLive(handle)) return nullptr;
  for (Vehicle& v : vehicles)
    if (v.handle == handle) return &v;
  return nullptr;
}

const Vehicle* World::VehicleByHandle(int32_t handle) const {
  if (handle == 0 || !pool.IsLive(handle)) return nullptr;
  for (const Vehicle& v : vehicles)
    if (v.handle == handle) return &v;
  return nullptr;
}

Vehicle* World::PlayerVehicle() { return player.vehicle.empty() ? nullptr : FindVehicle(player.vehicle); }
const Vehicle* World::PlayerVehicle() const { return player.vehicle.empty() ? nullptr : FindVehicle(player.vehicle); }

Vehicle& World::Spawn(const Vehicle& wanted, float fuelLevel, uint8_t tankFlag, float engineA, float engineB) {
  if (FindVehicle(wanted.name)) throw std::runtime_error("a vehicle named \"" + wanted.name + "\" already exists");
  Vehicle v = wanted;
  v.handle = pool.Allocate();
  v.decorators.clear();
  pool.SetFuelLevel(v.handle, fuelLevel);
  pool.SetTankFlag(v.handle, tankFlag);
  pool.SetEngineFactorA(v.handle, engineA);
  pool.SetEngineFactorB(v.handle, engineB);
  vehicles.push_back(std::move(v));
  // The reference points into the vector, so a later Spawn or Remove can leave it dangling.
  return vehicles.back();
}

void World::Remove(const std::string& name) {
  const Vehicle& v = VehicleNamed(name);
  if (player.vehicle == name) {
    // The player is left standing where the vehicle was, which has to be read while v is still in
    // the list.
    player.pos = v.pos;
    player.vehicle.clear();
  }
  pool.Free(v.handle);
  // v lives inside vehicles, so its address gives its index; its handle had to be freed before
  // this erase.
  vehicles.erase(vehicles.begin() + (&v - vehicles.data()));
}

bool World::EngineRunning(const Vehicle& v) const {
  return v.engineOn && !v.undriveable && pool.FuelLevel(v.handle) > 0.0f;
}

bool World::AnimDictLoaded(const std::string& dictionary) const {
  auto it = animRequests.find(dictionary);
  return animLoads && it != animRequests.end() && it->second >= AnimLoadFrames;
}

float World::Speed(const Vehicle& v) const { return EngineRunning(v) ? v.targetSpeed : 0.0f; }

Vec3 World::PlayerPosition() const {
  if (const Vehicle* v = PlayerVehicle()) return v->pos;
  return player.pos;
}

uint32_t World::CashHash(int character) const {
  return JoaatLower("sp" + std::to_string(character) + "_total_cash");
}

int32_t World::Cash(int character) const {
  auto it = stats.find(CashHash(character));
  return it == stats.end() ? 0 : it->second;
}

bool World::ControlPressed(int32_t control) const {
  // Disabling wins over a held control and over a bound key, so it is tested first.
  if (controlsDisabled.count(control)) return false;
  if (controlsHeld.count(control)) return true;
  const bool inVehicle = PlayerVehicle() != nullptr;
  for (const uint32_t key : keysHeld)
    for (const int32_t bound : ControlsOfKey(key, inVehicle))
      if (bound == control) return true;
  return false;
}

}  // namespace sim
