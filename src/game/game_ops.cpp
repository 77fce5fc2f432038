// Game operations: init with the hash, one 64-bit push per argument, call, and read
// the result at once. 32-bit values travel in the low half with the high half zero;
// floats as their bit pattern; texts and out-arguments as their addresses.
#include "game/game_ops.h"

#include <bit>
#include <cstring>

#include "core/session_record.h"
#include "platform/host.h"

namespace {

// The cast to uint32_t comes before the widening so that the high half stays zero: -1 is pushed as
// 0x00000000FFFFFFFF. Widened straight from int32_t it would sign-extend to all ones.
uint64_t Encode(int32_t value) { return static_cast<uint32_t>(value); }
uint64_t Encode(uint32_t value) { return value; }
uint64_t Encode(bool value) { return value ? 1u : 0u; }
// The argument's C++ type alone picks the overload, so a wrapper's parameter types decide the bits
// pushed: 1 goes as 0x1 but 1.0f as 0x3F800000.
uint64_t Encode(float value) { return std::bit_cast<uint32_t>(value); }
// Only the address is pushed, so the text must stay alive until nativeCall has run. Without this
// overload a text would convert silently to bool and be pushed as 1.
uint64_t Encode(const char* text) { return reinterpret_cast<uintptr_t>(text); }
uint64_t Encode(int32_t* out) { return reinterpret_cast<uintptr_t>(out); }
// Pointer types do not convert to one another but do convert to bool, so each out-argument type
// needs its own Encode; a new one without it would still compile and push 1 instead of an address.
uint64_t Encode(uint32_t* out) { return reinterpret_cast<uintptr_t>(out); }

// A vector the game fills: x at byte 0, y at 8, z at 16.
struct VectorSlots {
  // The pads carry each float to the next 8-byte slot, 24 bytes in all. Without them the struct
  // would be 12 bytes and the game's write of z at byte 16 would land past its end.
  float x = 0.0f;
  uint32_t padX = 0;
  float y = 0.0f;
  uint32_t padY = 0;
  float z = 0.0f;
  uint32_t padZ = 0;
};
uint64_t Encode(VectorSlots* out) { return reinterpret_cast<uintptr_t>(out); }

// How the session record keeps an argument: values as their 32 bits, texts as the
// bytes, out-arguments by what they point at.
RecordArg Recorded(int32_t value) { return {RecordArg::Int, static_cast<uint32_t>(value), nullptr, nullptr}; }
RecordArg Recorded(uint32_t value) { return {RecordArg::Int, value, nullptr, nullptr}; }
RecordArg Recorded(bool value) { return {RecordArg::Int, value ? 1u : 0u, nullptr, nullptr}; }
RecordArg Recorded(float value) { return {RecordArg::Float, std::bit_cast<uint32_t>(value), nullptr, nullptr}; }
RecordArg Recorded(const char* text) { return {RecordArg::Text, 0, text, nullptr}; }
// The bits are left at 0 because the vector is purely an answer: only its address is kept, for
// reading after the call.
RecordArg Recorded(VectorSlots* out) { return {RecordArg::Vector, 0, nullptr, reinterpret_cast<int32_t*>(out)}; }
// Dereferences the pointer at once, so while recording it must point at readable memory. The value
// is the one before the call only because RecordedCall builds its array ahead of nativeCall: a
// blip handle 7 passed to RemoveBlip is kept as 7, whatever the game then writes there.
RecordArg Recorded(int32_t* out) { return {RecordArg::Pointer, static_cast<uint32_t>(*out), nullptr, out}; }
RecordArg Recorded(uint32_t* out) {
  return {RecordArg::Pointer, *out, nullptr, reinterpret_cast<int32_t*>(out)};
}

// Takes the first four bytes, which on little-endian x86 are the low half. The copy avoids reading
// a uint64_t through a uint32_t pointer, which the aliasing rules forbid.
uint32_t Low32(const uint64_t* word) {
  uint32_t bits = 0;
  std::memcpy(&bits, word, sizeof bits);
  return bits;
}

// Out of line, so that a call without the record costs one test. Kind: what the
// caller reads of the answer, which the record keeps.
template <RecordResult Kind, typename... Args>
[[gnu::noinline, gnu::cold]] const uint64_t* RecordedCall(uint64_t hash, Args... args) {
  // The same init, pushes and call as in Call, which must stay in step with it, or recording would
  // change what the game is asked.
  nativeInit(hash);
  (nativePush64(Encode(args)), ...);
  // The values behind out-arguments are taken before the call, the rest after it.
  const RecordArg recorded[sizeof...(Args) + 1] = {Recorded(args)...};
  // The array above is complete by now, so it holds the out-arguments' old values. Its one spare
  // element keeps its size above zero for calls without arguments, such as PlayerId.
  const uint64_t* result = nativeCall();
  // Passes the true argument count, leaving out the spare element. The answer has not been read
  // yet, so nothing in RecordCall may make a game call of its own.
  RecordCall(hash, recorded, sizeof...(Args));
  // At most one of these three branches is compiled in. With RecordResult::None none is, and the
  // result pointer is never read, as suits operations that return nothing.
  if constexpr (Kind == RecordResult::Int) RecordIntResult(Low32(result));
  if constexpr (Kind == RecordResult::Float) RecordFloatResult(Low32(result));
  if constexpr (Kind == RecordResult::Vector) {
    // The pointer steps in 64-bit words, so result + 1 is 8 bytes on, where y lies, and result + 2
    // is 16 bytes on, where z lies.
    const uint32_t bits[3] = {Low32(result), Low32(result + 1), Low32(result + 2)};
    RecordVectorResult(bits);
  }
  // Hands back the same pointer as the plain path, so the wrapper decodes the answer alike with or
  // without the record.
  return result;
}

// Kind affects the record alone, not the returned pointer. A wrapper that reads an answer must
// name the matching Kind: left at None, it still works but its answer is missing from the record.
template <RecordResult Kind = RecordResult::None, typename... Args>
const uint64_t* Call(uint64_t hash, Args... args) {
  // Tested first, so that nothing of the call is kept past its pushes.
  if (IsRecording()) [[unlikely]]
    return RecordedCall<Kind>(hash, args...);
  // The comma fold pushes from left to right, so the order of arguments in each wrapper is the
  // order the game receives. No other game call may come between the init and the call.
  nativeInit(hash);
  (nativePush64(Encode(args)), ...);
  // Each wrapper that wants the answer decodes it in the same expression, before another call can
  // be made. Keep the pointer no longer than that.
  return nativeCall();
}

// Reads the low half only; whatever the high half of the word holds is ignored.
int32_t IntResult(const uint64_t* result) {
  int32_t value = 0;
  std::memcpy(&value, result, sizeof value);
  return value;
}

// The same 32 bits seen as unsigned: an answer of -1 becomes 0xFFFFFFFF.
uint32_t HashResult(const uint64_t* result) { return static_cast<uint32_t>(IntResult(result)); }
// Any non-zero low half counts as true, not just 1; DecorExistOn is stricter.
bool BoolResult(const uint64_t* result) { return IntResult(result) != 0; }

// Copies the bits rather than converting a number: 0x3F800000 reads as 1.0f.
float FloatResult(const uint64_t* result) {
  float value = 0.0f;
  std::memcpy(&value, result, sizeof value);
  return value;
}

// Three floats, each in its own 8-byte slot.
GameVector VectorResult(const uint64_t* result) {
  GameVector v;
  std::memcpy(&v.x, result + 0, sizeof v.x);
  std::memcpy(&v.y, result + 1, sizeof v.y);
  std::memcpy(&v.z, result + 2, sizeof v.z);
  return v;
}

}  // namespace

