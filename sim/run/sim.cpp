// The Sim facade over the host.
#include "run/sim.h"

#include "run/host.h"

namespace sim {

// Calling a function of that file makes the program refer to it, so a linker that takes objects
// from a library on demand brings the file in. The result itself is not used.
bool HostExportsLinked();  // platform export file

Sim::Sim(const Scenario& scenario, SimOptions options) {
  (void)HostExportsLinked();
  // The options are moved into the host and must not be used after this line. The host has to
  // exist before Load, and if Load throws, it is destroyed again with the half-built Sim.
  host_ = std::make_unique<Host>(scenario, std::move(options));
  host_->Load();
}
// Parses first and then hands over to the constructor above, so a bad scenario throws before a
// host is made. "<test>" stands where messages otherwise name the scenario's file.
Sim::Sim(const nlohmann::json& scenario, SimOptions options) : Sim(ParseScenario(scenario, "<test>"), std::move(options)) {}
Sim::Sim(const std::string& scenarioText, SimOptions options)
    : Sim(ParseScenarioText(scenarioText, "<test>"), std::move(options)) {}
// A string literal converts to std::string as well as to json, so without this overload the call
// would be ambiguous.
Sim::Sim(const char* scenarioText, SimOptions options) : Sim(std::string(scenarioText), std::move(options)) {}
// Defined here, where Host is a complete type; the unique_ptr in the header could not delete it
// there.
Sim::~Sim() = default;

bool Sim::Run() { return host_->Run(); }
bool Sim::ReplayEnded() const { return host_->ReplayEnded(); }
bool Sim::Step() { return host_->Step(); }
size_t Sim::StepsLeft() const { return host_->StepsLeft(); }
bool Sim::Apply(const nlohmann::json& step) { return host_->Apply(step); }
void Sim::RunFrames(uint32_t frames) { host_->RunFrames(frames); }
void Sim::RunFor(uint32_t ms) { host_->RunFor(ms); }
void Sim::SendKeyMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                         int32_t wasDownBefore, int32_t isUpNow) {
  host_->SendKeyMessage(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
}
void Sim::Unload() { host_->Unload(); }
const std::optional<std::string>& Sim::Error() const { return host_->Error(); }
std::optional<double> Sim::FirstFrameMs() const { return host_->FirstFrameMs(); }
uint32_t Sim::Now() const { return host_->Now(); }
uint32_t Sim::Frame() const { return host_->Frame(); }
bool Sim::ScriptHeldByPour() const { return host_->ScriptHeldByPour(); }

// Parses each kept line anew on each call and returns copies, so a caller that loops should hold
// on to the result.
std::vector<nlohmann::json> Sim::Trace() const {
  std::vector<nlohmann::json> out;
  out.reserve(host_->TraceLines().size());
  for (const std::string& line : host_->TraceLines()) out.push_back(nlohmann::json::parse(line));
  return out;
}
const std::vector<std::string>& Sim::TraceLines() const { return host_->TraceLines(); }

std::vector<nlohmann::json> Sim::Calls(const std::string& op) const {
  std::vector<nlohmann::json> out;
  // A cheap text search picks the lines worth parsing. It counts on the trace being written
  // without blanks around the colon.
  const std::string needle = "\"op\":\"" + op + "\"";
  for (const std::string& line : host_->TraceLines())
    if (line.find(needle) != std::string::npos) {
      nlohmann::json j = nlohmann::json::parse(line);
      // The search may also hit an "op" inside a nested value, so the record's own field decides.
      if (j.contains("op") && j["op"] == op) out.push_back(std::move(j));
    }
  return out;
}

const std::vector<nlohmann::json>& Sim::Snapshots() const { return host_->Snapshots(); }
nlohmann::json Sim::Snapshot(const std::string& label) const { return host_->Snapshot(label); }
std::string Sim::Timeline() const { return host_->Timeline(); }
const FuelChart& Sim::Chart() const { return host_->Chart(); }
size_t Sim::PictureSteps() const { return host_->PictureSteps(); }
size_t Sim::PicturesDrawn() const { return host_->PicturesDrawn(); }
bool Sim::ProgressShown() const { return host_->ProgressShown(); }
void Sim::WriteChart(const std::string& name, const std::filesystem::path& file) const { host_->WriteChart(name, file); }
World& Sim::world() { return host_->world(); }
const World& Sim::world() const { return host_->world(); }

Vehicle& Sim::vehicle(const std::string& name) { return host_->world().VehicleNamed(name); }

// Reads the level from the vehicle's object in the pool, by handle, and not from the tank's
// decorators.
float Sim::GameFuelLevel(const std::string& name) const {
  return host_->world().pool.FuelLevel(host_->world().VehicleNamed(name).handle);
}

std::optional<DecorValue> Sim::Decorator(const std::string& vehicleName, const std::string& decorator) const {
  const Vehicle& v = host_->world().VehicleNamed(vehicleName);
  // A missing decorator gives no value, whereas an unknown vehicle name has already thrown in
  // VehicleNamed.
  auto it = v.decorators.find(decorator);
  if (it == v.decorators.end()) return std::nullopt;
  return it->second;
}

Vehicle& Sim::SpawnVehicle(const VehicleSpec& wanted) { return host_->SpawnVehicle(wanted); }
void Sim::RemoveVehicle(const std::string& name) { host_->RemoveVehicle(name); }
std::filesystem::path Sim::PluginDir() const { return host_->PluginDir(); }
std::filesystem::path Sim::SettingsPath() const { return host_->SettingsPath(); }
std::optional<std::string> Sim::SettingsBytes() const { return host_->SettingsBytes(); }

}  // namespace sim
