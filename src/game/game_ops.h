// The game operations layer: one typed function per game operation the plug-in
// uses, called by hash through the host, plus a few fixed forms. Nothing else in the
// plug-in talks to the host's native interface.
#pragma once

#include <cstdint>

using GameHandle = int32_t;  // ped, vehicle or player; 0 for none

// A position or direction as the game returns it (read from x at byte 0, y at 8, z at 16).
struct GameVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Operations, named as the plug-in knows them; the hash is beside each definition.
int32_t PlayerId();
GameHandle PlayerPedId();
GameHandle VehiclePedIsUsing(GameHandle ped);
bool DoesEntityExist(GameHandle entity);
bool IsPlayerControlOn(int32_t player);
GameVector GetEntityCoords(GameHandle entity, bool alive);
GameVector GetEntityForwardVector(GameHandle entity);
float GetEntitySpeed(GameHandle entity);
bool IsPedModel(GameHandle ped, uint32_t model);
int32_t GetVehicleClass(GameHandle vehicle);
bool IsVehicleEngineRunning(GameHandle vehicle);
void SetVehicleUndriveable(GameHandle vehicle, bool undriveable);
GameHandle GetClosestVehicle(float x, float y, float z, float radius, uint32_t model, int32_t flags);
GameHandle GetPedInVehicleSeat(GameHandle vehicle, int32_t seat, bool p2);
// True only when the game answers exactly 1.
bool DecorExistOn(GameHandle entity, const char* name);
int32_t DecorGetInt(GameHandle entity, const char* name);
void DecorSetInt(GameHandle entity, const char* name, int32_t value);
float DecorGetFloat(GameHandle entity, const char* name);
void DecorSetFloat(GameHandle entity, const char* name, float value);
void DecorRemove(GameHandle entity, const char* name);
bool DecorIsRegisteredAsType(const char* name, int32_t type);
bool GetCurrentPedWeapon(GameHandle ped, uint32_t* weaponHash, bool p2);
int32_t GetAmmoInPedWeapon(GameHandle ped, uint32_t weaponHash);
void SetPedAmmo(GameHandle ped, uint32_t weaponHash, int32_t count);
void RequestAnimDict(const char* dictionary);
bool HasAnimDictLoaded(const char* dictionary);
void TaskPlayAnim(GameHandle ped, const char* dictionary, const char* animation, float blendIn, float blendOut,
                  int32_t duration, int32_t flag, float playbackRate, bool lockX, bool lockY, bool lockZ);
void ShowHudComponentThisFrame(int32_t component);
uint32_t GetHashKey(const char* text);
bool StatGetInt(uint32_t statHash, int32_t* value, int32_t p2);
void StatSetInt(uint32_t statHash, int32_t value, bool save);
int32_t AddBlipForCoord(float x, float y, float z);
void SetBlipSprite(int32_t blip, int32_t sprite);
void SetBlipAsShortRange(int32_t blip, bool shortRange);
void BeginBlipName(const char* entry);
void EndBlipName(int32_t blip);
// Removes the blip and sets *blip to 0 in the game.
void RemoveBlip(int32_t* blip);
void SetBlipRoute(int32_t blip, bool route);
void SetBlipRouteColour(int32_t blip, int32_t colour);
void SetBlipFlashes(int32_t blip, bool flashes);
float TravelDistanceBetweenPoints(float x1, float y1, float z1, float x2, float y2, float z2);
// The road node nearest the point into *node; false, *node untouched, when the game has
// none there (its road nodes are loaded only around the player).
bool GetClosestVehicleNode(float x, float y, float z, GameVector* node, int32_t nodeFlags, float zMeasureMult,
                           float zTolerance);
float VectorDistance(float x1, float y1, float z1, float x2, float y2, float z2);
void PlaySoundFrontend(int32_t soundId, const char* soundName, const char* soundSet, bool p3);
bool IsControlPressed(int32_t group, int32_t control);
void DisableControlAction(int32_t group, int32_t control, bool disable);
void SetNotificationTextEntry(const char* entry);
void AddTextComponentString(const char* text);
int32_t DrawNotification(bool blink, bool p1);
void RemoveNotification(int32_t handle);
void BeginHelpText(const char* entry);
void EndHelpText(int32_t p0, bool loop, bool beep, int32_t duration);
void BeginSubtitle(const char* entry);
void EndSubtitle(int32_t durationMs, bool immediately);
void SetTextFont(int32_t font);
void SetTextScale(float p0, float size);
void SetTextColour(int32_t red, int32_t green, int32_t blue, int32_t alpha);
void SetTextCentre(bool centre);
void SetTextDropShadow(int32_t distance, int32_t red, int32_t green, int32_t blue, int32_t alpha);
void SetTextEdge(int32_t p0, int32_t red, int32_t green, int32_t blue, int32_t alpha);
void SetTextEntry(const char* entry);
void DrawText(float x, float y);
void DrawRect(float centreX, float centreY, float width, float height, int32_t red, int32_t green, int32_t blue,
              int32_t alpha);
void GetScreenResolution(int32_t* width, int32_t* height);
float GetAspectRatio(bool p0);

// Yields to the game (scriptWait): 0 resumes on the next frame.
void WaitForGame(uint32_t ms);

// Fixed forms.
inline constexpr int32_t ControlGroup = 2;
inline constexpr uint32_t JerryCanWeaponHash = 0x34A67B97u;
// The dictionary of the can's pouring clips ("fire_intro", "fire", "fire_outro").
inline constexpr const char* JerryCanAnimDictionary = "weapon@w_sp_jerrycan";

inline constexpr int32_t DriverSeat = -1;

bool IsInputPressed(int32_t control);
// The player ped sits in the vehicle's driver's seat.
bool IsDriving(GameHandle ped, GameHandle vehicle);
GameVector GetEntityPosition(GameHandle entity);
int32_t GetJerryCanAmmo(GameHandle ped);
void SetJerryCanAmmo(GameHandle ped, int32_t count);
void WriteStatInt(uint32_t statHash, int32_t value);
GameHandle FindClosestVehicle(float x, float y, float z, float radius);
void PlayJerryCanAnim(GameHandle ped, const char* animation);
float PlanarLength(float x, float y);
void ClearTextDropShadow();
void ClearTextEdge();