// The wrappers from here on differ in hash, argument types and decoding. The compiler checks none
// of these against the game, so a wrong parameter type still builds and sends other bits.
int32_t PlayerId() { return IntResult(Call<RecordResult::Int>(0x4F8644AF03D0E0D6)); }
GameHandle PlayerPedId() { return IntResult(Call<RecordResult::Int>(0xD80958FC74E988A6)); }
GameHandle VehiclePedIsUsing(GameHandle ped) { return IntResult(Call<RecordResult::Int>(0x6094AD011A2EA87D, ped)); }
bool DoesEntityExist(GameHandle entity) { return BoolResult(Call<RecordResult::Int>(0x7239B21A38F536BA, entity)); }
bool IsPlayerControlOn(int32_t player) { return BoolResult(Call<RecordResult::Int>(0x49C32D60007AFA47, player)); }
GameVector GetEntityCoords(GameHandle entity, bool alive) {
  return VectorResult(Call<RecordResult::Vector>(0x3FEF770D40960D5A, entity, alive));
}
GameVector GetEntityForwardVector(GameHandle entity) { return VectorResult(Call<RecordResult::Vector>(0x0A794A5A57F8DF91, entity)); }
float GetEntitySpeed(GameHandle entity) { return FloatResult(Call<RecordResult::Float>(0xD5037BA82E12416F, entity)); }
bool IsPedModel(GameHandle ped, uint32_t model) { return BoolResult(Call<RecordResult::Int>(0xC9D55B1A358A5BF7, ped, model)); }
int32_t GetVehicleClass(GameHandle vehicle) { return IntResult(Call<RecordResult::Int>(0x29439776AAA00A62, vehicle)); }
bool IsVehicleEngineRunning(GameHandle vehicle) { return BoolResult(Call<RecordResult::Int>(0xAE31E7DF9B5B132E, vehicle)); }
void SetVehicleUndriveable(GameHandle vehicle, bool undriveable) {
  Call(0x8ABA6AF54B942B95, vehicle, undriveable);
}
GameHandle GetClosestVehicle(float x, float y, float z, float radius, uint32_t model, int32_t flags) {
  return IntResult(Call<RecordResult::Int>(0xF73EB622C4F1689B, x, y, z, radius, model, flags));
}
// GET_PED_IN_VEHICLE_SEAT (citizenfx/natives VEHICLE/GetPedInVehicleSeat.md): the ped in
// the seat, 0 for none; the third argument is the one NativeDB added, pushed as false.
GameHandle GetPedInVehicleSeat(GameHandle vehicle, int32_t seat, bool p2) {
  return IntResult(Call<RecordResult::Int>(0xBB40DD2270B65366, vehicle, seat, p2));
}
bool DecorExistOn(GameHandle entity, const char* name) {
  // Compared with 1 instead of going through BoolResult, which would take an answer such as 2 or
  // -1 for true.
  return IntResult(Call<RecordResult::Int>(0x05661B80A8C9165F, entity, name)) == 1;
}
int32_t DecorGetInt(GameHandle entity, const char* name) { return IntResult(Call<RecordResult::Int>(0xA06C969B02A97298, entity, name)); }
void DecorSetInt(GameHandle entity, const char* name, int32_t value) { Call(0x0CE3AA5E1CA19E10, entity, name, value); }
float DecorGetFloat(GameHandle entity, const char* name) {
  return FloatResult(Call<RecordResult::Float>(0x6524A2F114706F43, entity, name));
}
void DecorSetFloat(GameHandle entity, const char* name, float value) {
  // Pushes the float's bit pattern, so 1.0f arrives as 0x3F800000, where DecorSetInt would push 1
  // as 1.
  Call(0x211AB1DD8D0F363A, entity, name, value);
}
void DecorRemove(GameHandle entity, const char* name) { Call(0x00EE9F297C738720, entity, name); }
// DECOR_IS_REGISTERED_AS_TYPE (citizenfx/natives DECORATOR/DecorIsRegisteredAsType.md).
bool DecorIsRegisteredAsType(const char* name, int32_t type) {
  return BoolResult(Call<RecordResult::Int>(0x4F14F9F870D6FBC8, name, type));
}
bool GetCurrentPedWeapon(GameHandle ped, uint32_t* weaponHash, bool p2) {
  // The hash comes back through weaponHash, the yes or no through the result. Set *weaponHash
  // before calling, since recording reads it ahead of the call.
  return BoolResult(Call<RecordResult::Int>(0x3A87E44BB9A01D54, ped, weaponHash, p2));
}
int32_t GetAmmoInPedWeapon(GameHandle ped, uint32_t weaponHash) {
  return IntResult(Call<RecordResult::Int>(0x015A522136D7F951, ped, weaponHash));
}
// The game reads a fourth argument; it is pushed as false.
void SetPedAmmo(GameHandle ped, uint32_t weaponHash, int32_t count) {
  Call(0x14E56BC5B5DB6A19, ped, weaponHash, count, false);
}
void RequestAnimDict(const char* dictionary) { Call(0xD3BD40951412FEF6, dictionary); }
bool HasAnimDictLoaded(const char* dictionary) { return BoolResult(Call<RecordResult::Int>(0xD031A9162D01088C, dictionary)); }
void TaskPlayAnim(GameHandle ped, const char* dictionary, const char* animation, float blendIn, float blendOut,
                  int32_t duration, int32_t flag, float playbackRate, bool lockX, bool lockY, bool lockZ) {
  Call(0xEA47FE3719165B94, ped, dictionary, animation, blendIn, blendOut, duration, flag, playbackRate, lockX, lockY,
       lockZ);
}
void ShowHudComponentThisFrame(int32_t component) { Call(0x0B4DF1FA60C0E664, component); }
uint32_t GetHashKey(const char* text) { return HashResult(Call<RecordResult::Int>(0xD24D37CC275948CC, text)); }
bool StatGetInt(uint32_t statHash, int32_t* value, int32_t p2) {
  // The number arrives in *value and the return says whether the game answered true; test it
  // before using *value.
  return BoolResult(Call<RecordResult::Int>(0x767FBC2AC802EF3D, statHash, value, p2));
}
void StatSetInt(uint32_t statHash, int32_t value, bool save) { Call(0xB3271D7AB655B441, statHash, value, save); }
int32_t AddBlipForCoord(float x, float y, float z) { return IntResult(Call<RecordResult::Int>(0x5A039BB0BCA604B6, x, y, z)); }
void SetBlipSprite(int32_t blip, int32_t sprite) { Call(0xDF735600A4696DAF, blip, sprite); }
void SetBlipAsShortRange(int32_t blip, bool shortRange) { Call(0xBE8BE4FE60E27B72, blip, shortRange); }
void BeginBlipName(const char* entry) { Call(0xF9113A30DE5C6670, entry); }
void EndBlipName(int32_t blip) { Call(0xBC38B49BCB83BC9B, blip); }
// Takes the address of the caller's handle, not the handle, so that the game can change the
// variable itself.
void RemoveBlip(int32_t* blip) { Call(0x86A652570E5F25DD, blip); }
void SetBlipRoute(int32_t blip, bool route) { Call(0x4F7D8A9BFB0B43E9, blip, route); }
void SetBlipRouteColour(int32_t blip, int32_t colour) { Call(0x837155CD2F63DA09, blip, colour); }
void SetBlipFlashes(int32_t blip, bool flashes) { Call(0xB14552383D39CE3E, blip, flashes); }
float TravelDistanceBetweenPoints(float x1, float y1, float z1, float x2, float y2, float z2) {
  return FloatResult(Call<RecordResult::Float>(0xADD95C7005C4A197, x1, y1, z1, x2, y2, z2));
}
// The documentation (PATHFIND GET_CLOSEST_VEHICLE_NODE) gives the position as a
// Vector3 out-argument and the result as a BOOL.
bool GetClosestVehicleNode(float x, float y, float z, GameVector* node, int32_t nodeFlags, float zMeasureMult,
                           float zTolerance) {
  // A GameVector cannot be passed directly: its y lies at byte 4 and its size is 12 bytes, while
  // the game writes at 0, 8 and 16.
  VectorSlots out;
  // The game writes to the local slots, so returning here leaves the caller's node as it was.
  if (!BoolResult(Call<RecordResult::Int>(0x240A18690AE96513, x, y, z, &out, nodeFlags, zMeasureMult, zTolerance))) return false;
  *node = {out.x, out.y, out.z};
  return true;
}
float VectorDistance(float x1, float y1, float z1, float x2, float y2, float z2) {
  return FloatResult(Call<RecordResult::Float>(0x2A488C176D52CCA5, x1, y1, z1, x2, y2, z2));
}
void PlaySoundFrontend(int32_t soundId, const char* soundName, const char* soundSet, bool p3) {
  Call(0x67C540AA08E4A6F5, soundId, soundName, soundSet, p3);
}
bool IsControlPressed(int32_t group, int32_t control) {
  return BoolResult(Call<RecordResult::Int>(0xF3A21BCD95725A4A, group, control));
}
void DisableControlAction(int32_t group, int32_t control, bool disable) {
  Call(0xFE99B66D079CF6BC, group, control, disable);
}
void SetNotificationTextEntry(const char* entry) { Call(0x202709F4C58A0424, entry); }
void AddTextComponentString(const char* text) { Call(0x6C188BE134E074AA, text); }
int32_t DrawNotification(bool blink, bool p1) { return IntResult(Call<RecordResult::Int>(0x2ED7843F8F801023, blink, p1)); }
void RemoveNotification(int32_t handle) { Call(0xBE4390CB40B3E627, handle); }
void BeginHelpText(const char* entry) { Call(0x8509B634FBE7DA11, entry); }
void EndHelpText(int32_t p0, bool loop, bool beep, int32_t duration) {
  Call(0x238FFE5C7B0498A6, p0, loop, beep, duration);
}
void BeginSubtitle(const char* entry) { Call(0xB87A37EEB7FAA67D, entry); }
void EndSubtitle(int32_t durationMs, bool immediately) { Call(0x9D77056A530643F6, durationMs, immediately); }
void SetTextFont(int32_t font) { Call(0x66E0276CC5F6B9DA, font); }
void SetTextScale(float p0, float size) { Call(0x07C837F9A01C34C9, p0, size); }
void SetTextColour(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  Call(0xBE6B23FFA53FB442, red, green, blue, alpha);
}
void SetTextCentre(bool centre) { Call(0xC02F4DBFB51D988B, centre); }
void SetTextDropShadow(int32_t distance, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  Call(0x465C84BC39F1C351, distance, red, green, blue, alpha);
}
void SetTextEdge(int32_t p0, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  Call(0x441603240D202FA6, p0, red, green, blue, alpha);
}
void SetTextEntry(const char* entry) { Call(0x25FBB336DF1804CB, entry); }
// The game reads a third argument; it is pushed as 0.
void DrawText(float x, float y) { Call(0xCD015E5BB0D96A57, x, y, int32_t{0}); }
// The game reads a ninth argument; it is pushed as false.
void DrawRect(float centreX, float centreY, float width, float height, int32_t red, int32_t green, int32_t blue,
              int32_t alpha) {
  Call(0x3A618A217E5154F0, centreX, centreY, width, height, red, green, blue, alpha, false);
}
// Both sizes come back through the pointers, and no success flag is returned. Recording reads both
// variables before the call, so they need a value first.
void GetScreenResolution(int32_t* width, int32_t* height) { Call(0x873C9F3104101DD3, width, height); }
float GetAspectRatio(bool p0) { return FloatResult(Call<RecordResult::Float>(0xF1307EF624A80D87, p0)); }

