// Scenario files: parsing and validation before any run, the built-in scenario, the
// verbs' help text and the virtual-key names.
#include "scenario/scenario.h"

#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "console.h"
#include "fuel/tank.h"
#include "model/game_controls.h"
#include "model/game_reference.h"
#include "model/text_format.h"
#include "model/world.h"
#include "platform/profile_text.h"

namespace sim {

// Why a key name is refused (key names: below).
std::string KeyNameRefusal(const std::string& raw);

namespace {

using json = nlohmann::json;

// Where names the place in the scenario, such as the source and "step 3". Since it never returns,
// callers need no return after it, and the code below a check may count on the check having
// passed.
[[noreturn]] void Refuse(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

// Deeper nesting than any scenario needs is refused while parsing, so nothing later
// recurses without bound.
constexpr int MaxNesting = 64;
// Texts and values from the file are quoted in messages up to this many bytes.
constexpr size_t MaxShown = 60;

// Counts bytes: a text of 60 is shown whole, one of 61 becomes its first 60 and "...". The limit
// can be raised by the caller, as ParseScenarioText does.
std::string Cut(const std::string& text, size_t most = MaxShown) {
  return text.size() <= most ? text : text.substr(0, most) + "...";
}

// A value as JSON, at most MaxShown bytes of it.
std::string Shown(const json& v) { return Cut(v.dump(-1, ' ', false, json::error_handler_t::replace)); }

// Single-precision fields take numbers a float can hold.
bool FitsFloat(const json& v) { return v.is_number() && (!v.is_number_float() || std::fabs(v.get<double>()) <= FLT_MAX); }

const char* TypeName(const json& v) {
  if (v.is_boolean()) return "a boolean";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a text";
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  return "null";
}

// The kinds of value a field or verb can ask for. A new kind needs a case in Fits and one in
// KindName; without them it would match no value and be described by an empty text.
enum class Kind { Int, UInt, Number, Bool, Text, Vec3, Hex, Key, Control, Object, Array };

// Each text completes the sentence "must be ..." that Expect builds.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Int: return "a 32-bit integer";
    case Kind::UInt: return "a whole number from 0 to 4294967295";
    case Kind::Number: return "a number of single-precision size (at most 3.4e38)";
    case Kind::Bool: return "true or false";
    case Kind::Text: return "a text";
    case Kind::Vec3: return "an array of three numbers [x, y, z] (each at most 3.4e38 in size)";
    case Kind::Hex: return "a hexadecimal text such as \"0x0D7114C9\"";
    case Kind::Key: return "a key name such as \"F11\" or \"NUMPAD5\", or a key code";
    case Kind::Control: return "a control name such as \"INPUT_VEH_HANDBRAKE\" or a 32-bit control number";
    case Kind::Object: return "an object";
    case Kind::Array: return "an array";
  }
  return "";
}

// Takes one to eight digits with or without the 0x, which is what 32 bits hold. "0x" alone is
// refused: it is too short for the prefix to be skipped, and x is no digit.
bool IsHex(const std::string& s) {
  size_t i = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) i = 2;
  // The first test is true for the empty text alone, since a skipped prefix leaves at least one
  // character.
  if (i == s.size() || s.size() - i > 8) return false;
  for (; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Tests type and range together, so that a get<> of the matching C++ type after it neither throws
// nor loses the value.
bool Fits(const json& v, Kind k) {
  switch (k) {
    case Kind::Int:
      // Unsigned values are compared as unsigned: read as int64_t, those above its range would
      // turn negative. 2147483647 fits, 2147483648 does not.
      if (v.is_number_unsigned()) return v.get<uint64_t>() <= INT32_MAX;
      return v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
    case Kind::UInt:
      // Non-negative numbers in a file parse as unsigned, in C++ as signed.
      if (v.is_number_unsigned()) return v.get<uint64_t>() <= UINT32_MAX;
      return v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= UINT32_MAX;
    case Kind::Number:
      // NaN and infinity fail the comparison with FLT_MAX, so the range checks further down deal
      // with finite numbers.
      return FitsFloat(v);
    case Kind::Bool:
      return v.is_boolean();
    case Kind::Text:
      return v.is_string();
    case Kind::Vec3:
      return v.is_array() && v.size() == 3 && FitsFloat(v[0]) && FitsFloat(v[1]) && FitsFloat(v[2]);
    case Kind::Hex:
      return v.is_string() && IsHex(v.get<std::string>());
    case Kind::Key:
      // A number is taken as a virtual-key code of at most 16 bits. Whether the key does anything
      // is asked later, in CheckKey.
      return (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 0xFFFF) ||
             (v.is_string() && KeyCodeByName(v.get<std::string>()) >= 0);
    case Kind::Control:
      // ControlByName answers below 0 for a name it does not know. A number may be negative here,
      // as it only has to fit 32 bits.
      return Fits(v, Kind::Int) || (v.is_string() && ControlByName(v.get<std::string>()) >= 0);
    case Kind::Object:
      return v.is_object();
    case Kind::Array:
      return v.is_array();
  }
  return false;
}

// Returns quietly when the value fits and throws otherwise. A wrong key or control name gets its
// own message, because a near name helps more there than the general one.
void Expect(const json& v, Kind k, const std::string& where, const std::string& field) {
  if (Fits(v, k)) return;
  // A name that is no key or control Tankora reads: the names that act, and the
  // nearest one to a near miss.
  if (k == Kind::Key && v.is_string()) Refuse(where, KeyNameRefusal(v.get<std::string>()));
  if (k == Kind::Control && v.is_string())
    Refuse(where, ControlNameRefusal("\"" + Cut(v.get<std::string>()) + "\"", NearestName(v.get<std::string>(), ControlNames())));
  Refuse(where, "\"" + field + "\" must be " + KindName(k) + ", not " + TypeName(v) + " (" + Shown(v) + ")");
}

// One row of a table of permitted fields. CheckFields and ValidateStep both read such tables.
struct Field {
  const char* name;
  Kind kind;
  bool required;
};

// Refuses unknown fields and wrong kinds first, then missing required fields. After it a caller
// may read a present field without testing its type. The caller must have made sure that obj is an
// object.
void CheckFields(const json& obj, const std::vector<Field>& fields, const std::string& where) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const Field* f = nullptr;
    for (const Field& candidate : fields)
      if (it.key() == candidate.name) f = &candidate;
    // A misspelt field is an error, not ignored, since the run would otherwise silently use the
    // default.
    if (!f) {
      std::string known;
      for (const Field& candidate : fields) known += std::string(known.empty() ? "" : ", ") + candidate.name;
      Refuse(where, "unknown field \"" + Cut(it.key()) + "\" (known: " + known + ")");
    }
    Expect(it.value(), f->kind, where, it.key());
  }
  for (const Field& f : fields)
    if (f.required && !obj.contains(f.name)) Refuse(where, "field \"" + std::string(f.name) + "\" is missing");
}

