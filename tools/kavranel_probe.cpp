// Builds the engine and prints, one JSON document per line, the replies of the four engine queries
// and the budget registry's components sorted by name.

#include <algorithm>
#include <cstdio>

#include "kavranel/backend.hpp"
#include "kavranel/core/json.hpp"

int main() {
  using namespace kavranel;
  const KavranelBackend engine;
  std::puts(to_json(engine.get_status()).c_str());
  std::puts(to_json(engine.get_alerts()).c_str());
  std::puts(to_json(engine.get_metrics()).c_str());
  std::puts(get_config_json().c_str());

  auto components = engine.metrics()->report().components;
  std::sort(components.begin(), components.end(),
            [](const ComponentBudget& a, const ComponentBudget& b) { return a.name < b.name; });
  json::Writer w;
  w.begin_array();
  for (const auto& c : components)
    w.begin_object().member("name", std::string_view(c.name)).member("bound", c.budget).member("used", c.used).end_object();
  w.end_array();
  std::puts(w.str().c_str());
  return 0;
}
