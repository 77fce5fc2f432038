// The operation table: every count as the game reads it (SetPedAmmo, DrawText and
// DrawRect read one trailing argument more than older listings show).
#include "model/ops_table.h"

#include <initializer_list>

namespace sim {

namespace {

// Builds a compile-time table describing each operation by name, hash, argument kinds and result
// kind, and offers two ways into it. Row turns a braced list of argument kinds into one entry and
// takes the count from the list's length, so the two cannot disagree. A raw hash goes through
// FindOp to become an Op, and Info then uses that Op directly as a row index. The index is right
// only while the rows follow the enum, which static assertions check during compilation. The table
// is constant, so the lookups need no setup and can run in any order.
constexpr OpInfo Row(Op op, std::string_view name, uint64_t hash, std::initializer_list<Arg> args, Result result) {
  // The empty braces value-initialise every argument slot, and the zero value of Arg is Int. An
  // unused slot therefore looks like a real Int argument, so readers must stop at argCount:
  // PlayerId has a count of 0, yet its args[0] reads as Int.
  OpInfo info{op, name, hash, static_cast<uint8_t>(args.size()), {}, result};
  size_t i = 0;
  // There is room for MaxArgs kinds, and TaskPlayAnim fills all 11. A longer list would write past
  // the array, which constant evaluation of Table rejects as a compile error, so MaxArgs has to
  // grow first.
  for (Arg a : args) info.args[i++] = a;
  return info;
}

using A = Arg;
using R = Result;

// A row's position is its Op value, so a new operation goes in at the same place in the enum and
// here, with OpCount raised to match. The order of the kinds matters too, because the Execute
// methods read arguments by position: DrawRect is answered from floats 0 to 3 and integers 4 to 7.
constexpr std::array<OpInfo, OpCount> Table = {{
    Row(Op::PlayerId, "PlayerId", 0x4F8644AF03D0E0D6, {}, R::Int),
    Row(Op::PlayerPedId, "PlayerPedId", 0xD80958FC74E988A6, {}, R::Handle),
    Row(Op::VehiclePedIsUsing, "VehiclePedIsUsing", 0x6094AD011A2EA87D, {A::Handle}, R::Handle),
    Row(Op::DoesEntityExist, "DoesEntityExist", 0x7239B21A38F536BA, {A::Handle}, R::Bool),
    Row(Op::IsPlayerControlOn, "IsPlayerControlOn", 0x49C32D60007AFA47, {A::Int}, R::Bool),
    Row(Op::GetEntityCoords, "GetEntityCoords", 0x3FEF770D40960D5A, {A::Handle, A::Bool}, R::Vector),
    Row(Op::GetEntityForwardVector, "GetEntityForwardVector", 0x0A794A5A57F8DF91, {A::Handle}, R::Vector),
    Row(Op::GetEntitySpeed, "GetEntitySpeed", 0xD5037BA82E12416F, {A::Handle}, R::Float),
    Row(Op::IsPedModel, "IsPedModel", 0xC9D55B1A358A5BF7, {A::Handle, A::Hash}, R::Bool),
    Row(Op::GetVehicleClass, "GetVehicleClass", 0x29439776AAA00A62, {A::Handle}, R::Int),
    Row(Op::IsVehicleEngineRunning, "IsVehicleEngineRunning", 0xAE31E7DF9B5B132E, {A::Handle}, R::Bool),
    Row(Op::SetVehicleUndriveable, "SetVehicleUndriveable", 0x8ABA6AF54B942B95, {A::Handle, A::Bool}, R::None),
    Row(Op::GetClosestVehicle, "GetClosestVehicle", 0xF73EB622C4F1689B,
        {A::Float, A::Float, A::Float, A::Float, A::Hash, A::Int}, R::Handle),
    Row(Op::GetPedInVehicleSeat, "GetPedInVehicleSeat", 0xBB40DD2270B65366, {A::Handle, A::Int, A::Bool}, R::Handle),
    Row(Op::DecorExistOn, "DecorExistOn", 0x05661B80A8C9165F, {A::Handle, A::Text}, R::Bool),
    Row(Op::DecorGetInt, "DecorGetInt", 0xA06C969B02A97298, {A::Handle, A::Text}, R::Int),
    Row(Op::DecorSetInt, "DecorSetInt", 0x0CE3AA5E1CA19E10, {A::Handle, A::Text, A::Int}, R::Bool),
    Row(Op::DecorGetFloat, "DecorGetFloat", 0x6524A2F114706F43, {A::Handle, A::Text}, R::Float),
    Row(Op::DecorSetFloat, "DecorSetFloat", 0x211AB1DD8D0F363A, {A::Handle, A::Text, A::Float}, R::Bool),
    Row(Op::DecorRemove, "DecorRemove", 0x00EE9F297C738720, {A::Handle, A::Text}, R::Bool),
    Row(Op::DecorIsRegisteredAsType, "DecorIsRegisteredAsType", 0x4F14F9F870D6FBC8, {A::Text, A::Int}, R::Bool),
    Row(Op::GetCurrentPedWeapon, "GetCurrentPedWeapon", 0x3A87E44BB9A01D54, {A::Handle, A::OutHash, A::Bool}, R::Bool),
    Row(Op::GetAmmoInPedWeapon, "GetAmmoInPedWeapon", 0x015A522136D7F951, {A::Handle, A::Hash}, R::Int),
    Row(Op::SetPedAmmo, "SetPedAmmo", 0x14E56BC5B5DB6A19, {A::Handle, A::Hash, A::Int, A::Bool}, R::None),
    Row(Op::RequestAnimDict, "RequestAnimDict", 0xD3BD40951412FEF6, {A::Text}, R::None),
    Row(Op::HasAnimDictLoaded, "HasAnimDictLoaded", 0xD031A9162D01088C, {A::Text}, R::Bool),
    Row(Op::TaskPlayAnim, "TaskPlayAnim", 0xEA47FE3719165B94,
        {A::Handle, A::Text, A::Text, A::Float, A::Float, A::Int, A::Int, A::Float, A::Bool, A::Bool, A::Bool},
        R::None),
    Row(Op::ShowHudComponentThisFrame, "ShowHudComponentThisFrame", 0x0B4DF1FA60C0E664, {A::Int}, R::None),
    Row(Op::GetHashKey, "GetHashKey", 0xD24D37CC275948CC, {A::Text}, R::Hash),
    Row(Op::StatGetInt, "StatGetInt", 0x767FBC2AC802EF3D, {A::Hash, A::OutInt, A::Int}, R::Bool),
    Row(Op::StatSetInt, "StatSetInt", 0xB3271D7AB655B441, {A::Hash, A::Int, A::Bool}, R::Bool),
    Row(Op::AddBlipForCoord, "AddBlipForCoord", 0x5A039BB0BCA604B6, {A::Float, A::Float, A::Float}, R::Handle),
    Row(Op::SetBlipSprite, "SetBlipSprite", 0xDF735600A4696DAF, {A::Handle, A::Int}, R::None),
    Row(Op::SetBlipAsShortRange, "SetBlipAsShortRange", 0xBE8BE4FE60E27B72, {A::Handle, A::Bool}, R::None),
    Row(Op::BeginBlipName, "BeginBlipName", 0xF9113A30DE5C6670, {A::Text}, R::None),
    Row(Op::EndBlipName, "EndBlipName", 0xBC38B49BCB83BC9B, {A::Handle}, R::None),
    Row(Op::RemoveBlip, "RemoveBlip", 0x86A652570E5F25DD, {A::InOutBlip}, R::None),
    Row(Op::SetBlipRoute, "SetBlipRoute", 0x4F7D8A9BFB0B43E9, {A::Handle, A::Bool}, R::None),
    Row(Op::SetBlipRouteColour, "SetBlipRouteColour", 0x837155CD2F63DA09, {A::Handle, A::Int}, R::None),
    Row(Op::SetBlipFlashes, "SetBlipFlashes", 0xB14552383D39CE3E, {A::Handle, A::Bool}, R::None),
    Row(Op::TravelDistanceBetweenPoints, "TravelDistanceBetweenPoints", 0xADD95C7005C4A197,
        {A::Float, A::Float, A::Float, A::Float, A::Float, A::Float}, R::Float),
    Row(Op::GetClosestVehicleNode, "GetClosestVehicleNode", 0x240A18690AE96513,
        {A::Float, A::Float, A::Float, A::OutVector, A::Int, A::Float, A::Float}, R::Bool),
    Row(Op::VectorDistance, "VectorDistance", 0x2A488C176D52CCA5,
        {A::Float, A::Float, A::Float, A::Float, A::Float, A::Float}, R::Float),
    Row(Op::PlaySoundFrontend, "PlaySoundFrontend", 0x67C540AA08E4A6F5, {A::Int, A::Text, A::Text, A::Bool}, R::None),
    Row(Op::IsControlPressed, "IsControlPressed", 0xF3A21BCD95725A4A, {A::Int, A::Int}, R::Bool),
    Row(Op::DisableControlAction, "DisableControlAction", 0xFE99B66D079CF6BC, {A::Int, A::Int, A::Bool}, R::None),
    Row(Op::SetNotificationTextEntry, "SetNotificationTextEntry", 0x202709F4C58A0424, {A::Text}, R::None),
    Row(Op::AddTextComponentString, "AddTextComponentString", 0x6C188BE134E074AA, {A::Text}, R::None),
    Row(Op::DrawNotification, "DrawNotification", 0x2ED7843F8F801023, {A::Bool, A::Bool}, R::Int),
    Row(Op::RemoveNotification, "RemoveNotification", 0xBE4390CB40B3E627, {A::Int}, R::None),
    Row(Op::BeginHelpText, "BeginHelpText", 0x8509B634FBE7DA11, {A::Text}, R::None),
    Row(Op::EndHelpText, "EndHelpText", 0x238FFE5C7B0498A6, {A::Int, A::Bool, A::Bool, A::Int}, R::None),
    Row(Op::BeginSubtitle, "BeginSubtitle", 0xB87A37EEB7FAA67D, {A::Text}, R::None),
    Row(Op::EndSubtitle, "EndSubtitle", 0x9D77056A530643F6, {A::Int, A::Bool}, R::None),
    Row(Op::SetTextFont, "SetTextFont", 0x66E0276CC5F6B9DA, {A::Int}, R::None),
    Row(Op::SetTextScale, "SetTextScale", 0x07C837F9A01C34C9, {A::Float, A::Float}, R::None),
    Row(Op::SetTextColour, "SetTextColour", 0xBE6B23FFA53FB442, {A::Int, A::Int, A::Int, A::Int}, R::None),
    Row(Op::SetTextCentre, "SetTextCentre", 0xC02F4DBFB51D988B, {A::Bool}, R::None),
    Row(Op::SetTextDropShadow, "SetTextDropShadow", 0x465C84BC39F1C351, {A::Int, A::Int, A::Int, A::Int, A::Int},
        R::None),
    Row(Op::SetTextEdge, "SetTextEdge", 0x441603240D202FA6, {A::Int, A::Int, A::Int, A::Int, A::Int}, R::None),
    Row(Op::SetTextEntry, "SetTextEntry", 0x25FBB336DF1804CB, {A::Text}, R::None),
    Row(Op::DrawText, "DrawText", 0xCD015E5BB0D96A57, {A::Float, A::Float, A::Int}, R::None),
    Row(Op::DrawRect, "DrawRect", 0x3A618A217E5154F0,
        {A::Float, A::Float, A::Float, A::Float, A::Int, A::Int, A::Int, A::Int, A::Bool}, R::None),
    Row(Op::GetScreenResolution, "GetScreenResolution", 0x873C9F3104101DD3, {A::OutInt, A::OutInt}, R::None),
    Row(Op::GetAspectRatio, "GetAspectRatio", 0xF1307EF624A80D87, {A::Bool}, R::Float),
}};

// Compares each row's own op with its index. It also catches a missing row: array entries without
// an initialiser are zeroed, so their op is 0 (PlayerId), which matches index 0 only. With 64 rows
// given for an OpCount of 65, the entry at index 64 would hold op 0 and the check would fail.
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < Table.size(); ++i)
    if (static_cast<size_t>(Table[i].op) != i) return false;
  return true;
}
// Without this, a swapped pair of rows would still compile, and Info would return another
// operation's name, argument kinds and result.
static_assert(RowsInOrder(), "one row per operation, in the order of Op");
// Four floats, four integers and a trailing Bool. ExecuteGraphics does not read that last
// argument, but it still belongs to the count.
static_assert(Table[static_cast<size_t>(Op::DrawRect)].argCount == 9);
// Two floats for the position, then the trailing Int.
static_assert(Table[static_cast<size_t>(Op::DrawText)].argCount == 3);
// Handle, hash and amount, then the trailing Bool.
static_assert(Table[static_cast<size_t>(Op::SetPedAmmo)].argCount == 4);

}  // namespace

// Gives other files access to Table, which has internal linkage. It is a reference bound at
// compile time, so nothing is copied and static initialisers elsewhere can already use it.
const std::array<OpInfo, OpCount>& OpTable = Table;

// Constant-time lookup with no range check: op must be a declared enumerator, not an arbitrary
// number cast to Op. The returned reference stays valid for the whole run.
const OpInfo& Info(Op op) { return OpTable[static_cast<size_t>(op)]; }

// Scans the rows from the top and stops at the first match, so hashes must be unique: a second row
// with the same hash would not be found. The hash of GetAspectRatio, the last row, takes 65
// comparisons.
std::optional<Op> FindOp(uint64_t hash) {
  for (const OpInfo& info : OpTable)
    if (info.hash == hash) return info.op;
  // An unknown hash gives an empty optional, which callers must test before passing the value to
  // Info.
  return std::nullopt;
}

}  // namespace sim