void WaitForGame(uint32_t ms) {
  // Recorded before yielding, so that the wait stands ahead of anything recorded once control has
  // gone back to the game.
  if (IsRecording()) RecordWait(ms);
  scriptWait(ms);
}

// Fixed forms.
bool IsInputPressed(int32_t control) { return IsControlPressed(ControlGroup, control); }
bool IsDriving(GameHandle ped, GameHandle vehicle) {
  // The test for 0 is needed because an empty seat also answers 0: without it, no ped and an empty
  // seat would compare equal and count as driving. It also spares the game call.
  return ped != 0 && GetPedInVehicleSeat(vehicle, DriverSeat, false) == ped;
}
GameVector GetEntityPosition(GameHandle entity) { return GetEntityCoords(entity, false); }
int32_t GetJerryCanAmmo(GameHandle ped) { return GetAmmoInPedWeapon(ped, JerryCanWeaponHash); }
void SetJerryCanAmmo(GameHandle ped, int32_t count) { SetPedAmmo(ped, JerryCanWeaponHash, count); }
void WriteStatInt(uint32_t statHash, int32_t value) { StatSetInt(statHash, value, true); }
GameHandle FindClosestVehicle(float x, float y, float z, float radius) {
  return GetClosestVehicle(x, y, z, radius, 0u, 70);
}
void PlayJerryCanAnim(GameHandle ped, const char* animation) {
  // The duration of -1 goes through the int32_t overload and is pushed as 0x00000000FFFFFFFF.
  TaskPlayAnim(ped, JerryCanAnimDictionary, animation, 8.0f, 0.0f, -1, 16, 0.0f, false, false, false);
}
// The distance from (x, y, 0) to the origin, so (3, 4) gives 5. It is a game call like the others,
// recorded too, not local arithmetic.
float PlanarLength(float x, float y) { return VectorDistance(x, y, 0.0f, 0.0f, 0.0f, 0.0f); }
// There is no separate operation for clearing here: the distance and all four colour parts, alpha
// included, are set to 0.
void ClearTextDropShadow() { SetTextDropShadow(0, 0, 0, 0, 0); }
void ClearTextEdge() { SetTextEdge(0, 0, 0, 0, 0); }