// What a verb's step must hold beyond its fields' kinds; known vehicle names are
// updated by spawn and remove.
using StepCheck = void (*)(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
// Declared ahead because the table in Verbs points to these functions, while their bodies need
// helpers defined after it.
void CheckVehicleNamed(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckLeave(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckMove(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckKey(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckEngineLoad(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckWeapon(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckAspect(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckPictureName(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckMap(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckSpawn(const json& step, const json& value, std::set<std::string>& names, const std::string& where);
void CheckRemove(const json& step, const json& value, std::set<std::string>& names, const std::string& where);

// One row drives three things: how ValidateStep checks a step, which id StepVerbIdOf returns, and
// the verb's lines in ScenarioHelpText.
struct Verb {
  StepVerbId id;
  const char* name;
  Kind kind;                  // of the verb's own value
  std::vector<Field> fields;  // further fields of the step
  StepCheck check;            // none: the kinds are all
  const char* help;
};

// The table is built at the first call and lives until the program ends, so ValidateStep can keep
// a pointer to a row while it works.
const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {StepVerbId::Wait, "wait", Kind::UInt, {}, nullptr, "{\"wait\": ms}  run frames for ms of virtual time"},
      {StepVerbId::Enter, "enter", Kind::Text, {{"ms", Kind::UInt, false}, {"seat", Kind::Int, false}}, CheckVehicleNamed,
       "{\"enter\": name, \"ms\": n, \"seat\": s}  the player, on foot, gets into the vehicle (taking n ms,\n"
       "      default 0) and its engine starts; seat -1 (the default) drives, 0 and up ride as a passenger\n"
       "      (the game's seat numbers), with the vehicle driven by someone else"},
      {StepVerbId::Leave, "leave", Kind::Bool, {{"ms", Kind::UInt, false}}, CheckLeave,
       "{\"leave\": true, \"ms\": n}  engine off, vehicle stops, the player gets out (taking n ms, default 0;\n"
       "      2 m to the left)"},
      {StepVerbId::Engine, "engine", Kind::Text, {{"on", Kind::Bool, true}}, CheckVehicleNamed,
       "{\"engine\": name, \"on\": bool}  the driver switches the engine"},
      {StepVerbId::Speed, "speed", Kind::Text, {{"value", Kind::Number, true}}, CheckVehicleNamed,
       "{\"speed\": name, \"value\": m/s}  the driver holds that speed: the vehicle moves along its heading at it\n"
       "      while its engine runs"},
      {StepVerbId::Move, "move", Kind::Text, {{"pos", Kind::Vec3, false}, {"by", Kind::Vec3, false}, {"heading", Kind::Number, false}}, CheckMove,
       "{\"move\": \"player\" or name, \"pos\": [x,y,z] or \"by\": [dx,dy,dz], \"heading\": deg}  puts it there"},
      {StepVerbId::Key, "key", Kind::Key, {{"down", Kind::Bool, true}}, CheckKey,
       "{\"key\": \"F11\" / \"NUMPAD5\" / \"SPACE\" / name or code, \"down\": bool}  a key goes down or up\n"
       "      (held keys auto-repeat; a key also holds the game controls it presses, see Keys below)"},
      {StepVerbId::Tap, "tap", Kind::Key, {{"ms", Kind::UInt, false}}, CheckKey,
       "{\"tap\": key, \"ms\": n}  key down, n ms (default 100), key up"},
      {StepVerbId::Control, "control", Kind::Control, {{"down", Kind::Bool, true}}, nullptr,
       "{\"control\": \"INPUT_CONTEXT\" or n, \"down\": bool}  a game control of group 2 (see Controls below)"},
      {StepVerbId::Press, "press", Kind::Control, {{"ms", Kind::UInt, false}}, nullptr,
       "{\"press\": control, \"ms\": n}  control held for n ms (default 100)"},
      {StepVerbId::GameFuel, "gameFuel", Kind::Text, {{"value", Kind::Number, true}}, CheckVehicleNamed,
       "{\"gameFuel\": name, \"value\": litres}  the game sets its own fuel level (as a repair does)"},
      {StepVerbId::EngineLoad, "engineLoad", Kind::Text, {{"a", Kind::Number, false}, {"b", Kind::Number, false}}, CheckEngineLoad,
       "{\"engineLoad\": name, \"a\": A, \"b\": B}  the game changes the engine values (consumption follows A x B)"},
      {StepVerbId::Weapon, "weapon", Kind::Text, {{"ammo", Kind::Int, false}}, CheckWeapon,
       "{\"weapon\": \"jerrycan\" or \"none\", \"ammo\": n}  the player's weapon; ammo is the can's content"},
      {StepVerbId::AnimLoads, "animLoads", Kind::Bool, {}, nullptr,
       "{\"animLoads\": bool}  animation dictionaries load (after 3 frames) or never"},
      {StepVerbId::StatReadable, "statReadable", Kind::Bool, {}, nullptr,
       "{\"statReadable\": bool}  false: StatGetInt fails and writes nothing"},
      {StepVerbId::PlayerControl, "playerControl", Kind::Bool, {}, nullptr,
       "{\"playerControl\": bool}  the player has control (false as in a cut scene)"},
      {StepVerbId::Model, "model", Kind::Hex, {}, nullptr, "{\"model\": hex}  the player's model hash"},
      {StepVerbId::Aspect, "aspect", Kind::Number, {}, CheckAspect, "{\"aspect\": ratio}  the screen's aspect ratio"},
      {StepVerbId::Snapshot, "snapshot", Kind::Text, {}, nullptr,
       "{\"snapshot\": label}  writes the game's state to the trace"},
      {StepVerbId::Screenshot, "screenshot", Kind::Text, {}, CheckPictureName,
       "{\"screenshot\": name}  draws name.png into the --screenshots folder: the screen of the frame just\n"
       "      drawn (Linux host only; without --screenshots the step says it drew nothing)"},
      {StepVerbId::Map, "map", Kind::Text, {{"reach", Kind::Number, false}}, CheckMap,
       "{\"map\": name, \"reach\": m}  draws name.png there: a map of stations, route and vehicles, reach metres\n"
       "      from the player to its edges (default: every marker and vehicle shown; Linux host only)"},
      {StepVerbId::Chart, "chart", Kind::Text, {}, CheckPictureName,
       "{\"chart\": name}  draws name.png there: the run so far, each vehicle's litres and the cash over the\n"
       "      seconds, low fuel, refuelling, empty tanks, pours and the menu marked (Linux host only)"},
      {StepVerbId::Spawn, "spawn", Kind::Object, {}, CheckSpawn,
       "{\"spawn\": {vehicle fields}}  a new vehicle (takes a free pool slot)"},
      {StepVerbId::Remove, "remove", Kind::Text, {}, CheckRemove,
       "{\"remove\": name}  the game deletes the vehicle and frees its slot"},
  };
  return verbs;
}

// Shared by the "vehicles" list and the spawn verb, both of which go through ParseVehicle. The
// name is the one required field.
const std::vector<Field> VehicleFields = {
    {"name", Kind::Text, true},       {"class", Kind::Int, false},     {"pos", Kind::Vec3, false},
    {"heading", Kind::Number, false}, {"fuelLevel", Kind::Number, false}, {"tankFlag", Kind::UInt, false},
    {"engineA", Kind::Number, false}, {"engineB", Kind::Number, false}, {"engine", Kind::Bool, false},
    {"tankFraction", Kind::Number, false},
    {"kind", Kind::Text, false},     {"memory", Kind::Array, false},
};

// Does no checks of its own: v must already have passed as Kind::Vec3, or the indexing fails.
void ReadVec3(const json& v, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = v[static_cast<size_t>(i)].get<float>();
}

// Builds a spec from the defaults of VehicleSpec and writes over them just the fields that are
// present. It serves the "vehicles" list and the spawn step alike, so both follow the same rules.
VehicleSpec ParseVehicle(const json& v, const std::string& where) {
  if (!v.is_object()) Refuse(where, "a vehicle must be an object");
  CheckFields(v, VehicleFields, where);
  VehicleSpec s;
  s.name = v["name"].get<std::string>();
  // "player" is reserved because the move verb uses it for the player himself; a vehicle of that
  // name could not be moved.
  if (s.name.empty() || s.name == "player") Refuse(where, "a vehicle needs a name other than \"\" and \"player\"");
  if (v.contains("class")) s.vehicleClass = v["class"].get<int32_t>();
  if (v.contains("pos")) ReadVec3(v["pos"], s.pos);
  if (v.contains("heading")) s.heading = v["heading"].get<float>();
  if (v.contains("fuelLevel")) s.fuelLevel = v["fuelLevel"].get<float>();
  if (!(s.fuelLevel >= 0.0f)) Refuse(where, "\"fuelLevel\" is the game's fuel level in litres, 0 or more");
  if (v.contains("tankFlag")) {
    // Tested before the cast to a byte, which would turn 256 into 0.
    if (v["tankFlag"].get<uint32_t>() > 255) Refuse(where, "\"tankFlag\" is a byte (0 to 255)");
    s.tankFlag = static_cast<uint8_t>(v["tankFlag"].get<uint32_t>());
  }
  if (v.contains("engineA")) s.engineA = v["engineA"].get<float>();
  if (v.contains("engineB")) s.engineB = v["engineB"].get<float>();
  if (v.contains("engine")) s.engine = v["engine"].get<bool>();
  if (v.contains("tankFraction")) {
    s.tankFraction = v["tankFraction"].get<float>();
    // Both ends are included: 0 is an empty tank and 1 a full one.
    if (!(*s.tankFraction >= 0.0f && *s.tankFraction <= 1.0f))
      Refuse(where, "\"tankFraction\" is the tank's share from 0 (empty) to 1 (full)");
    // Uses the class read further up, or the default class when none is given, so this has to stay
    // below the line that reads "class". The order of the fields in the JSON does not matter.
    if (HasNoFuelSystem(s.vehicleClass))
      Refuse(where, "\"tankFraction\" on a vehicle of class " + std::to_string(s.vehicleClass) + " (" +
                        VehicleClassName(s.vehicleClass) + "), which gets no tank");
  }
  if (v.contains("kind")) {
    s.kind = v["kind"].get<std::string>();
    if (s.kind != "police" && s.kind != "trailer") Refuse(where, "\"kind\" is \"police\" or \"trailer\"");
  }
  if (v.contains("memory")) {
    const std::string at = where + ": memory";
    for (const json& m : v["memory"]) {
      // Exactly one of isInt and isFloat must come out true for an entry. An "int" that is out of
      // range counts as no int and is refused with the rest.
      const bool isInt = m.is_object() && m.contains("int") && m["int"].is_number_unsigned() &&
                         m["int"].get<uint64_t>() <= UINT32_MAX;
      const bool isFloat = m.is_object() && m.contains("float") && m["float"].is_number();
      // Size 2 leaves room for "at" and one value. Neither value, both values or a further field
      // all end here, with one message that shows the two valid forms.
      if (!m.is_object() || !m.contains("at") || !m["at"].is_number_unsigned() || m.size() != 2 || isInt == isFloat)
        Refuse(at, "each entry is {\"at\": offset, \"int\": 0 to 4294967295} or {\"at\": offset, \"float\": number}");
      const uint64_t offset = m["at"].get<uint64_t>();
      if (offset + 4 > ObjectSize) Refuse(at, "\"at\" " + std::to_string(offset) + " is past the vehicle's object");
      uint32_t bits = 0;
      if (isInt) {
        bits = static_cast<uint32_t>(m["int"].get<uint64_t>());
      } else {
        // A float is stored by its bit pattern, so that both forms share one list of 32-bit words:
        // 1.0 becomes 0x3F800000. memcpy copies the bits without converting the number.
        const float value = m["float"].get<float>();
        std::memcpy(&bits, &value, sizeof bits);
      }
      s.memory.emplace_back(static_cast<size_t>(offset), bits);
    }
  }
  return s;
}

// The settings file's bytes: the "ini" text in the encoding "iniEncoding" names.
std::string IniBytes(const json& doc, const std::string& source) {
  // Callers must know that "ini" is present. The JSON text is UTF-8, so the default encoding
  // passes it on unchanged.
  const std::string text = doc["ini"].get<std::string>();
  const std::string encoding = doc.contains("iniEncoding") ? doc["iniEncoding"].get<std::string>() : "utf-8";
  if (encoding == "utf-8") return text;
  if (encoding == "utf-16le") return ProfileEncodeUtf16(text, ProfileEncoding::Utf16Le);
  if (encoding == "utf-16be") return ProfileEncodeUtf16(text, ProfileEncoding::Utf16Be);
  if (encoding == "windows-1252") {
    // Converts to one byte a character and back again. A difference shows that a character had no
    // place in the code page, and the scenario is refused instead of writing an altered settings
    // file.
    std::string bytes = AnsiFromUtf8(text);
    if (Utf8FromAnsi(bytes) != text) Refuse(source, "\"ini\" holds characters Windows-1252 lacks");
    return bytes;
  }
  // Names the encodings there are. No return follows, because Refuse always throws.
  Refuse(source, "\"iniEncoding\" is \"utf-8\", \"utf-16le\", \"utf-16be\" or \"windows-1252\", not \"" + encoding + "\"");
}

// IsHex has passed the text before, so it holds at most eight digits and fits 32 bits. std::stoul
// in base 16 takes it with or without the 0x: "FF" and "0xFF" both give 255.
uint32_t ParseHex(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }

// A file name that stays in its folder: no folder parts, nothing that leads out.
bool IsPlainFileName(const std::string& s) {
  // Both kinds of slash and the colon are refused on each platform, so a scenario is judged the
  // same on Linux and Windows. "." and ".." hold none of these and need their own tests.
  const std::filesystem::path name(s);
  return !s.empty() && s.find_first_of("/\\:") == std::string::npos && s != "." && s != ".." &&
         name.filename() == name;
}

}  // namespace

// Expects a key that has passed Kind::Key. An unknown name would give -1, which turns into
// 4294967295 in the unsigned result.
uint32_t StepKeyCode(const json& key) {
  if (key.is_number_integer()) return key.get<uint32_t>();
  return static_cast<uint32_t>(KeyCodeByName(key.get<std::string>()));
}

// Like StepKeyCode, it counts on a value that was checked before; an unknown name would come back
// as a negative number.
int32_t StepControl(const json& control) {
  if (control.is_string()) return ControlByName(control.get<std::string>());
  return control.get<int32_t>();
}

namespace {

// The set holds the vehicles that exist at this point of the steps, so a name that an earlier step
// removed is unknown again.
void CheckVehicleNamed(const json&, const json& value, std::set<std::string>& names, const std::string& where) {
  if (!names.count(value.get<std::string>())) Refuse(where, "unknown vehicle \"" + Cut(value.get<std::string>()) + "\"");
}

void CheckLeave(const json&, const json& value, std::set<std::string>&, const std::string& where) {
  // The kind of the verb admits both booleans, but false would describe no action.
  if (!value.get<bool>()) Refuse(where, "\"leave\" takes true");
}

void CheckMove(const json& step, const json& value, std::set<std::string>& names, const std::string& where) {
  // The player is never in the set of vehicle names, so he is let through before the lookup.
  if (value.get<std::string>() != "player") CheckVehicleNamed(step, value, names, where);
  // A heading alone is enough and turns the target on the spot. It may also go with "pos" or "by",
  // but those two exclude each other, as one is a place and the other an offset.
  if (!step.contains("pos") && !step.contains("by") && !step.contains("heading"))
    Refuse(where, "\"move\" needs \"pos\", \"by\" or \"heading\"");
  if (step.contains("pos") && step.contains("by")) Refuse(where, "\"move\" takes \"pos\" or \"by\", not both");
}

void CheckKey(const json&, const json& value, std::set<std::string>&, const std::string& where) {
  // A name or code can be valid and still belong to a key that has no effect. Such a step would do
  // nothing without a word, so it is refused here, quoting the key the way the scenario wrote it.
  if (!IsKeyActing(StepKeyCode(value)))
    Refuse(where, KeyRefusal(value.is_string() ? "\"" + Cut(value.get<std::string>()) + "\""
                                               : "key code " + std::to_string(StepKeyCode(value))));
}

void CheckEngineLoad(const json& step, const json& value, std::set<std::string>& names, const std::string& where) {
  CheckVehicleNamed(step, value, names, where);
  // Either value may be given alone, but a step with neither would change nothing.
  if (!step.contains("a") && !step.contains("b")) Refuse(where, "\"engineLoad\" needs \"a\" or \"b\"");
}

void CheckWeapon(const json&, const json& value, std::set<std::string>&, const std::string& where) {
  if (value != "jerrycan" && value != "none") Refuse(where, "\"weapon\" is \"jerrycan\" or \"none\"");
}

void CheckAspect(const json&, const json& value, std::set<std::string>&, const std::string& where) {
  if (!(value.get<double>() > 0.0)) Refuse(where, "\"aspect\" must be above 0");
}

// Serves screenshot and chart directly and map through CheckMap, which is why the message asks
// StepVerb for the verb's name.
void CheckPictureName(const json& step, const json& value, std::set<std::string>&, const std::string& where) {
  if (!IsPlainFileName(value.get<std::string>()))
    Refuse(where, "\"" + StepVerb(step) + "\" takes a plain file name, such as \"driving\"");
}

void CheckMap(const json& step, const json& value, std::set<std::string>& names, const std::string& where) {
  // Left out, "reach" is not checked at all and the map picks its own extent. Given, both limits
  // are valid values.
  if (step.contains("reach") && !(step["reach"].get<double>() >= 1.0 && step["reach"].get<double>() <= 1e7))
    Refuse(where, "\"reach\" must be 1 to 10000000 metres");
  CheckPictureName(step, value, names, where);
}

void CheckSpawn(const json&, const json& value, std::set<std::string>& names, const std::string& where) {
  // The verb's kind only promises an object; the fields are checked here by parsing them. Of the
  // parsed spec just the name is used, and the step itself stays as JSON.
  VehicleSpec s = ParseVehicle(value, where);
  // The insert is both the test for a duplicate and the entry that lets later steps name the
  // vehicle.
  if (!names.insert(s.name).second) Refuse(where, "a vehicle named \"" + Cut(s.name) + "\" already exists");
}

void CheckRemove(const json& step, const json& value, std::set<std::string>& names, const std::string& where) {
  CheckVehicleNamed(step, value, names, where);
  // From here on later steps cannot name the vehicle, and a later spawn may use the name again.
  names.erase(value.get<std::string>());
}

}  // namespace

// Returns the name of the first verb in the table that the step contains, or an empty text when
// there is none. After ValidateStep there is exactly one.
std::string StepVerb(const json& step) {
  for (const Verb& v : Verbs())
    if (step.contains(v.name)) return v.name;
  return {};
}

StepVerbId StepVerbIdOf(const json& step) {
  for (const Verb& v : Verbs())
    if (step.contains(v.name)) return v.id;
  // Signals a mistake in the calling code, not in the scenario: a step is expected to have passed
  // ValidateStep first.
  throw std::logic_error("a step without a verb");
}

// Checks one step from the general to the particular: its shape, its one verb, the fields, the
// required fields, and last the verb's own rule. Spawn and remove change names, so steps must be
// checked in the order they will run.
void ValidateStep(const json& step, std::set<std::string>& names, const std::string& where) {
  if (!step.is_object() || step.empty()) Refuse(where, "a step must be an object with one verb");
  const Verb* verb = nullptr;
  std::string verbKey;
  for (auto it = step.begin(); it != step.end(); ++it) {
    for (const Verb& v : Verbs()) {
      // Each key is compared with the verbs before it is looked up as a field. A field of a step
      // must therefore never bear the name of a verb, or the step would count as having two.
      if (it.key() != v.name) continue;
      if (verb) Refuse(where, "two verbs in one step (\"" + verbKey + "\" and \"" + it.key() + "\")");
      verb = &v;
      verbKey = it.key();
    }
  }
  if (!verb) {
    // Lists the step's keys in quotes, since without a known verb it is unclear which of them was
    // meant to be one.
    std::string keys;
    for (auto it = step.begin(); it != step.end(); ++it) keys += std::string(keys.empty() ? "\"" : ", \"") + it.key() + "\"";
    Refuse(where, "unknown verb " + Cut(keys) + " (see --help for the verbs)");
  }
  for (auto it = step.begin(); it != step.end(); ++it) {
    if (it.key() == verbKey) {
      // The verb's own value has its kind in the table row and is not among the row's fields, so
      // it is checked apart from them.
      Expect(it.value(), verb->kind, where, verbKey);
      continue;
    }
    const Field* f = nullptr;
    for (const Field& candidate : verb->fields)
      if (it.key() == candidate.name) f = &candidate;
    // A field that is right for another verb is refused as well: "on" belongs to "engine" and is
    // unknown for "wait".
    if (!f) Refuse(where, "unknown field \"" + Cut(it.key()) + "\" for \"" + verbKey + "\"");
    Expect(it.value(), f->kind, where, it.key());
  }
  for (const Field& f : verb->fields)
    if (f.required && !step.contains(f.name)) Refuse(where, "\"" + verbKey + "\" needs \"" + f.name + "\"");

  // Comes last, so that a check function can read the fields it finds without testing their kinds
  // again. It is null for verbs whose kinds say everything.
  if (verb->check) verb->check(step, step[verbKey], names, where);
}

// Starts from the defaults of Scenario and replaces what the document gives. The first fault found
// throws a ScenarioError, so a Scenario that is returned has passed each check here. Vehicles are
// read before steps, because the steps refer to them by name.
Scenario ParseScenario(const json& doc, const std::string& source) {
  if (!doc.is_object()) Refuse(source, "a scenario must be a JSON object");
  // The fields of the top level. The entries of objects and arrays are checked where each is read
  // below, as a kind says nothing about what is inside.
  static const std::vector<Field> top = {
      {"description", Kind::Text, false}, {"gameVersion", Kind::Int, false}, {"frameMs", Kind::UInt, false},
      {"startTick", Kind::UInt, false},   {"screen", Kind::Object, false},   {"pluginDir", Kind::Text, false},
      {"pluginFile", Kind::Text, false},
      {"ini", Kind::Text, false},         {"player", Kind::Object, false},   {"vehicles", Kind::Array, false},
      {"iniEncoding", Kind::Text, false}, {"iniReadOnly", Kind::Bool, false},
      {"roadFactor", Kind::Number, false}, {"entityPool", Kind::Bool, false}, {"hostEntityLookup", Kind::Bool, false}, {"gameCode", Kind::Object, false},
      {"steps", Kind::Array, false},     {"roadNodes", Kind::Number, false}, {"roadGrid", Kind::Number, false},
      {"missingDecorators", Kind::Array, false}, {"expect", Kind::Array, false},
  };
  CheckFields(doc, top, source);
  Scenario s;
  s.source = source;
  if (doc.contains("description")) s.description = doc["description"].get<std::string>();
  if (doc.contains("gameVersion")) s.gameVersion = doc["gameVersion"].get<int32_t>();
  if (doc.contains("frameMs")) s.frameMs = doc["frameMs"].get<uint32_t>();
  // Holds for the default as well, because it stands outside the test for the field. A frame of 0
  // ms would not move the virtual time.
  if (s.frameMs == 0 || s.frameMs > 1000) Refuse(source, "\"frameMs\" must be 1 to 1000");
  if (doc.contains("startTick")) s.startTick = doc["startTick"].get<uint32_t>();
  if (doc.contains("screen")) {
    const json& screen = doc["screen"];
    CheckFields(screen, {{"width", Kind::UInt, false}, {"height", Kind::UInt, false}, {"aspect", Kind::Number, false}},
                source + ": screen");
    // The kind admits numbers up to 4294967295, which turn negative as int32_t. The test below
    // refuses them along with 0.
    if (screen.contains("width")) s.screenWidth = screen["width"].get<int32_t>();
    if (screen.contains("height")) s.screenHeight = screen["height"].get<int32_t>();
    if (screen.contains("aspect")) s.aspect = screen["aspect"].get<float>();
    // Made after the three reads, so it judges the combined result of given and default values.
    if (s.screenWidth <= 0 || s.screenHeight <= 0 || !(s.aspect > 0.0f))
      Refuse(source + ": screen", "width, height and aspect must be above 0");
  }
  if (doc.contains("pluginDir")) s.pluginDir = doc["pluginDir"].get<std::string>();
  if (doc.contains("pluginFile")) {
    s.pluginFile = doc["pluginFile"].get<std::string>();
    // The name is joined to the plug-in's folder, so parts that lead to another folder are
    // refused; "pluginDir" is the field for that.
    if (!IsPlainFileName(s.pluginFile))
      Refuse(source, "\"pluginFile\" must be a plain file name, such as \"Tankora.asi\"");
  }
  // "iniEncoding" is looked at inside IniBytes, and therefore only when there is an "ini" text to
  // encode.
  if (doc.contains("ini")) s.ini = IniBytes(doc, source);
  if (doc.contains("iniReadOnly")) s.iniReadOnly = doc["iniReadOnly"].get<bool>();
  if (doc.contains("player")) {
    const json& p = doc["player"];
    CheckFields(p,
                {{"pos", Kind::Vec3, false},
                 {"heading", Kind::Number, false},
                 {"model", Kind::Hex, false},
                 {"cash", Kind::Array, false},
                 {"control", Kind::Bool, false}},
                source + ": player");
    if (p.contains("pos")) ReadVec3(p["pos"], s.playerPos);
    if (p.contains("heading")) s.playerHeading = p["heading"].get<float>();
    // ParseHex makes no checks, but CheckFields above has already tested the text as Kind::Hex.
    if (p.contains("model")) s.playerModel = ParseHex(p["model"].get<std::string>());
    if (p.contains("cash")) {
      const json& cash = p["cash"];
      // Kind::Array promises neither a length nor what the entries are, so both are checked here,
      // each amount under a name such as "cash[1]".
      if (cash.size() != 3) Refuse(source + ": player", "\"cash\" must be [c0, c1, c2]");
      for (size_t i = 0; i < 3; ++i) {
        Expect(cash[i], Kind::Int, source + ": player", "cash[" + std::to_string(i) + "]");
        s.cash[i] = cash[i].get<int32_t>();
      }
    }
    if (p.contains("control")) s.playerControl = p["control"].get<bool>();
  }
  // The names in use, filled by the vehicles and then passed through the steps, where spawn adds
  // to them and remove takes away.
  std::set<std::string> names;
  if (doc.contains("vehicles")) {
    size_t i = 0;
    for (const json& v : doc["vehicles"]) {
      // Vehicles are counted from 0 in messages, in the manner of an array index, while steps are
      // counted from 1.
      VehicleSpec wanted = ParseVehicle(v, source + ": vehicles[" + std::to_string(i++) + "]");
      if (!names.insert(wanted.name).second) Refuse(source, "two vehicles named \"" + Cut(wanted.name) + "\"");
      s.vehicles.push_back(wanted);
    }
  }
  if (doc.contains("missingDecorators")) {
    for (const json& name : doc["missingDecorators"]) {
      // The test for a string comes first, so other values are refused with the same message and
      // the get below cannot throw.
      const bool known = name.is_string() && (name == TankStateDecorator || name == TankCapacityDecorator ||
                                              name == TankFractionDecorator || name == SharedFuelDecorator);
      if (!known)
        Refuse(source, "\"missingDecorators\" lists the game's decorators of a tank: \"CC_iState\", "
                       "\"CC_fInfluenceShouting\", \"CC_fInfluenceDirectThreat\", \"CokeInPossession\"");
      s.missingDecorators.insert(name.get<std::string>());
    }
  }
  if (doc.contains("roadFactor")) s.roadFactor = doc["roadFactor"].get<float>();
  if (doc.contains("entityPool")) s.gameCode.entityPool = doc["entityPool"].get<bool>();
  if (doc.contains("hostEntityLookup")) s.hostEntityLookup = doc["hostEntityLookup"].get<bool>();
  if (doc.contains("gameCode")) {
    const json& code = doc["gameCode"];
    const std::string where = source + ": gameCode";
    for (const auto& [name, value] : code.items()) {
      size_t i = 0;
      while (i < FieldSequenceCount && name != FieldSequenceName(static_cast<FieldSequence>(i))) ++i;
      // After this line i is a valid index into both arrays below.
      if (i == FieldSequenceCount) Refuse(where, "unknown field sequence \"" + name + "\" (fuel, gears or rpm)");
      // A boolean says whether the sequence is in the game's image; a number changes its
      // displacement and leaves its presence as it was.
      if (value.is_boolean()) {
        s.gameCode.present[i] = value.get<bool>();
      } else if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= UINT32_MAX) {
        s.gameCode.displacement[i] = value.get<uint32_t>();
      } else {
        Refuse(where, "\"" + name + "\" is true, false or a displacement (0 to 4294967295)");
      }
    }
  }
  if (doc.contains("roadNodes")) {
    s.roadNodesRadius = doc["roadNodes"].get<float>();
    // 0 is a valid value with a meaning of its own: nodes count as loaded everywhere.
    if (!(s.roadNodesRadius >= 0.0f)) Refuse(source, "\"roadNodes\" is a distance in metres, 0 or more");
  }
  if (doc.contains("roadGrid")) {
    s.roadGrid = doc["roadGrid"].get<float>();
    // Here 0 means that each point lies on a road, so it must not be refused as an empty grid.
    if (!(s.roadGrid >= 0.0f)) Refuse(source, "\"roadGrid\" is a distance in metres, 0 or more");
  }
  if (doc.contains("expect")) s.expect = ParseExpectations(doc["expect"], source + ": expect");
  if (doc.contains("steps")) {
    size_t i = 0;
    for (const json& step : doc["steps"]) {
      // Raised before use, so the first step is reported as "step 1".
      ++i;
      // The same set of names goes through each step in turn, which lets a step use a vehicle that
      // an earlier step spawned.
      ValidateStep(step, names, source + ": step " + std::to_string(i));
      // Steps are kept as JSON. Their verb and values are read again later, with StepVerbIdOf,
      // StepKeyCode and StepControl.
      s.steps.push_back(step);
    }
  }
  return s;
}

// Turns text into a document and passes it to ParseScenario. Library errors are reworded, so
// callers meet a ScenarioError that names the source.
Scenario ParseScenarioText(const std::string& text, const std::string& source) {
  json doc;
  // The parser calls this as it goes, so a deeply nested text is refused before its tree is built.
  // The outermost object has depth 0, so 64 levels pass and the start of a 65th is refused.
  const auto limitNesting = [&](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth >= MaxNesting)
      Refuse(source, "nested deeper than " + std::to_string(MaxNesting) + " objects and arrays");
    // True keeps the value just parsed; false would drop it from the document.
    return true;
  };
  try {
    doc = json::parse(text, limitNesting);
  } catch (const json::exception& e) {
    // Syntax errors, and numbers too large for a double (1e400). The library's
    // message starts with its own code ("[json.exception.parse_error.101] parse error
    // at line 3, column 5: ..."), which is left out, and quotes the offending token whole.
    std::string what = e.what();
    // Cuts up to and including the "] " after the code. If a message came without that start, it
    // would stay as it is.
    if (what.starts_with("[json.exception.") && what.find("] ") != std::string::npos) what.erase(0, what.find("] ") + 2);
    if (what.starts_with("parse error at ")) what = "at " + what.substr(15);
    else if (what.starts_with("parse error: ")) what = what.substr(13);
    // Allows 4 * 60 = 240 bytes, more than for a quoted value, so that the position and the reason
    // are still there when the quoted token is long.
    Refuse(source, std::string(what.starts_with("at ") ? "not valid JSON " : "not valid JSON: ") + Cut(what, 4 * MaxShown));
  }
  return ParseScenario(doc, source);
}

Scenario LoadScenarioFile(const std::string& path) {
  // Asks for a precise reason before opening. The reason follows the path directly, so the two
  // have to read as one sentence.
  if (const std::optional<std::string> reason = UnreadableFileReason(path)) throw ScenarioError(path + " " + *reason);
  std::ifstream in(path, std::ios::binary);
  // Still needed after the test above, since the file can change or vanish between the two.
  if (!in) throw ScenarioError(path + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  // The path serves as the source, so each later message begins with the file's name.
  return ParseScenarioText(text.str(), path);
}

// ---- key names ----

namespace {
struct KeyNameRow {
  const char* name;
  int32_t code;
};
// The first name of a code is the one the timeline shows; the others are the names
// players and the guides use ("Backspace", "Left Shift", "Arrow Up"). Names are
// compared without blanks, '_' and '-'.
constexpr KeyNameRow NamedKeys[] = {
    {"BACK", 0x08},     {"TAB", 0x09},       {"RETURN", 0x0D},   {"ENTER", 0x0D},    {"SHIFT", 0x10},
    {"CONTROL", 0x11},  {"CTRL", 0x11},      {"MENU", 0x12},     {"ALT", 0x12},      {"ESCAPE", 0x1B},
    {"ESC", 0x1B},      {"SPACE", 0x20},     {"LEFT", 0x25},     {"UP", 0x26},       {"RIGHT", 0x27},
    {"DOWN", 0x28},     {"INSERT", 0x2D},    {"DELETE", 0x2E},   {"MULTIPLY", 0x6A}, {"ADD", 0x6B},
    {"SEPARATOR", 0x6C}, {"SUBTRACT", 0x6D}, {"DECIMAL", 0x6E},  {"DIVIDE", 0x6F},   {"NUMLOCK", 0x90},
    {"PAGEUP", 0x21},   {"PAGEDOWN", 0x22},
    {"BACKSPACE", 0x08}, {"SPACEBAR", 0x20}, {"PAUSE", 0x13},   {"CAPSLOCK", 0x14}, {"END", 0x23},
    {"HOME", 0x24},     {"DEL", 0x2E},       {"INS", 0x2D},      {"ARROWLEFT", 0x25}, {"ARROWUP", 0x26},
    {"ARROWRIGHT", 0x27}, {"ARROWDOWN", 0x28}, {"LSHIFT", 0xA0}, {"RSHIFT", 0xA1},   {"LEFTSHIFT", 0xA0},
    {"RIGHTSHIFT", 0xA1}, {"LCONTROL", 0xA2}, {"RCONTROL", 0xA3}, {"LCTRL", 0xA2},   {"RCTRL", 0xA3},
    {"LEFTCONTROL", 0xA2}, {"RIGHTCONTROL", 0xA3}, {"LEFTCTRL", 0xA2}, {"RIGHTCTRL", 0xA3}, {"LMENU", 0xA4},
    {"RMENU", 0xA5},    {"LALT", 0xA4},      {"RALT", 0xA5},     {"LEFTALT", 0xA4},  {"RIGHTALT", 0xA5},
    {"SCROLLLOCK", 0x91},
};

// Every name KeyCodeByName knows but the numbers: for the nearest name to a near miss.
std::vector<std::string> KnownKeyNames() {
  // F1 to F24 and NUMPAD0 to NUMPAD9 are built here because KeyCodeByName works them out instead
  // of looking them up; the rest comes from the table. Single letters are not in the list.
  std::vector<std::string> names;
  for (int n = 1; n <= 24; ++n) names.push_back("F" + std::to_string(n));
  for (int n = 0; n <= 9; ++n) names.push_back("NUMPAD" + std::to_string(n));
  for (const KeyNameRow& row : NamedKeys) names.emplace_back(row.name);
  return names;
}
}  // namespace

std::string KeyNameRefusal(const std::string& raw) {
  std::string name;
  for (char c : raw)
    if (c != ' ' && c != '_' && c != '-') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Compares in the spelling of the table, in capitals and without blanks, '_' and '-', so that
  // "back-space" differs from "BACKSPACE" in nothing. There may be no near name, and then the hint
  // is left out.
  const std::optional<std::string> nearest = NearestName(name, KnownKeyNames());
  return "\"" + Cut(raw) + "\" is not a key name" + (nearest ? " (did you mean \"" + *nearest + "\"?)" : "") + "; " +
         ActingKeysText() + "; or give a virtual-key code";
}

// Brings the name to the table's spelling and then tries the forms in turn: number, letter, F key,
// number pad, table. "Left Shift" becomes LEFTSHIFT and gives 0xA0. The result is -1 for a name
// none of them knows.
int32_t KeyCodeByName(const std::string& raw) {
  std::string name;
  for (char c : raw) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Has to come before '_' is removed, because the prefix is recognised by its underscore:
  // "vk_f11" becomes VK_F11 and then F11.
  if (name.rfind("VK_", 0) == 0) name = name.substr(3);
  std::erase_if(name, [](char c) { return c == ' ' || c == '_' || c == '-'; });
  // Guards name[0] below. A name of nothing but blanks and dashes ends up empty here, too.
  if (name.empty()) return -1;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) {
    // A single digit means the key with that digit, whose code is its character: "5" gives 0x35,
    // not code 5.
    if (name.size() == 1) return name[0];  // "0".."9" as keys
    try {
      size_t used = 0;
      // Base 0 takes decimal numbers as well as hexadecimal ones with 0x: "122" and "0x7A" both
      // give 122. A leading 0 alone makes the number octal, so "010" is 8.
      const long v = std::stol(name, &used, 0);
      // used must reach the end, so "12AB" is refused and not read as 12. Numbers too large for a
      // long throw and give -1 as well.
      return used == name.size() && v >= 0 && v <= 0xFFFF ? static_cast<int32_t>(v) : -1;
    } catch (...) {
      return -1;
    }
  }
  // The virtual-key codes of the letters are their capital ASCII codes, so A is 0x41. F alone also
  // ends here and does not reach the F keys below.
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return name[0];
  if (name[0] == 'F' && name.size() <= 3) {
    try {
      const int n = std::stoi(name.substr(1));
      // F1 is 0x70, so F11 gives 0x6F + 11 = 0x7A. Outside 1 to 24, or when no number follows the
      // F, the search goes on with the table.
      if (n >= 1 && n <= 24) return 0x6F + n;
    } catch (...) {
    }
  }
  // Exactly one digit may follow: NUMPAD5 gives 0x60 + 5 = 0x65.
  if (name.rfind("NUMPAD", 0) == 0 && name.size() == 7 && std::isdigit(static_cast<unsigned char>(name[6])))
    return 0x60 + (name[6] - '0');
  for (const KeyNameRow& row : NamedKeys)
    if (name == row.name) return row.code;
  return -1;
}

// The way back from a code to a name. KeyCodeByName accepts the names returned here, except for
// the last form, "key 255", which stands for codes without a name.
std::string KeyName(uint32_t code) {
  // The 24 codes from 0x70 to 0x87 are F1 to F24: 0x7A - 0x6F = 11 gives F11.
  if (code >= 0x70 && code <= 0x87) return "F" + std::to_string(code - 0x6F);
  if (code >= 0x60 && code <= 0x69) return "NUMPAD" + std::to_string(code - 0x60);
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
  // The first row with the code wins, so 0x0D is shown as RETURN and not ENTER. Reordering the
  // table changes what is displayed.
  for (const KeyNameRow& row : NamedKeys)
    if (static_cast<uint32_t>(row.code) == code) return row.name;
  return "key " + std::to_string(code);
}

// ---- built-in scenario and help ----

const char* DefaultScenarioText() {
  // The numbers depend on each other. The car drives north from y = 0 at 15 m/s for 8000 + 16000 +
  // 5600 ms, about 444 m, and so stops some 6 m short of the station made at y = 450. Leaving puts
  // the player 2 m to the car's left; his three moves add up to (2, -2.5), which brings him 2.5 m
  // behind it, facing north towards its back. Changing the speed, a wait or a position means
  // working these out again.
  return R"({
  "description": "The whole story: on foot, the player opens the menu, raises the fuel time a step and creates a gas station where he stands. He drives off; the fuel runs low (sound, note, flashing marker and GPS route to the nearest station, the new one), he stops there, the car fills up and he pays. Driving on under a heavy load, the tank runs dry; on foot with a jerry can he walks round to the back of the car and pours.",
  "ini": "[GENERAL]\r\nfuelTime=-1\r\nlowFuelNote=1\r\n[STATIONS]\r\ncoords00=(-2000|    0|    0)\r\n",
  "player": {"pos": [2, 450, 0]},
  "vehicles": [
    {"name": "sultan", "class": 4, "pos": [0, 0, 0], "heading": 0,
     "fuelLevel": 40.0, "engineA": 1.0, "engineB": 1.0}
  ],
  "steps": [
    {"wait": 500},
    {"snapshot": "on foot"},
    {"tap": "F11"}, {"wait": 300},
    {"screenshot": "menu"},
    {"tap": "NUMPAD2"}, {"wait": 100},
    {"tap": "NUMPAD2"}, {"wait": 100},
    {"tap": "NUMPAD6", "ms": 50}, {"wait": 200},
    {"tap": "NUMPAD8"}, {"wait": 100},
    {"tap": "NUMPAD8"}, {"wait": 100},
    {"tap": "NUMPAD8"}, {"wait": 100},
    {"tap": "NUMPAD5"}, {"wait": 200},
    {"tap": "NUMPAD5"}, {"wait": 200},
    {"screenshot": "station-created"},
    {"tap": "NUMPAD0"}, {"wait": 200},
    {"tap": "NUMPAD0"}, {"wait": 500},
    {"snapshot": "station created"},
    {"move": "player", "pos": [0, -3, 0], "heading": 0},
    {"wait": 500},
    {"snapshot": "parked"},
    {"enter": "sultan"},
    {"speed": "sultan", "value": 15},
    {"wait": 8000},
    {"snapshot": "driving"},
    {"screenshot": "driving"},
    {"map": "driving-map"},
    {"wait": 16000},
    {"snapshot": "fuel low"},
    {"screenshot": "low-fuel"},
    {"map": "low-fuel-map"},
    {"map": "low-fuel-route", "reach": 120},
    {"wait": 5600},
    {"speed": "sultan", "value": 0},
    {"wait": 3000},
    {"screenshot": "refuelling"},
    {"wait": 5000},
    {"snapshot": "refuelled"},
    {"screenshot": "refuelled"},
    {"engineLoad": "sultan", "a": 4.0, "b": 4.0},
    {"speed": "sultan", "value": 15},
    {"wait": 30000},
    {"snapshot": "ran dry"},
    {"leave": true},
    {"wait": 1000},
    {"weapon": "jerrycan", "ammo": 4500},
    {"move": "player", "by": [-2, -3, 0], "heading": 180},
    {"wait": 1000},
    {"move": "player", "by": [2, 1, 0], "heading": 45},
    {"wait": 1000},
    {"move": "player", "by": [2, -0.5, 0], "heading": 0},
    {"wait": 1000},
    {"control": 51, "down": true},
    {"wait": 4500},
    {"control": 51, "down": false},
    {"wait": 2500},
    {"snapshot": "poured"},
    {"screenshot": "poured"},
    {"chart": "fuel-chart"}
  ]
})";
}

const char* ScenarioHelpText() {
  // Put together once, at the first call. The string is static and not changed afterwards, so the
  // pointer returned below stays valid for the rest of the program.
  static const std::string text = [] {
    std::string t =
        "Scenario file (JSON object; every field optional):\n"
        "  gameVersion  int, the host's build number, default 85 (1.0.3095.0); selects the vehicle\n"
        "               layout and the displacements in the game's code (see the builds below)\n"
        "  frameMs      ms per frame, default 16\n"
        "  startTick    the tick count at the first frame, default 100000 (wraps at 2^32)\n"
        "  screen       {\"width\": 1920, \"height\": 1080, \"aspect\": 1.7777778}\n"
        "  pluginDir    folder of Tankora.asi and DrelinTankora.ini; default a fresh temporary folder\n"
        "  pluginFile   the plug-in's file name in that folder, default \"Tankora.asi\"\n"
        "  ini          text written as DrelinTankora.ini before the plug-in loads\n"
        "  iniEncoding  how \"ini\" is written: \"utf-8\" (default, as given), \"utf-16le\" or \"utf-16be\"\n"
        "               (with the byte-order mark, as Notepad's \"Unicode\"), \"windows-1252\" (one byte a\n"
        "               character, as a Western Windows' ANSI files)\n"
        "  iniReadOnly  true: the settings file has no write bits (Windows: the read-only attribute)\n"
        "  player       {\"pos\": [x,y,z], \"heading\": deg, \"model\": \"0x0D7114C9\",\n"
        "                \"cash\": [5000, 5000, 5000], \"control\": true}\n"
        "  vehicles     [{\"name\": text (required), \"class\": 0, \"pos\": [0,0,0], \"heading\": 0,\n"
        "                 \"fuelLevel\": 65.0, \"tankFlag\": 6, \"engineA\": 0.25, \"engineB\": 1.0,\n"
        "                 \"engine\": false, \"tankFraction\": 0 to 1, \"kind\": \"police\" or \"trailer\",\n"
        "                 \"memory\": [{\"at\": offset, \"int\": n} or {\"at\": offset, \"float\": x}]}]\n"
        "               tankFlag: the top gear; \"fuelLevel\": 0 with \"tankFlag\": 1 is an electric vehicle\n"
        "               memory: 32-bit values put into the vehicle's object at spawn, at those offsets\n"
        "               tankFraction: the share the tank starts at when Tankora sets it up (when the\n"
        "               player first sits in it or walks up to it with the jerry can), instead of its\n"
        "               own 50 to 99.5 %; not for the classes without a tank\n"
        "               kind: a police car or a trailer (else what the class says)\n"
        "  positions    metres: x east, y north, z up. A heading is in degrees counter-clockwise from\n"
        "               north, as the game's: 0 faces +y (north), 90 -x (west), 180 south, 270 east\n"
        "  roadFactor   road distance = straight-line distance x this, default 1.25\n"
        "  roadNodes    metres around the player with road nodes loaded, default 3000; 0: everywhere\n"
        "  roadGrid     metres between the roads, which run along x and y on a square grid; default 0:\n"
        "               every point lies on a road\n"
        "  entityPool   false: the game's image lacks the entity-pool instruction, default true\n"
        "  hostEntityLookup  false: the host lacks getScriptHandleBaseAddress (an older Script Hook V),\n"
        "               so the plug-in walks the entity pool; default true\n"
        "  gameCode     {\"fuel\": false, \"gears\": 2000, \"rpm\": true}: per field sequence in the game's\n"
        "               image, false removes it, a number is its displacement in place of the build's\n"
        "  missingDecorators  [\"CC_iState\", ...]: decorators of the tank the game has not registered;\n"
        "               it answers for them as for no decorator, and DecorIsRegisteredAsType says no\n"
        "  description  text, ignored\n";
    t += ExpectationsHelpText();
    t += "  steps        run in order, each an object with one verb:\n";
    // The verbs' part comes from the table that also drives the checks, so a new verb appears in
    // the help by itself. The text on the scenario's fields above is written by hand and must be
    // kept in step with ParseScenario.
    for (const Verb& v : Verbs()) t += std::string("    ") + v.help + "\n";
    t +=
        "\nThe game model:\n"
        "  - An engine runs while the driver wants it on, the vehicle is driveable and its fuel level\n"
        "    (in the vehicle object) is above 0; it starts again once there is fuel.\n"
        "  - A vehicle moves along its heading at its speed only while its engine runs; otherwise it\n"
        "    stands (speed 0). Leaving a vehicle switches its engine off.\n"
        "  - Handles: vehicles and the player's ped live in one entity pool, handle = slot << 8 |\n"
        "    generation; a freed slot is reused with the next generation (0 to 127).\n"
        "  - Notifications stay in the feed for 8 s unless removed. A help text stays after its last\n"
        "    post for its duration, 7.5 s for -1 (the game's standard time), one frame for 1 ms;\n"
        "    subtitles for their duration. A disabled control reads as not pressed that frame.\n"
        "  - The menu reads its keys and controls once a frame, except in its pauses: 150 ms after it\n"
        "    opens a page, moves the selection or selects a row, and 1000 / the row's repeat rate ms\n"
        "    (100 ms to 1 s) after a value change. A key counts only if it is still down at the first\n"
        "    frame after the pause; a held key acts again after each pause (so a tap of 100 ms moves\n"
        "    once, a hold of 400 ms three times). A tap or press the open menu did not read is told:\n"
        "    \"> tap NUMPAD2: the menu did not read it\".\n"
        "  - Animation dictionaries load 3 frames after their request; TaskPlayAnim of an unloaded one\n"
        "    plays nothing. The timeline sums up a jerry-can pour once its outro clip (1033 ms) has\n"
        "    played: litres per vehicle and what is left in the can. The road nodes are the\n"
        "    points on the roads (roadGrid); the road distance runs from the node nearest the first point\n"
        "    to the node nearest the second, straight-line distance x roadFactor, so off the road it can be\n"
        "    shorter than the straight line between the points; 100000 when either node lies farther than\n"
        "    roadNodes from the player (where the nearest node is not loaded, too).\n"
        "  - The closest vehicle with flags 70 is never a police car, helicopter, plane, boat or trailer.\n"
        "  - Any call the game would not take stops the run with an error naming the operation: unknown\n"
        "    hash, wrong argument count, high bits in a 32-bit argument, null text or address, text\n"
        "    commands out of order, unknown decorator or wrong decorator type.\n";
    return t;
  }();
  return text.c_str();
}

}  // namespace sim
