// The DECORATOR answers: named values the game keeps on an entity. Each answer names
// its page in the game's documentation (citizenfx/natives).
#include "model/game.h"

namespace sim {

void Game::CheckDecorator(const std::string& name, bool wantInt, bool any, const char* op) const {
  const bool isInt = name == TankStateDecorator;
  const bool isFloat = name == TankCapacityDecorator || name == TankFractionDecorator || name == SharedFuelDecorator;
  if (!isInt && !isFloat) Refuse(std::string(op) + ": the game has no decorator \"" + name + "\"");
  if (!any && isInt != wantInt)
    Refuse(std::string(op) + ": decorator \"" + name + "\" is " + (isInt ? "an int" : "a float"));
}

// A scenario's tankFraction replaces the share Tankora chose once it has set the tank
// up: at the first read of the fraction after the set-up (the jerry can reads it in the
// set-up's own call), or else at the end of that frame. The game's own level follows,
// as Tankora keeps it.
void Game::ApplyTankFraction(Vehicle& v) {
  World& w = *world_;
  const auto wanted = wantedFractions_.find(v.name);
  if (wanted == wantedFractions_.end()) return;
  const std::optional<int32_t> state = IntDecoratorOf(v, TankStateDecorator);
  if (!state) return;
  if (*state != 0) {
    v.decorators[TankFractionDecorator] = wanted->second;
    w.pool.SetFuelLevel(v.handle, FloatDecoratorOf(v, TankCapacityDecorator).value_or(0.0f) * wanted->second);
  }
  wantedFractions_.erase(wanted);
}

void Game::EndFrame() {
  for (Vehicle& v : world_->vehicles) ApplyTankFraction(v);
}

void Game::ExecuteDecorator(Op op) {
  World& w = *world_;
  if (op == Op::DecorIsRegisteredAsType) {  // DECORATOR/DecorIsRegisteredAsType.md
    // (name, type): 1 Float, 3 Int of the page's table. The game's start-up script
    // registers the four names of the tank, unless a scenario leaves one out.
    constexpr int32_t FloatType = 1;
    constexpr int32_t IntType = 3;
    const std::string name = TextArg(0);
    const int32_t type = IntArg(1);
    const bool isInt = name == TankStateDecorator;
    const bool isFloat = name == TankCapacityDecorator || name == TankFractionDecorator || name == SharedFuelDecorator;
    const bool registered = !w.decoratorsMissing.count(name) && ((isInt && type == IntType) || (isFloat && type == FloatType));
    SetIntResult(registered ? 1 : 0);
    return;
  }
  const std::string name = TextArg(1);
  const bool any = op == Op::DecorExistOn || op == Op::DecorRemove;
  const bool wantInt = op == Op::DecorGetInt || op == Op::DecorSetInt;
  CheckDecorator(name, wantInt, any, std::string(Info(op).name).c_str());
  Vehicle* v = w.VehicleByHandle(IntArg(0));
  // An unregistered name: the game sets nothing and reads nothing (the set and remove
  // operations answer false).
  if (!v || w.decoratorsMissing.count(name)) {
    SetIntResult(0);
    return;
  }
  if (op == Op::DecorGetFloat && name == TankFractionDecorator) ApplyTankFraction(*v);
  auto it = v->decorators.find(name);
  switch (op) {
    case Op::DecorExistOn:  // DECORATOR/DecorExistOn.md
      SetIntResult(it != v->decorators.end() ? w.decorExistTrue : 0);
      break;
    case Op::DecorGetInt:  // DECORATOR/DecorGetInt.md
      SetIntResult(it != v->decorators.end() ? std::get<int32_t>(it->second) : 0);
      break;
    case Op::DecorGetFloat:  // DECORATOR/DecorGetFloat.md
      SetFloatResult(it != v->decorators.end() ? std::get<float>(it->second) : 0.0f);
      break;
    case Op::DecorSetInt:  // DECORATOR/DecorSetInt.md
      v->decorators[name] = IntArg(2);
      SetIntResult(1);
      break;
    case Op::DecorSetFloat:  // DECORATOR/DecorSetFloat.md
      if (w.onFloatDecorator) w.onFloatDecorator(*v, name, FloatArg(2));
      v->decorators[name] = FloatArg(2);
      SetIntResult(1);
      break;
    case Op::DecorRemove:  // DECORATOR/DecorRemove.md
      SetIntResult(it != v->decorators.end() ? 1 : 0);
      if (it != v->decorators.end()) v->decorators.erase(it);
      break;
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
